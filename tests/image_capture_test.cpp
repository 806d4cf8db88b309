#include "image/image_capture.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace vold {
namespace {

struct Captured {
  ImageLines lines;
  CaptureOutcome outcome;
};

Captured Capture(const std::vector<std::string>& image_lines, const std::string& end = "\r\n") {
  test::TempDir dir;
  test::WriteBytes(dir.Path("s.hex"), test::JoinLines(image_lines, end));
  TextReader reader;
  EXPECT_TRUE(OpenForReading(reader, dir.Path("s.hex")));
  Captured captured;
  captured.outcome = CaptureLines(reader, captured.lines);
  return captured;
}

TEST(IsAnchorRecord, ComparesTheFirstSixCharacters) {
  EXPECT_TRUE(IsAnchorRecord(":10420"));
  EXPECT_TRUE(IsAnchorRecord(":10420F00"));
  EXPECT_FALSE(IsAnchorRecord(":1042"));
  EXPECT_FALSE(IsAnchorRecord(":10430000"));
  EXPECT_FALSE(IsAnchorRecord(" :10420"));
}

TEST(CaptureLines, KeepsLineTwoAndTheFirstAnchorWithFiveLinesAfterIt) {
  std::vector<std::string> image = test::MakeImageLines(300, 200);
  Captured c = Capture(image, "\n");
  EXPECT_EQ(c.outcome.anchor_line, 200u);
  EXPECT_EQ(c.outcome.window_lines, 6);
  EXPECT_EQ(c.lines[0], image[1]);
  for (int slot = 1; slot <= 6; ++slot) EXPECT_EQ(c.lines[slot], image[198 + slot]);
  EXPECT_EQ(FirstUnfitLine(c.lines, c.outcome), 0u);
}

TEST(CaptureLines, ASecondAnchorInsideTheWindowIsJustOneOfItsLines) {
  std::vector<std::string> image = test::MakeImageLines(80, 50);
  image[52] = image[49];  // line 53 is an anchor too
  Captured c = Capture(image);
  EXPECT_EQ(c.outcome.anchor_line, 50u);
  EXPECT_EQ(c.lines[4], image[49]);
  EXPECT_EQ(c.lines[6], image[54]);
}

TEST(CaptureLines, StopsAtTheEndOfFileWithSlotsLeftEmpty) {
  std::vector<std::string> image = test::MakeImageLines(10, 8);  // anchor, one record, end record
  Captured c = Capture(image);
  EXPECT_EQ(c.outcome.anchor_line, 8u);
  EXPECT_EQ(c.outcome.window_lines, 3);
  EXPECT_EQ(c.lines[3], ":00000001FF");
  EXPECT_EQ(c.lines[4], "");
  EXPECT_EQ(FirstUnfitLine(c.lines, c.outcome), 10u);  // the end record
}

TEST(FirstUnfitLine, NamesTheFirstLineThatCannotBePatched) {
  std::vector<std::string> good = test::MakeImageLines(20, 10);
  auto changed = [&](size_t line, const std::string& text) {
    std::vector<std::string> image = good;
    image[line - 1] = text;
    return image;
  };
  std::string four_bytes = test::DataRecord(0x0100, {1, 2, 3, 4});
  std::string long_line(2000, 'F');
  struct Case {
    std::vector<std::string> image;
    size_t anchor_line, unfit_line;
  };
  std::vector<Case> cases = {
      {good, 10, 0},
      {changed(2, test::DataRecord(0x0100, {1, 2, 3, 4, 5})), 10, 0},
      {changed(1, good[9]), 1, 1},
      {changed(2, good[9]), 2, 2},
      {changed(2, four_bytes), 10, 2},
      {changed(2, ":00000001FF"), 10, 2},
      {changed(2, ":" + long_line), 10, 2},
      {changed(10, ":10420000"), 10, 10},
      {changed(12, test::DataRecord(0x4220, test::SampleData(0, 15))), 10, 12},
      {changed(15, ":" + long_line), 10, 15},
      {changed(13, good[12].substr(0, 41) + (good[12][41] == '0' ? "11" : "00")), 10, 13},
      {changed(16, "garbage"), 10, 0},  // outside the window: not checked
  };
  for (const Case& c : cases) {
    Captured captured = Capture(c.image);
    SCOPED_TRACE(testing::PrintToString(c.image));
    EXPECT_EQ(captured.outcome.anchor_line, c.anchor_line);
    EXPECT_EQ(FirstUnfitLine(captured.lines, captured.outcome), c.unfit_line);
  }
}

TEST(CaptureLines, FindsNoAnchorInAnImageWithoutOne) {
  std::vector<std::string> image = test::MakeImageLines(30, 100);
  Captured c = Capture(image);
  EXPECT_EQ(c.outcome.anchor_line, 0u);
  EXPECT_EQ(c.lines[0], image[1]);
}

}  // namespace
}  // namespace vold
