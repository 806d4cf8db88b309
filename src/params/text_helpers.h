// Small pure functions on parameter values: upper-casing, trimming, and the
// value of the decimal digits at the end of a text. All arithmetic is
// unsigned 16-bit and wraps modulo 65536.
#ifndef VOLD_KRT_PARAMS_TEXT_HELPERS_H_
#define VOLD_KRT_PARAMS_TEXT_HELPERS_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "run/run_state.h"

namespace vold {

// Windows editors begin UTF-8 files with it.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// "a" to "z" become "A" to "Z"; every other byte is left as it is.
TextLine UpperString(TextLine text);
// Removes spaces (byte 32 only) from both ends.
TextLine TrimSpaces(TextLine text);
// The value of the run of digits at the end of the text ('12A34' gives 34,
// '5A' gives 0, the empty text 0).
uint16_t DigitsValue(const TextLine& text);
// 10 to the power n, wrapping modulo 65536.
uint16_t PowerOfTen(uint8_t n);

// The text in double quotes, for a message: a tab is written \t, every
// other byte below 32, 127 and every byte of 128 or above as \xNN, and '"'
// and '\' with a backslash before them, so that the message shows each byte
// as what it is and no byte of a file can steer the terminal.
std::string Quoted(std::string_view text);

// A small count in words ("no", "one" to "ten"), a larger one in digits.
std::string CountWord(size_t count);
// A piece of the words that Words joins: a text, or a number in decimal.
struct WordPiece {
  WordPiece(std::string_view text) : text(text) {}
  WordPiece(const char* text) : text(text) {}
  WordPiece(const std::string& text) : text(text) {}
  template <typename Number>
  requires std::is_integral_v<Number> WordPiece(Number number)
      : number(static_cast<unsigned long long>(number)), is_number(true) {}
  std::string_view text;
  unsigned long long number = 0;
  bool is_number = false;
};
// The pieces joined into one text, as the words built from the formats'
// facts are: Words({"first ", kCallLength, " characters"}). One call
// instead of a chain of string additions keeps the code small.
std::string Words(std::initializer_list<WordPiece> pieces);

// "1st", "2nd", "17th".
std::string Ordinal(size_t number);

// A byte as a message writes one it does not show: "\\x" and two hex
// digits, "\\x7F".
std::string ByteEscape(unsigned char byte);

// The parts as a list in words: "A", "A and B", "A, B and C".
std::string JoinedWithAnd(const std::vector<std::string>& parts);

// The length (2 to 4) of the UTF-8 sequence of a character beyond ASCII
// that begins at byte `at` of `text`, when it is whole and valid there; 0
// otherwise.
size_t Utf8SequenceAt(std::string_view text, size_t at);
// Whether the bytes of 128 or above in `text` are all parts of valid UTF-8
// sequences, and there is at least one.
bool HoldsUtf8(std::string_view text);
// Quoted, but a character beyond ASCII in valid UTF-8 is shown as the user
// wrote it, where the console shows UTF-8 (platform::ConsoleShowsUtf8):
// except the invisible characters that control a terminal or the direction
// of text, which keep their \xNN bytes as any other byte does.
std::string QuotedAsWritten(std::string_view text);

// The number of single-byte insertions, deletions and replacements that
// turn `a` into `b` (Levenshtein's distance), for "did you mean".
size_t EditDistance(std::string_view a, std::string_view b);
// The one of `known` nearest to `typed` by EditDistance, when it is near:
// at most 2 edits away, and fewer edits than half of `typed`'s length, so
// that a short name is not taken for another; "" when none is, or when two
// are equally near.
std::string NearestName(std::string_view typed, const std::vector<std::string>& known);

}  // namespace vold

#endif  // VOLD_KRT_PARAMS_TEXT_HELPERS_H_
