#include "image/image_write.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "image/image_capture.h"
#include "image/patch_layout.h"
#include "platform_memory.h"
#include "run/diagnostics.h"
#include "run/platform.h"
#include "test_support.h"

namespace vold {
namespace {

// What WriteImageLines writes from `source_bytes`, or "(refused)".
std::string WriteWith(const std::string& source_bytes, const ImageLines& lines,
                      size_t anchor_line) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("s"), source_bytes);
  TextReader source;
  EXPECT_TRUE(OpenForReading(source, dir.Path("s")));
  TextWriter target;
  EXPECT_TRUE(OpenForWriting(target, dir.Path("t")));
  if (!WriteImageLines(source, target, lines, anchor_line)) return "(refused)";
  EXPECT_TRUE(Close(target));
  return test::ReadBytes(dir.Path("t"));
}

TEST(WriteImageLines, PutsTheSlotsInPlaceOfLineTwoAndTheWindowCaptureFound) {
  ImageLines lines = {"s0", "s1", "s2", "s3", "s4", "s5", "s6"};
  const std::string source = "l1\nl2\nl3\n:10420 a\nw2\nw3\nw4\nw5\nw6\n:10420 b\nlast";
  EXPECT_EQ(WriteWith(source, lines, 4),
            "l1\r\ns0\r\nl3\r\ns1\r\ns2\r\ns3\r\ns4\r\ns5\r\ns6\r\n:10420 b\r\nlast\r\n");
  // Only the window capture found is replaced, not the first anchor met.
  EXPECT_EQ(WriteWith("l1\nl2\n:10420 x\n" + source, lines, 7),
            "l1\r\ns0\r\n:10420 x\r\nl1\r\nl2\r\nl3\r\ns1\r\ns2\r\ns3\r\ns4\r\ns5\r\ns6\r\n"
            ":10420 b\r\nlast\r\n");
  // A source that no longer holds the window where capture found it.
  EXPECT_EQ(WriteWith(source, lines, 5), "(refused)");
  EXPECT_EQ(WriteWith("l1\nl2\n:10420\nw2", lines, 3), "(refused)");
  EXPECT_EQ(WriteWith("only", lines, 3), "(refused)");
}

TEST(WriteTargetImage, WritesNothingForAnImageCaptureRefused) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("s.hex"), "l1\r\n");
  RunState state;
  state.SourceImageName = dir.Path("s.hex");
  state.TargetImageName = dir.Path("t.hex");
  test::CapturedOutput captured;
  WriteTargetImage(state);
  EXPECT_EQ(captured.output,
            "** ERROR: Not able to write Hex file \"" + state.TargetImageName + "\"\r\n");
  EXPECT_EQ(captured.errors, "vold_krt: " + state.TargetImageName +
                                 ": not written, since the source image was not accepted\r\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"s.hex"});
}

// A Ctrl-Z after the end-of-file record ends the image too: the target is
// written without what follows it, and the user is told when that is more
// than the marks of a DOS end (Ctrl-Z, CR, LF, NUL).
TEST(WriteTargetImage, LeavesOutWhatFollowsACtrlZAfterTheEndOfFileRecord) {
  const std::string image = test::JoinLines(test::MakeImageLines(40, 20));
  const std::pair<std::string, std::string> ends[] = {
      {"", ""},
      {std::string("\r\n\x1A\0\n", 5), ""},
      {"garbage\r\nmore\r\n",
       "vold_krt: VoldPack.hex: a Ctrl-Z after the end-of-file record ends the image; 2 lines "
       "follow it, which are not copied to Vold_KRT.hex\r\n"},
      {"lost",
       "vold_krt: VoldPack.hex: a Ctrl-Z after the end-of-file record ends the image; 1 line "
       "follows it, which is not copied to Vold_KRT.hex\r\n"},
  };
  test::TempDir dir;
  test::WriteBytes(dir.Path("Options.txt"), test::SampleParameterFile());
  for (const auto& [after, warning] : ends) {
    SCOPED_TRACE(after);
    test::WriteBytes(dir.Path("VoldPack.hex"), image + "\x1A" + after);
    test::RunResult result = test::RunInProcess(dir.path, {});
    EXPECT_EQ(result.output,
              "Reading configuration file Options.txt...\r\nReading source hex file "
              "VoldPack.hex...\r\nSuccessful: new parameters stored in Vold_KRT.hex\r\n"
              "Vold_KRT v2.2 end.\r\n");
    EXPECT_EQ(result.errors, warning);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(test::ReadBytes(dir.Path("Vold_KRT.hex")).size(), image.size());
  }
}

