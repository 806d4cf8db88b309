#include "run/utf16_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vold {
namespace {

// Decodes `raw` handing the decoder `piece` bytes at a time, with `room`
// bytes of room for each call.
std::string DecodeInPieces(const std::string& raw, bool big_endian, size_t piece, size_t room) {
  Utf16Decoder decoder;
  decoder.big_endian = big_endian;
  std::string out, waiting;
  size_t given = 0;
  for (;;) {
    char buffer[8];
    size_t used = 0;
    bool last = given == raw.size();
    size_t written = decoder.Decode(waiting, last, buffer, room, used);
    waiting.erase(0, used);
    out.append(buffer, written);
    if (written > 0) continue;
    if (last) return out;
    waiting += raw.substr(given, piece);
    given = std::min(raw.size(), given + piece);
  }
}

TEST(Utf16Decoder, GivesTheUtf8OfTheTextInAnyPiecesAndRoom) {
  // "A", "é", "€", a character beyond the first 65536 (a surrogate pair),
  // CR LF, in little-endian code units.
  const std::string little("A\0\xE9\0\xAC\x20\x3D\xD8\xE1\xDC\r\0\n\0", 14);
  const std::string utf8 = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xA1\r\n";
  std::string big;
  for (size_t i = 0; i < little.size(); i += 2) big += std::string{little[i + 1], little[i]};
  for (size_t piece : {1, 2, 3, 14})
    for (size_t room : {1, 2, 4, 8}) {
      SCOPED_TRACE(std::to_string(piece) + " " + std::to_string(room));
      EXPECT_EQ(DecodeInPieces(little, false, piece, room), utf8);
      EXPECT_EQ(DecodeInPieces(big, true, piece, room), utf8);
    }
}

// The code units just outside the surrogates are characters of their own.
TEST(Utf16Decoder, TakesTheUnitsBesideTheSurrogatesAsCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string("\xFF\xD7", 2), "\xED\x9F\xBF"},  // U+D7FF
      {std::string("\x00\xE0", 2), "\xEE\x80\x80"},  // U+E000, the first private use
      {std::string("\xFF\xFF", 2), "\xEF\xBF\xBF"},  // U+FFFF
  };
  for (const auto& [raw, utf8] : cases) EXPECT_EQ(DecodeInPieces(raw, false, 2, 4), utf8);
}

TEST(Utf16Decoder, MarksCodeUnitsThatAreNotValidUtf16) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string("\x00\xDC"
                   "A\0",
                   4),
       "\xFF"
       "A"},  // a low surrogate alone
      {std::string("\x3D\xD8"
                   "A\0",
                   4),
       "\xFF"
       "A"},                                 // a high one without its pair
      {std::string("\x3D\xD8", 2), "\xFF"},  // at the end
      {std::string("A\0B", 3), "A\xFF"},     // an odd last byte
  };
  for (const auto& [raw, utf8] : cases) EXPECT_EQ(DecodeInPieces(raw, false, 1, 4), utf8);
}

TEST(Utf16FormOf, TellsUtf16ByItsMarkOrWhereItIsPlain) {
  EXPECT_EQ(Utf16FormOf("\xFF\xFE"), Utf16Form::kLittleEndian);
  EXPECT_EQ(Utf16FormOf("\xFE\xFF>"), Utf16Form::kBigEndian);
  EXPECT_EQ(Utf16FormOf(std::string(">\0a\0\r\0\n\0\xE9\0", 10)), Utf16Form::kLittleEndian);
  EXPECT_EQ(Utf16FormOf(">a\r\n"), Utf16Form::kNone);
  EXPECT_EQ(Utf16FormOf("\xEF\xBB\xBF>a"), Utf16Form::kNone);
  EXPECT_EQ(Utf16FormOf(std::string(">\0\xAC\x20", 4)), Utf16Form::kNone);  // not plain
  EXPECT_EQ(Utf16FormOf(std::string("\0>", 2)), Utf16Form::kNone);
  EXPECT_EQ(Utf16FormOf(">"), Utf16Form::kNone);
  EXPECT_EQ(Utf16FormOf(""), Utf16Form::kNone);
}

}  // namespace
}  // namespace vold
