/*
 * Checks how parameters are laid into seven lines of a hex image and read out again. CellValues
 * turns a parameter set into a flat list of cells, PatchImageLines writes those cells into slots 1
 * to 6 and one further byte into slot 0, and ParametersInLines goes the other way. The tests
 * compare patched lines with the image they came from, so bytes outside the cells are checked as
 * well as those written.
 */
#include "image/patch_layout.h"

#include <gtest/gtest.h>

#include "image/hex_text.h"
#include "test_support.h"

namespace vold {
namespace {

using test::SampleParameters;

RunState PatchedWindow(const ParameterSet& parameters) {
  std::vector<std::string> image = test::MakeImageLines(20, 10);
  RunState state;
  state.Parameters = parameters;
  state.Lines[0] = image[1];
  for (int slot = 1; slot <= 6; ++slot) state.Lines[slot] = image[8 + slot];
  PatchImageLines(state);
  return state;
}

// Nine characters come before the data: the colon, two digits of length, four of address and two
// of type. Data byte 4 is therefore at characters 17 and 18.
uint8_t DataByte(const TextLine& line, size_t d) {
  return HexPairValue(line.substr(9 + 2 * d, 2));
}

TEST(CellValues, LaysTheParametersOutInTheirCells) {
  std::array<int, kCellCount> cells = CellValues(SampleParameters());
  std::array<int, kCellCount> expected;
  // A cell of -1 carries no parameter, and the image keeps its byte there.
  expected.fill(-1);
  const std::vector<std::pair<size_t, std::vector<int>>> runs = {
      {0, {30, 5}},
      {6, {0x4E, 0x30, 0x43, 0x41, 0x4C, 0x4C, 9}},
      {17, {0x41, 0x42, 0x20, 0x20, 0x20, 0x20, 15}},
      {24, {0x48, 0x4F, 0x4D, 0x45, 0, 0, 0, 0, 0, 0}},
      {34, {0x42, 0x45, 0x41, 0x43, 0x4F, 0x4E, 0x20, 0x58, 0x59, 0}},
  };
  for (const auto& [first, values] : runs)
    for (size_t i = 0; i < values.size(); ++i) expected[first + i] = values[i];
  EXPECT_EQ(cells, expected);
}

TEST(CellValues, GivesZeroForACallNeverSet) {
  std::array<int, kCellCount> cells = CellValues(ParameterSet{});
  // An unset call gives 0, not -1, so the patch overwrites the image's old call instead of leaving
  // it.
  for (size_t cell = 6; cell < 12; ++cell) EXPECT_EQ(cells[cell], 0);
  for (size_t cell = 17; cell < 23; ++cell) EXPECT_EQ(cells[cell], 0);
}

TEST(PatchImageLines, WritesFirstBytesOfEachGroupAndKeepsRecordsValid) {
  std::vector<std::string> image = test::MakeImageLines(20, 10);
  RunState state = PatchedWindow(SampleParameters());
  std::array<int, kCellCount> cells = CellValues(SampleParameters());
  EXPECT_EQ(DataByte(state.Lines[0], 4), 195);
  for (size_t d = 0; d < 5; ++d)
    if (d != 4) {
      EXPECT_EQ(DataByte(state.Lines[0], d), DataByte(image[1], d));
    }
  for (int slot = 1; slot <= 6; ++slot) {
    const TextLine& original = image[8 + slot];
    const TextLine& patched = state.Lines[slot];
    ASSERT_EQ(patched.size(), original.size());
    // An Intel HEX record ends in a checksum over its bytes, so changed data needs a new one.
    EXPECT_TRUE(IsValidDataRecord(patched)) << patched;
    EXPECT_EQ(patched.substr(0, 9), original.substr(0, 9));
    for (size_t d = 0; d < 16; ++d) {
      // Each cell covers two data bytes and only the first is written. Cell 17 is in slot 3 at
      // byte 2, since 17 / 8 is 2 and 17 % 8 is 1.
      int cell = cells[(slot - 1) * 8 + d / 2];
      int expected = (d % 2 == 0 && cell >= 0) ? cell : DataByte(original, d);
      EXPECT_EQ(DataByte(patched, d), expected) << "slot " << slot << " byte " << d;
    }
  }
  EXPECT_TRUE(IsValidDataRecord(state.Lines[0]));
  EXPECT_EQ(state.Lines[1].substr(9, 2), "1E");
  EXPECT_EQ(state.Lines[1].substr(13, 2), "05");
}

TEST(PatchImageLines, LeavesLowerCaseDigitsItDoesNotWrite) {
  std::vector<std::string> image = test::MakeImageLines(20, 10);
  RunState state;
  state.Parameters = SampleParameters();
  for (int slot = 0; slot <= 6; ++slot) {
    state.Lines[slot] = image[slot == 0 ? 1 : 8 + slot];
    for (char& c : state.Lines[slot]) c = static_cast<char>(std::tolower(c));
  }
  ImageLines before = state.Lines;
  PatchImageLines(state);
  for (int slot = 0; slot <= 6; ++slot) {
    EXPECT_TRUE(IsValidDataRecord(state.Lines[slot])) << state.Lines[slot];
    // Compared as text, because DataByte would give the same value for either case.
    EXPECT_EQ(state.Lines[slot].substr(11, 2), before[slot].substr(11, 2));  // data byte 1
  }
}

TEST(PatchImageLines, FollowsTheShortLineRulesOnEmptySlots) {
  RunState state;
  // This record ends before character 17, where data byte 4 would be, so two digits are added at
  // its end.
  state.Lines[0] = ":00000001FF";
  PatchImageLines(state);
  EXPECT_EQ(state.Lines[0], ":00000001FF00");
  state.Lines = {};
  // With four data bytes, characters 17 and 18 hold the checksum. The bytes add up to 0x0E, and
  // 0x100 - 0x0E is 0xF2, so the line must come out unchanged.
  state.Lines[0] = ":0400000001020304F2";
  PatchImageLines(state);
  EXPECT_EQ(state.Lines[0], ":0400000001020304F2");
}

// A round trip alone would miss a cell misplaced in both directions; the CellValues tests fix the
// places.
TEST(ParametersInLines, ReadsBackWhatThePatchWrote) {
  ParameterSet p = SampleParameters();
  ParameterSet back = ParametersInLines(PatchedWindow(p).Lines);
  EXPECT_EQ(back.SuspendTime, p.SuspendTime);
  EXPECT_EQ(back.Flags, p.Flags);
  EXPECT_EQ(back.Flags2, p.Flags2);
  EXPECT_EQ(back.SourceCall, p.SourceCall);
  EXPECT_EQ(back.SourceSsid, p.SourceSsid);
  EXPECT_EQ(back.DestinationCall, p.DestinationCall);
  EXPECT_EQ(back.DestinationSsid, p.DestinationSsid);
  EXPECT_EQ(back.MessageToCall, p.MessageToCall);
  EXPECT_EQ(back.ObjectName, p.ObjectName);
}

}  // namespace
}  // namespace vold
