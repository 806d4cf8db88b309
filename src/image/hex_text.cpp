/*
 * Checks record lines and edits them as text. The field readers take digits from fixed places
 * without a bounds check, so a line has to pass CheckRecord first. ReplaceAt leaves the old
 * checksum standing, so FixRecordChecksum must follow the last edit of a line.
 */
#include "image/hex_text.h"

#include <algorithm>

#include "run/byte_scan.h"

namespace vold {
namespace {

constexpr size_t kRecordOverhead = 5;  // count, two address bytes, type, checksum

}  // namespace

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

uint8_t PairAt(std::string_view line, size_t index) {
  return static_cast<uint8_t>(HexDigitValue(line[index]) * 16 + HexDigitValue(line[index + 1]));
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

// The position must be at least 1. Text that would pass the end is cut: ABCD put at position 8 of
// a 9-character line writes only AB.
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
  // A sum of 0 gives 256, which the cast makes 0. For :0100000001FE the sum is 2 and the checksum
  // 254, FE.
  uint8_t checksum = static_cast<uint8_t>(256 - sum);
  line.resize(length < 2 ? 0 : length - 2);
  line += ByteToHex(checksum);
}

RecordFault CheckRecord(std::string_view line) {
  if (line.empty() || line[0] != ':') return RecordFault::kNoColon;
  if (line.size() > kLongestRecordLength) return RecordFault::kTooLong;
  uint8_t sum = 0;
  if (!SumHexPairs(line.substr(1), sum)) return RecordFault::kNotHexDigit;
  size_t digits = line.size() - 1;
  if (digits % 2 != 0 || digits < 2 * kRecordOverhead) return RecordFault::kDigitCount;
  // Needs the digit count test before it, which ensures that the fields exist. With 12 digits the
  // count must be 12 / 2 - 5 = 1.
  if (PairAt(line, 1) != digits / 2 - kRecordOverhead) return RecordFault::kByteCount;
  if (PairAt(line, 7) > kLastRecordType) return RecordFault::kRecordType;
  if (sum != 0) return RecordFault::kChecksum;
  return RecordFault::kNone;
}

uint16_t RecordAddress(std::string_view record) {
  return static_cast<uint16_t>(PairAt(record, 3) * 256 + PairAt(record, 5));
}

size_t DataByteCount(std::string_view record) {
  // Under 11 characters the subtraction could wrap, hence the 0.
  return record.size() < 2 * kRecordOverhead + 1 ? 0 : (record.size() - 1) / 2 - kRecordOverhead;
}

bool IsValidDataRecord(std::string_view line) {
  return CheckRecord(line) == RecordFault::kNone && RecordType(line) == kDataRecordType;
}

}  // namespace vold
