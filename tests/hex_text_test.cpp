/*
 * Checks the text helpers for hex record lines with tables of inputs and expected results, from
 * single digits through in-place edits to whole records. The helpers build on each other in
 * meaning: digits make pairs, pairs make the checksum, and a valid data record needs all of them
 * to agree. Malformed and very short lines are listed too, since the helpers must give a defined
 * result for them.
 */
#include "image/hex_text.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace vold {
namespace {

TEST(HexDigits, ConvertBothWays) {
  // A character that is no hex digit gives 16, one more than the largest digit value, so a caller
  // can detect it with a single comparison.
  const std::pair<char, uint8_t> digits[] = {{'0', 0},  {'9', 9},  {'A', 10}, {'F', 15},
                                             {'a', 10}, {'f', 15}, {'G', 16}};
  for (const auto& [ch, value] : digits) EXPECT_EQ(HexDigitValue(ch), value) << ch;
  EXPECT_EQ(HexDigitChar(0), '0');
  EXPECT_EQ(HexDigitChar(9), '9');
  EXPECT_EQ(HexDigitChar(10), 'A');
  EXPECT_EQ(HexDigitChar(15), 'F');
  // Fewer than two characters give 0, the same as "00", so the result alone does not tell a
  // missing pair from a zero.
  const std::pair<TextLine, uint8_t> pairs[] = {{"3F", 63},  {"ff", 255}, {"fF", 255}, {"00", 0},
                                                {"a0", 160}, {"7", 0},    {"", 0}};
  for (const auto& [text, value] : pairs) EXPECT_EQ(HexPairValue(text), value) << text;
  const std::pair<uint8_t, TextLine> bytes[] = {{0, "00"}, {10, "0A"}, {171, "AB"}, {255, "FF"}};
  for (const auto& [value, text] : bytes) EXPECT_EQ(ByteToHex(value), text);
}

TEST(ReplaceAt, OverwritesOrAppendsAsTheLineReaches) {
  struct Case {
    TextLine line;
    size_t position;
    TextLine text, result;
  };
  // Positions count from 1: position 10 is index 9, the first data digit. A line that ends before
  // the position gets the text right at its end, without padding, so ":1042" becomes ":104212".
  const Case cases[] = {
      {":10420000AABB", 10, "12", ":1042000012BB"}, {":1042", 10, "12", ":104212"},
      {":104200000", 10, "12", ":1042000012"},      {"", 18, "3C", "3C"},
      {":1042000", 9, "12", ":104200012"},          {"ABCDEF", 1, "12", "12CDEF"},
  };
  for (const Case& c : cases) {
    TextLine line = c.line;
    ReplaceAt(line, c.position, c.text);
    EXPECT_EQ(line, c.result) << c.line << " at " << c.position;
  }
  TextLine long_line(600, '0');
  ReplaceAt(long_line, 18, "AB");
  EXPECT_EQ(long_line.size(), 600u);  // image lines are never cut
}

TEST(FixRecordChecksum, RecomputesTheLastPairFromTheLine) {
  // The last two characters are replaced, whatever they held. For the first row the pairs before
  // them sum to E2 hex, and 100 - E2 gives 1E.
  const std::pair<TextLine, TextLine> cases[] = {
      {":0300300002337A1E", ":0300300002337A1E"},
      {":0300300002337A00", ":0300300002337A1E"},
      {":00000001FF", ":00000001FF"},
      {":00000001FF00", ":00000001FF00"},
      {":0300300002337a00", ":0300300002337a1E"},
      {":0300300002337A1E0", ":0300300002337A100"},  // even length: old checksum summed
      {"", "00"},
      {"7", "00"},
      {":1", "00"},
      {":12", ":00"},
      {":123", ":1EE"},  // the shortest line with a pair to sum: "12"
  };
  for (const auto& [in, out] : cases) {
    TextLine line = in;
    FixRecordChecksum(line);
    EXPECT_EQ(line, out) << in;
  }
}

TEST(IsValidDataRecord, AcceptsOnlyWellFormedDataRecords) {
  std::string good = test::DataRecord(0x4200, test::SampleData(0x4200));
  std::string lower = good;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  std::string long_record = test::DataRecord(0x1000, test::SampleData(0x1000, 255));
  const std::pair<TextLine, bool> cases[] = {
      {good, true},
      {lower, true},
      {long_record, true},
      {test::DataRecord(0, {}), true},
      {":00000001FF", false},                    // end of file
      {test::Record(4, 0, {0, 0}), false},       // other type
      {good.substr(0, good.size() - 1), false},  // odd digit count
      {good + "0", false},
      {good + " ", false},
      {"x" + good.substr(1), false},
      {good.substr(0, 3) + "G" + good.substr(4), false},
      {":0F" + good.substr(3), false},                  // count does not match
      {good.substr(0, good.size() - 2) + "00", false},  // bad checksum
      {":", false},
      {"", false},
  };
  for (const auto& [line, valid] : cases) EXPECT_EQ(IsValidDataRecord(line), valid) << line;
  EXPECT_EQ(DataByteCount(good), 16u);
  EXPECT_EQ(DataByteCount(long_record), 255u);
}

}  // namespace
}  // namespace vold
