/*
 * Checks the small text functions behind the tool's parameters and messages: trimming and
 * upper-casing, 16-bit numbers, counts in words, quoting, UTF-8 and near names. The tests share no
 * state and can run in any order. Most walk a table of inputs and expected results, with the
 * values on both sides of a limit next to each other. Bytes beyond ASCII are written as hex
 * escapes, so the encoding of the source does not matter.
 */
#include "params/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "run/platform.h"

namespace vold {
namespace {

// The last case holds the characters just outside the letters: "{" follows "z", "@" comes before
// "A" and "`" before "a". The byte E4, a letter in Latin-1, must stay as well, so a locale's idea
// of a letter may not decide.
TEST(UpperString, UpperCasesOnlyAsciiLetters) {
  const std::pair<TextLine, TextLine> cases[] = {
      {"ab1z", "AB1Z"}, {"", ""}, {"MiXeD cAsE", "MIXED CASE"}, {"\xE4\x7B@`", "\xE4\x7B@`"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(UpperString(in), out) << in;
}

TEST(TrimSpaces, RemovesOnlyByte32FromBothEnds) {
  // Only the outermost run of spaces goes. In "\tA \t" the space after A stays because a tab
  // stands outside it, and a text of spaces alone becomes empty.
  const std::pair<TextLine, TextLine> cases[] = {
      {"  AB C  ", "AB C"}, {"   ", ""}, {"", ""}, {"\tA \t", "\tA \t"}, {"x", "x"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(TrimSpaces(in), out) << in;
}

// The value comes from the unbroken run of digits that ends the text. "12A34" gives 34, "5A" gives
// 0 because its last character is no digit, and the minus of "-3" is passed over like any other
// character.
TEST(DigitsValue, ReadsTheDigitsAtTheEndIn16Bits) {
  // Large values wrap instead of stopping at a limit: 70000 - 65536 = 4464, and 123456789 - 1883 *
  // 65536 = 52501. The last two rows have more digits than 16 bits need: leading zeros must do no
  // harm, and 10^19 is a multiple of 65536, so it gives 0.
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
  // 10^5 = 100000 leaves 34464 after one wrap, and 10^6 leaves 16960 after fifteen. From 10^16 on
  // the power holds the factor 2^16, so the result stays 0 up to the largest exponent, 255.
  const std::pair<uint8_t, uint16_t> cases[] = {{0, 1},     {1, 10}, {4, 10000}, {5, 34464},
                                                {6, 16960}, {16, 0}, {255, 0}};
  // The cast makes a failure print the exponent as a number; a uint8_t would print as a character.
  for (const auto& [in, out] : cases) EXPECT_EQ(PowerOfTen(in), out) << int(in);
}

TEST(CountWord, GivesSmallCountsInWordsAndLargerOnesInDigits) {
  // 10 is the last count in words and 11 the first in digits; 0 reads "no", as in "no errors".
  const std::pair<size_t, const char*> cases[] = {{0, "no"},   {1, "one"}, {6, "six"},
                                                  {10, "ten"}, {11, "11"}, {64, "64"}};
  for (const auto& [count, word] : cases) EXPECT_EQ(CountWord(count), word);
}

TEST(Ordinal, GivesTheSuffixOfEachNumber) {
  // The last digit picks the suffix, except that 11, 12 and 13 take "th". 111 shows that the
  // exception goes by the last two digits, while 21 and 22 follow the plain rule again.
  const std::pair<size_t, const char*> cases[] = {
      {1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {11, "11th"},  {12, "12th"},
      {13, "13th"}, {17, "17th"}, {21, "21st"}, {22, "22nd"}, {111, "111th"}};
  for (const auto& [number, ordinal] : cases) EXPECT_EQ(Ordinal(number), ordinal);
}

TEST(Words, JoinsTextsAndNumbers) {
  // One list mixes literals, a std::string, a string_view and two unsigned types, so each must
  // convert to the list's element type without a cast at the call.
  std::string text = "texts";
  EXPECT_EQ(Words({"first ", size_t{6}, " characters, ", text, std::string_view(" and "), 255u}),
            "first 6 characters, texts and 255");
  EXPECT_EQ(Words({}), "");
}

TEST(Quoted, EscapesEveryByteThatIsNotPrintableAscii) {
  // The space (32) and "~" (126) are the ends of the printable range and stay; their neighbours 1F
  // and 7F are escaped. Tab has a short escape, and the quote and the backslash get a backslash so
  // that the end of the quoted text stays clear.
  const std::pair<std::string, std::string> cases[] = {
      {"N0CALL", "\"N0CALL\""}, {"a\tb", "\"a\\tb\""},
      {"\"\\", "\"\\\"\\\\\""}, {"~\x7F", "\"~\\x7F\""},  // DEL, as the bytes below 32
      {"\x1F ", "\"\\x1F \""},  {"\xC3\xA9", "\"\\xC3\\xA9\""},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(Quoted(text), quoted) << text;
}

TEST(Utf8SequenceAt, GivesTheLengthOfAWholeValidSequence) {
  // In the valid rows the length is that of the whole text. A 0 means that no valid sequence
  // starts there, so a caller cannot step forward by the result without checking it. "\xC3" and
  // "A" are separate literals because A would otherwise be read as a third hex digit.
  const std::pair<std::string, size_t> cases[] = {
      {"\xC2\x80", 2},  // U+0080, the first beyond ASCII
      {"\xC2\xB0", 2},  // the degree sign
      {"\xC2\xBF", 2},
      {"\xC3\xA9", 2},
      {"\xE2\x80\xA8", 3},
      {"\xF0\x9F\x93\xA1", 4},
      {"\xC1\xBF", 0},  // U+007F in two bytes: longer than needed
      {"\xC0\x80", 0},
      {"\xE0\x9F\xBF", 0},      // U+07FF in three bytes
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
      {"\xC3", 0},              // cut short
      {"\xC3"
       "A",
       0},
      {"\x80", 0},
  };
  for (const auto& [text, length] : cases) EXPECT_EQ(Utf8SequenceAt(text, 0), length) << text;
}

TEST(HoldsUtf8, TellsValidUtf8BeyondAsciiFromOtherBytes) {
  // True needs both at least one sequence beyond ASCII and no stray byte anywhere: a valid C3 A9
  // does not save a text that has a lone E9 after it.
  const std::pair<std::string, bool> cases[] = {
      {"HOME", false},  // nothing beyond ASCII
      {"", false},
      {"\xC3\xA9", true},
      {"\xC3\xA9\x7F", true},  // DEL is ASCII, whatever follows it
      {"\x7F\xC3\xA9", true},
      {"\xC3\xA9\xE9", false},  // a byte that is no part of a sequence
      {"\xC1\xBF", false},
  };
  for (const auto& [text, holds] : cases) EXPECT_EQ(HoldsUtf8(text), holds) << text;
}

// Characters that would steer how a terminal shows the rest of the line
// keep their bytes escaped, wherever UTF-8 is shown as written.
TEST(QuotedAsWritten, EscapesTheCharactersThatSteerATerminal) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xE2\x80\xA8", "\"\\xE2\\x80\\xA8\""},  // U+2028, the line separator
      {"\xE2\x80\xA9", "\"\\xE2\\x80\\xA9\""},
      {"\xE2\x80\xAE", "\"\\xE2\\x80\\xAE\""},  // U+202E, right-to-left override
      {"\xE2\x81\xA6", "\"\\xE2\\x81\\xA6\""},  // U+2066, left-to-right isolate
      {"\xE2\x81\xA9", "\"\\xE2\\x81\\xA9\""},
      {"\xE2\x80\x8B", "\"\\xE2\\x80\\x8B\""},  // U+200B
      {"\xEF\xBB\xBF", "\"\\xEF\\xBB\\xBF\""},  // the byte order mark
      {"\xC2\x85", "\"\\xC2\\x85\""},           // a C1 control
  };
  // These expectations hold on every console: where UTF-8 is not shown, all bytes beyond ASCII are
  // escaped anyway.
  for (const auto& [text, quoted] : cases) EXPECT_EQ(QuotedAsWritten(text), quoted) << text;
  // The characters beside them show as written.
  const std::string shown[] = {"\xC2\xA0",     "\xE2\x80\xA7", "\xE2\x80\xAF",
                               "\xE2\x81\xA5", "\xE2\x81\xAA", "\xC3\xA9"};
  // Each is a neighbour of an escaped range, such as U+2027 before U+2028 and U+202F after U+202E,
  // so a range one too wide fails here. What is expected depends on the console the test runs on,
  // hence the two outcomes.
  for (const std::string& text : shown)
    EXPECT_EQ(QuotedAsWritten(text),
              platform::ConsoleShowsUtf8() ? "\"" + text + "\"" : Quoted(text))
        << text;
}

TEST(EditDistance, CountsTheEditsThatTurnOneTextIntoTheOther) {
  // An edit inserts, removes or replaces one character. "kitten" needs three: k to s, e to i, and
  // a g at the end. Swapping neighbours is no single edit, so "ab" to "ba" costs 2.
  const std::tuple<std::string, std::string, size_t> cases[] = {{"", "", 0},
                                                                {"abc", "abc", 0},
                                                                {"", "abc", 3},
                                                                {"sorcecall", "sourcecall", 1},
                                                                {"kitten", "sitting", 3},
                                                                {"flags2", "flags", 1},
                                                                {"ab", "ba", 2}};
  // The distance must be the same in both directions, which also tries the longer text on either
  // side.
  for (const auto& [a, b, distance] : cases) {
    EXPECT_EQ(EditDistance(a, b), distance) << a << " " << b;
    EXPECT_EQ(EditDistance(b, a), distance) << b << " " << a;
  }
}

TEST(NearestName, GivesTheNearKnownNameOnlyWhenOneIsClearlyNearest) {
  // "flags" and "flags2" are one edit apart on purpose. "flgs2" is 1 from "flags2" but 2 from
  // "flags", so there is a winner; "flagsx" is 1 from both, so there is none. "targte" is 2 from
  // "target", which is still near enough for a name of that length.
  const std::vector<std::string> known = {"target", "sourcecall", "sourcessid", "flags", "flags2"};
  EXPECT_EQ(NearestName("sorcecall", known), "sourcecall");
  EXPECT_EQ(NearestName("sourcesid", known), "sourcessid");
  EXPECT_EQ(NearestName("targte", known), "target");
  EXPECT_EQ(NearestName("colour", known), "");  // too far from all
  EXPECT_EQ(NearestName("flag", known), "flags");
  EXPECT_EQ(NearestName("flgs2", known), "flags2");
  EXPECT_EQ(NearestName("flagsx", known), "");     // as near to flags as to flags2
  EXPECT_EQ(NearestName("ab", {"a", "abc"}), "");  // a short name is no slip
}

}  // namespace
}  // namespace vold
