/*
 * Turns raw bytes into words for messages, and parameter texts into values and names. Quoted
 * escapes one byte at a time; QuotedAsWritten splits its input into runs, hands the plain runs to
 * Quoted and copies the visible UTF-8 characters between them unchanged. Utf8SequenceAt alone
 * judges whether a sequence is valid, and CodeAt relies on its answer without checking again.
 * NearestName ranks the known names by EditDistance. No function keeps state that a later call
 * could see.
 */
#include "params/text_helpers.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "run/platform.h"

namespace vold {

std::string CountWord(size_t count) {
  static const char* const kWords[] = {"no",  "one",   "two",   "three", "four", "five",
                                       "six", "seven", "eight", "nine",  "ten"};
  return count < std::size(kWords) ? kWords[count] : std::to_string(count);
}

std::string ByteEscape(unsigned char byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  return {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 15]};
}

std::string Words(std::initializer_list<WordPiece> pieces) {
  std::string words;
  for (const WordPiece& piece : pieces) {
    if (piece.is_number) {
      words += std::to_string(piece.number);
    } else {
      words += piece.text;
    }
  }
  return words;
}

std::string Ordinal(size_t number) {
  const char* suffix = "th";
  // 11, 12 and 13 keep "th" in every hundred: 112 % 100 is 12, which gives "112th", while 22
  // passes the test and gives "22nd".
  if (number % 100 < 11 || number % 100 > 13) {
    if (number % 10 == 1) suffix = "st";
    if (number % 10 == 2) suffix = "nd";
    if (number % 10 == 3) suffix = "rd";
  }
  return std::to_string(number) + suffix;
}

std::string JoinedWithAnd(const std::vector<std::string>& parts) {
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i)
    joined += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return joined;
}

TextLine UpperString(TextLine text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

TextLine TrimSpaces(TextLine text) {
  size_t first = text.find_first_not_of(' ');
  if (first == TextLine::npos) return TextLine();
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

uint16_t DigitsValue(const TextLine& text) {
  uint16_t sum = 0;
  size_t length = text.size();
  // Walks from the last digit towards the front and stops at the first byte that is no digit. In
  // "70000" the 7 has exponent 4 and adds 70000, which wraps to 4464.
  for (size_t p = length; p > 0 && text[p - 1] >= '0' && text[p - 1] <= '9'; --p) {
    uint16_t digit = static_cast<uint16_t>(text[p - 1] - '0');
    // 10 to the 16th and every higher power are 0 modulo 65536.
    size_t exponent = length - p;
    // The bound also keeps the exponent within uint8_t: 256 would be cast to 0, and that digit
    // would count as units.
    if (exponent < 16)
      sum = static_cast<uint16_t>(sum + digit * PowerOfTen(static_cast<uint8_t>(exponent)));
  }
  return sum;
}

uint16_t PowerOfTen(uint8_t n) {
  uint16_t power = 1;
  for (uint8_t i = 0; i < n; ++i) power = static_cast<uint16_t>(power * 10);
  return power;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (byte < 32 || byte >= 127) {
      quoted += ByteEscape(byte);
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

size_t Utf8SequenceAt(std::string_view text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  // 0x80 to 0xC1 cannot lead: they are continuation bytes, or would begin a two-byte form of an
  // ASCII character.
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
  // The shift leaves the value bits of the lead byte: five, four or three for lengths 2, 3 and 4.
  // E2 82 AC starts as 2, becomes 0x82 and then 0x20AC.
  unsigned long code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  // Neither a longer form than needed, nor a surrogate, nor beyond U+10FFFF.
  static const unsigned long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

bool HoldsUtf8(std::string_view text) {
  bool any = false;
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t length = Utf8SequenceAt(text, i);
    if (length == 0) return false;
    any = true;
    i += length;
  }
  return any;
}

namespace {

// The character a UTF-8 sequence of `length` bytes at `at` encodes.
unsigned long CodeAt(std::string_view text, size_t at, size_t length) {
  unsigned long code = static_cast<unsigned char>(text[at]) & (0x7F >> length);
  for (size_t i = 1; i < length; ++i)
    code = code << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return code;
}

// C1 controls, the marks and overrides of text direction, line and
// paragraph separators, and the byte order mark: characters that would
// not show, or would steer how the rest of the line shows.
bool IsInvisible(unsigned long code) {
  return code < 0xA0 || (code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF;
}

}  // namespace

std::string QuotedAsWritten(std::string_view text) {
  if (!platform::ConsoleShowsUtf8()) return Quoted(text);
  std::string quoted = "\"";
  size_t plain = 0;  // where the bytes not yet quoted begin
  for (size_t i = 0; i < text.size();) {
    size_t length = Utf8SequenceAt(text, i);
    // An ASCII byte has length 0 too and stays in the plain run. An invisible character is passed
    // one byte at a time: its continuation bytes then give 0, so Quoted later escapes the whole of
    // it.
    if (length == 0 || IsInvisible(CodeAt(text, i, length))) {
      i += 1;
      continue;
    }
    std::string part = Quoted(text.substr(plain, i - plain));
    // Drops the quotes that Quoted put around the run, since the whole text gets one pair.
    quoted.append(part, 1, part.size() - 2);
    quoted.append(text.substr(i, length));
    i += length;
    plain = i;
  }
  std::string part = Quoted(text.substr(plain));
  quoted.append(part, 1, part.size() - 2);
  return quoted + "\"";
}

size_t EditDistance(std::string_view a, std::string_view b) {
  // One row of the table of distances between the prefixes of a and b.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The cell still holds the previous row's value; it is saved because the next column needs
      // it as its diagonal after this one is overwritten.
      size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string NearestName(std::string_view typed, const std::vector<std::string>& known) {
  constexpr size_t kMostEdits = 2;
  std::string_view nearest;
  size_t best = kMostEdits + 1;
  bool tie = false;
  for (const std::string& name : known) {
    size_t distance = EditDistance(typed, name);
    if (distance < best) {
      best = distance;
      nearest = name;
      tie = false;
    } else if (distance == best) {
      tie = true;
    }
  }
  // Two edits need at least five typed characters, and one needs three: 2 * 2 >= 4 rejects a
  // four-letter word. A name listed twice ties with itself and gives nothing.
  if (best > kMostEdits || 2 * best >= typed.size() || tie) return "";
  return std::string(nearest);
}

}  // namespace vold
