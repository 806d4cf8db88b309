#include "image/image_write.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace vold {
namespace {

std::string WriteWith(const std::string& source_bytes, const ImageLines& lines) {
  test::TempDir dir;
  test::WriteBytes(dir.Path("s"), source_bytes);
  TextReader source;
  EXPECT_TRUE(OpenForReading(source, dir.Path("s")));
  {
    TextWriter target;
    EXPECT_TRUE(OpenForWriting(target, dir.Path("t")));
    WriteImageLines(source, target, lines);
    EXPECT_TRUE(Close(target));
  }
  return test::ReadBytes(dir.Path("t"));
}

TEST(WriteImageLines, PutsTheSlotsInPlaceOfLineTwoAndTheWindow) {
  ImageLines lines = {"s0", "s1", "s2", "s3", "s4", "s5", "s6"};
  EXPECT_EQ(WriteWith("l1\nl2\nl3\n:10420 a\nw2\nw3\nw4\nw5\nw6\n:10420 b\nlast", lines),
            "l1\r\ns0\r\nl3\r\ns1\r\ns2\r\ns3\r\ns4\r\ns5\r\ns6\r\n:10420 b\r\nlast\r\n");
  // Fewer than five lines after the anchor: only those present are replaced.
  EXPECT_EQ(WriteWith("l1\nl2\n:10420\nw2", lines), "l1\r\ns0\r\ns1\r\ns2\r\n");
  EXPECT_EQ(WriteWith("only", lines), "only\r\n");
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
