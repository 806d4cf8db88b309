#include "image/hex_text.h"

#include <algorithm>

namespace vold {
namespace {

constexpr size_t kRecordOverhead = 5;  // count, two address bytes, type, checksum

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

uint8_t PairAt(const TextLine& line, size_t index) {
  return static_cast<uint8_t>(HexDigitValue(line[index]) * 16 + HexDigitValue(line[index + 1]));
}

}  // namespace

uint8_t HexDigitValue(char ch) {
  if (ch >= 'a' && ch <= 'f') return static_cast<uint8_t>(ch - 'a' + 10);
  uint8_t v = static_cast<uint8_t>(static_cast<uint8_t>(ch) - 48);
  if (v > 9) v = static_cast<uint8_t>(v - 7);
  return v;
}

uint8_t HexPairValue(const TextLine& text) {
  if (text.size() < 2) return 0;
  return PairAt(text, 0);
}

char HexDigitChar(uint8_t v) {
  return static_cast<char>(v > 9 ? v + 55 : v + 48);
}

TextLine ByteToHex(uint8_t b) {
  return TextLine{HexDigitChar(static_cast<uint8_t>(b / 16)), HexDigitChar(b % 16)};
}

void ReplaceAt(TextLine& line, size_t position, const TextLine& text) {
  size_t start = position - 1;
  if (start >= line.size()) {
    line += text;
    return;
  }
  line.replace(start, std::min(text.size(), line.size() - start), text);
}

void FixRecordChecksum(TextLine& line) {
  size_t length = line.size();
  uint8_t sum = 0;
  // Pairs from position 2 on, leaving out the last whole pair (the old
  // checksum when the line has its proper odd length).
  if (length >= 4)
    for (size_t k = 1; k + 1 < 2 * (length / 2) - 1; k += 2)
      sum = static_cast<uint8_t>(sum + PairAt(line, k));
  uint8_t checksum = static_cast<uint8_t>(256 - sum);
  line = line.substr(0, length < 2 ? 0 : length - 2) + ByteToHex(checksum);
}

bool IsValidDataRecord(const TextLine& line) {
  size_t digits = line.size() - (line.empty() ? 0 : 1);
  if (line.empty() || line[0] != ':' || digits < 2 * kRecordOverhead || digits % 2 != 0)
    return false;
  if (!std::all_of(line.begin() + 1, line.end(), IsHexDigit)) return false;
  uint8_t sum = 0;
  for (size_t k = 1; k < line.size(); k += 2) sum = static_cast<uint8_t>(sum + PairAt(line, k));
  return sum == 0 && PairAt(line, 1) == digits / 2 - kRecordOverhead && PairAt(line, 7) == 0;
}

size_t DataByteCount(const TextLine& record) {
  return record.size() < 2 * kRecordOverhead + 1 ? 0 : (record.size() - 1) / 2 - kRecordOverhead;
}

}  // namespace vold
