#include "image/image_write.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"s.hex"});
}

}  // namespace
}  // namespace vold