// The image stages of a run on `source_bytes`: what write-back writes
// (empty when it writes nothing), and in `after_window` what capture found
// about the lines after the window. With `forget`, write-back is not told.
std::string WriteTarget(const std::string& source_bytes, UniformLines& after_window,
                        bool forget = false) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("s.hex"), source_bytes);
  RunState state;
  state.Parameters = test::SampleParameters();
  state.SourceImageName = dir.Path("s.hex");
  state.TargetImageName = dir.Path("t.hex");
  DiagnosticSink sink;
  state.Diagnostics = &sink;
  test::CapturedOutput captured;
  CaptureImageLines(state);
  after_window = state.AfterWindow;
  if (forget) state.AfterWindow = {};
  PatchImageLines(state);
  WriteTargetImage(state);
  return test::Exists(dir.Path("t.hex")) ? test::ReadBytes(dir.Path("t.hex")) : "";
}

// The lines after the window that capture found to end alike are copied
// without looking for their line ends: the target is the one write-back
// gives when it looks at every line, whatever the line ends, wherever they
// change, and whatever follows the end-of-file record.
TEST(WriteTargetImage, CopiesTheLinesCaptureFoundAlikeAsItCopiesEveryLine) {
  const std::vector<std::string> lines = test::MakeImageLines(400, 40);
  auto joined = [&](size_t from, size_t to, const std::string& line_end) {
    return test::JoinLines(std::vector<std::string>(lines.begin() + static_cast<long>(from),
                                                    lines.begin() + static_cast<long>(to)),
                           line_end);
  };
  const std::string crlf = joined(0, 400, "\r\n");
  const size_t window_end = joined(0, 45, "\r\n").size();  // line 46 begins there
  const size_t window_end_lf = joined(0, 45, "\n").size();
  std::vector<std::string> with_empty_lines = lines;
  with_empty_lines.insert(with_empty_lines.begin() + 100, 3, "");
  struct Case {
    const char* what;
    std::string image;
    UniformLines found;  // what capture finds after the window
  };
  const Case cases[] = {
      {"CR LF", crlf, {window_end, crlf.size(), LineEnding::kCrLf}},
      {"LF", joined(0, 400, "\n"), {window_end_lf, crlf.size() - 400, LineEnding::kLf}},
      {"CR", joined(0, 400, "\r"), {window_end_lf, crlf.size() - 400, LineEnding::kCr}},
      {"CR LF, then LF from line 201",
       joined(0, 200, "\r\n") + joined(200, 400, "\n"),
       {window_end, joined(0, 200, "\r\n").size(), LineEnding::kCrLf}},
      {"LF, then a lone CR at line 300, then LF",
       joined(0, 299, "\n") + joined(299, 300, "\r") + joined(300, 400, "\n"),
       {window_end_lf, joined(0, 299, "\n").size(), LineEnding::kLf}},
      {"the last line without its end",
       crlf.substr(0, crlf.size() - 2),
       {window_end, crlf.size() - 13, LineEnding::kCrLf}},
      {"a Ctrl-Z after the end record",
       crlf + "\x1A",
       {window_end, crlf.size(), LineEnding::kCrLf}},
      {"a Ctrl-Z ending the end record",
       crlf.substr(0, crlf.size() - 2) + "\x1A\r\nmore\r\n",
       {window_end, crlf.size() - 13, LineEnding::kCrLf}},
      {"lines after the end record",
       crlf + "tail\nmore\r\r\n\n:10\rlast",
       {window_end, crlf.size(), LineEnding::kCrLf}},
      {"empty lines among the records",
       test::JoinLines(with_empty_lines),
       {window_end, crlf.size() + 6, LineEnding::kCrLf}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UniformLines found, unused;
    std::string target = WriteTarget(c.image, found);
    ASSERT_FALSE(target.empty());
    EXPECT_EQ(found.begin, c.found.begin);
    EXPECT_EQ(found.end, c.found.end);
    EXPECT_EQ(found.ending, c.found.ending);
    EXPECT_TRUE(target == WriteTarget(c.image, unused, true));
  }
}

// A source image that changes while write-back reads it, at a fixed point
// of its second reading: the run gives either the target it gives for the
// unchanged source, or a refusal that leaves the old target; which one is
// known for each point. Images with each of the three line ends.
void ExpectChangesDuringTheSecondReadingSeen(const std::string& line_end) {
  test::TempDir dir;
  std::string original = test::ChangeTestImage();
  if (line_end != "\r\n") original = test::JoinLines(test::SplitCrLf(original), line_end);
  test::WriteBytes(dir.Path("Options.txt"), test::SampleParameterFile());
  test::WriteBytes(dir.Path("VoldPack.hex"), original);
  ASSERT_EQ(test::RunInProcess(dir.path, {}).status, 0);
  const std::string expected = test::ReadBytes(dir.Path("Vold_KRT.hex"));
  const size_t last_record = original.rfind(":10");  // a digit of it is changed
  const size_t in_tail = original.rfind("tail");     // after the end-of-file record
  const size_t line_end_at = original.find(line_end, original.size() / 2);
  const std::string source = dir.Path("VoldPack.hex");

  auto with_byte_changed = [&](size_t at) {
    std::string changed = original;
    changed[at] = changed[at] == 'A' ? 'B' : 'A';
    return changed;
  };
  struct Change {
    const char* what;
    std::function<void()> make;
    // The change is seen when it comes before the reader reaches this
    // byte: the first byte that reads otherwise after it; a change of size
    // shows at any point, and a reader that has the file open when it is
    // renamed over goes on reading the old bytes.
    size_t seen_before;
  };
  std::vector<Change> changes = {
      {"a digit rewritten in place, times kept",
       [&] { memory_files::RewriteInPlace(source, with_byte_changed(last_record + 9)); },
       last_record + 9},
      {"a line end rewritten in place, times kept",
       [&] {
         std::string changed = original;
         changed[line_end_at] = changed[line_end_at] == '\n' ? '\r' : '\n';
         memory_files::RewriteInPlace(source, changed);
       },
       line_end_at},
      {"the tail rewritten in place, times kept",
       [&] { memory_files::RewriteInPlace(source, with_byte_changed(in_tail)); }, in_tail},
      {"emptied", [&] { test::WriteBytes(source, ""); }, SIZE_MAX},
      {"made longer", [&] { test::WriteBytes(source, original + original); }, SIZE_MAX},
      {"renamed over",
       [&] {
         test::WriteBytes(source + ".new", original);
         platform::Error error;
         ASSERT_TRUE(platform::RenameOver(source + ".new", source, error));
       },
       0},
  };
  // Changes that keep a digest of sums over words, at the same moments.
  for (const test::CollidingPair& pair : test::CollidingPairs()) {
    if (pair.first != original) continue;  // made from the image with CR LF
    changes.push_back({pair.what, [&] { memory_files::RewriteInPlace(source, pair.second); },
                       pair.last_difference});
  }
  for (const Change& change : changes) {
    for (size_t at : {size_t{0}, size_t{1}, original.size() / 2, line_end_at, last_record, in_tail,
                      original.size()}) {
      SCOPED_TRACE(std::string(change.what) + ", at byte " + std::to_string(at));
      test::WriteBytes(source, original);
      test::WriteBytes(dir.Path("Vold_KRT.hex"), "precious\r\n");
      // The first opening is capture's; the second, write-back's.
      memory_files::WhenReading(source, 2, at, change.make);
      test::RunResult result = test::RunInProcess(dir.path, {});
      memory_files::ClearFailures();
      if (at <= change.seen_before) {
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.output.find("** ERROR: Not able to write Hex file \"Vold_KRT.hex\""),
                  std::string::npos)
            << result.output;
        EXPECT_NE(result.errors.find("VoldPack.hex: the source image changed after it was "
                                     "first read"),
                  std::string::npos)
            << result.errors;
        EXPECT_EQ(test::ReadBytes(dir.Path("Vold_KRT.hex")), "precious\r\n");
      } else {
        EXPECT_EQ(result.status, 0) << result.output << result.errors;
        EXPECT_TRUE(test::ReadBytes(dir.Path("Vold_KRT.hex")) == expected);
      }
      for (const std::string& name : dir.Names())
        EXPECT_EQ(name.find(".tmp."), std::string::npos) << "left behind: " << name;
    }
  }
}

TEST(WriteTargetImage, ASourceThatChangesDuringTheSecondReadingIsNeverWrittenWrong) {
  for (const char* line_end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(line_end));
    ExpectChangesDuringTheSecondReadingSeen(line_end);
  }
}

}  // namespace
}  // namespace vold
