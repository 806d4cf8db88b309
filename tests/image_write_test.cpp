#include "image/image_write.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform_memory.h"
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

// A source image that changes while write-back reads it, at a fixed point
// of its second reading: the run gives either the target it gives for the
// unchanged source, or a refusal that leaves the old target; which one is
// known for each point.
TEST(WriteTargetImage, ASourceThatChangesDuringTheSecondReadingIsNeverWrittenWrong) {
  test::TempDir dir;
  const std::string original = test::ChangeTestImage();
  test::WriteBytes(dir.Path("Options.txt"), test::SampleParameterFile());
  test::WriteBytes(dir.Path("VoldPack.hex"), original);
  ASSERT_EQ(test::RunInProcess(dir.path, {}).status, 0);
  const std::string expected = test::ReadBytes(dir.Path("Vold_KRT.hex"));
  const size_t last_record = original.rfind(":10");  // a digit of it is changed
  const size_t in_tail = original.rfind("tail");     // after the end-of-file record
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
  for (const test::CollidingPair& pair : test::CollidingPairs())
    changes.push_back({pair.what, [&] { memory_files::RewriteInPlace(source, pair.second); },
                       pair.last_difference});
  for (const Change& change : changes) {
    for (size_t at :
         {size_t{0}, size_t{1}, original.size() / 2, last_record, in_tail, original.size()}) {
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

}  // namespace
}  // namespace vold
