#include "params/text_helpers.h"

#include <gtest/gtest.h>

namespace vold {
namespace {

TEST(UpperString, UpperCasesOnlyAsciiLetters) {
  const std::pair<TextLine, TextLine> cases[] = {
      {"ab1z", "AB1Z"}, {"", ""}, {"MiXeD cAsE", "MIXED CASE"}, {"\xE4\x7B@`", "\xE4\x7B@`"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(UpperString(in), out) << in;
}

TEST(TrimSpaces, RemovesOnlyByte32FromBothEnds) {
  const std::pair<TextLine, TextLine> cases[] = {
      {"  AB C  ", "AB C"}, {"   ", ""}, {"", ""}, {"\tA \t", "\tA \t"}, {"x", "x"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(TrimSpaces(in), out) << in;
}

TEST(DigitsValue, ReadsTheDigitsAtTheEndIn16Bits) {
  const std::pair<TextLine, uint16_t> cases[] = {{"12", 12},
                                                 {"7", 7},
                                                 {"", 0},
                                                 {"A5", 5},
                                                 {"12A34", 34},
                                                 {"5A", 0},
                                                 {"-3", 3},
                                                 {"300", 300},
                                                 {"65535", 65535},
                                                 {"65536", 0},
                                                 {"70000", 4464},
                                                 {"123456789", 52501},
                                                 {"00000000000000000000000001", 1},
                                                 {"10000000000000000000", 0}};
  for (const auto& [in, out] : cases) EXPECT_EQ(DigitsValue(in), out) << in;
}

TEST(PowerOfTen, MultipliesByTenWrappingModulo65536) {
  const std::pair<uint8_t, uint16_t> cases[] = {{0, 1},     {1, 10}, {4, 10000}, {5, 34464},
                                                {6, 16960}, {16, 0}, {255, 0}};
  for (const auto& [in, out] : cases) EXPECT_EQ(PowerOfTen(in), out) << int(in);
}

TEST(CountWord, GivesSmallCountsInWordsAndLargerOnesInDigits) {
  const std::pair<size_t, const char*> cases[] = {{0, "no"},   {1, "one"}, {6, "six"},
                                                  {10, "ten"}, {11, "11"}, {64, "64"}};
  for (const auto& [count, word] : cases) EXPECT_EQ(CountWord(count), word);
}

}  // namespace
}  // namespace vold
