#include "image/hex_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vold {
namespace {

constexpr size_t kRecordOverhead = 5;  // count, two address bytes, type, checksum
constexpr uint8_t kLastRecordType = 5;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

uint8_t PairAt(std::string_view line, size_t index) {
  return static_cast<uint8_t>(HexDigitValue(line[index]) * 16 + HexDigitValue(line[index + 1]));
}

std::string HexByte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

uint8_t RecordSum(std::string_view line) {
  uint8_t sum = 0;
  for (size_t k = 1; k + 1 < line.size(); k += 2) sum = static_cast<uint8_t>(sum + PairAt(line, k));
  return sum;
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

bool SumHexPairsPlain(std::string_view digits, uint8_t& sum) {
  unsigned total = 0;
  for (size_t k = 0; k < digits.size(); ++k) {
    if (!IsHexDigit(digits[k])) return false;
    total += HexDigitValue(digits[k]) * (k % 2 == 0 ? 16u : 1u);
  }
  sum = static_cast<uint8_t>(total);
  return true;
}

bool SumHexPairs(std::string_view digits, uint8_t& sum) {
#if defined(__SSE2__)
  // Sixteen digits at a time: each becomes its value (0 to 15), or is
  // marked bad; the values at even places (the high digits) and at odd
  // places are added up apart.
  const __m128i zero = _mm_setzero_si128();
  const __m128i nine = _mm_set1_epi8(9), five = _mm_set1_epi8(5), ten = _mm_set1_epi8(10);
  const __m128i zero_char = _mm_set1_epi8('0'), a_char = _mm_set1_epi8('a');
  const __m128i lower_case = _mm_set1_epi8(0x20), even_places = _mm_set1_epi16(0x00FF);
  __m128i bad = zero, high_sum = zero, low_sum = zero;
  // `valid` marks the places to look at; with `shifted`, the high digits
  // are at the odd places.
  auto add = [&](__m128i chars, __m128i valid, bool shifted) {
    __m128i digit = _mm_sub_epi8(chars, zero_char);
    __m128i is_digit = _mm_cmpeq_epi8(_mm_max_epu8(digit, nine), nine);
    __m128i letter = _mm_sub_epi8(_mm_or_si128(chars, lower_case), a_char);
    __m128i is_letter = _mm_cmpeq_epi8(_mm_max_epu8(letter, five), five);
    __m128i value =
        _mm_and_si128(valid, _mm_or_si128(_mm_and_si128(is_digit, digit),
                                          _mm_and_si128(is_letter, _mm_add_epi8(letter, ten))));
    bad = _mm_or_si128(bad, _mm_andnot_si128(_mm_or_si128(is_digit, is_letter), valid));
    __m128i even = _mm_and_si128(value, even_places), odd = _mm_srli_epi16(value, 8);
    high_sum = _mm_add_epi64(high_sum, _mm_sad_epu8(shifted ? odd : even, zero));
    low_sum = _mm_add_epi64(low_sum, _mm_sad_epu8(shifted ? even : odd, zero));
  };
  const __m128i all = _mm_set1_epi8(-1);
  const char* p = digits.data();
  size_t size = digits.size(), left = size;
  for (; left >= 16; p += 16, left -= 16)
    add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), all, false);
  if (left > 0 && size >= 16) {
    // The last sixteen digits, of which only the last `left` are new.
    static const char kLastPlaces[32] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                         0,  0,  0,  0,  0,  -1, -1, -1, -1, -1, -1,
                                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + left - 16)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastPlaces + left)), size % 2 != 0);
  } else if (left > 0) {
    char short_digits[16];
    std::memset(short_digits, '0', sizeof short_digits);
    std::memcpy(short_digits, p, left);
    add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(short_digits)), all, false);
  }
  if (_mm_movemask_epi8(bad) != 0) return false;
  auto lanes = [](__m128i sums) {
    return static_cast<unsigned>(_mm_cvtsi128_si32(sums)) +
           static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  };
  sum = static_cast<uint8_t>(16 * lanes(high_sum) + lanes(low_sum));
  return true;
#else
  return SumHexPairsPlain(digits, sum);
#endif
}

RecordFault CheckRecord(std::string_view line) {
  if (line.empty() || line[0] != ':') return RecordFault::kNoColon;
  if (line.size() > kLongestRecordLength) return RecordFault::kTooLong;
  uint8_t sum = 0;
  if (!SumHexPairs(line.substr(1), sum)) return RecordFault::kNotHexDigit;
  size_t digits = line.size() - 1;
  if (digits % 2 != 0 || digits < 2 * kRecordOverhead) return RecordFault::kDigitCount;
  if (PairAt(line, 1) != digits / 2 - kRecordOverhead) return RecordFault::kByteCount;
  if (PairAt(line, 7) > kLastRecordType) return RecordFault::kRecordType;
  if (sum != 0) return RecordFault::kChecksum;
  return RecordFault::kNone;
}

std::string RecordFaultText(std::string_view line, RecordFault fault) {
  switch (fault) {
    case RecordFault::kNone:
      return "a valid record";
    case RecordFault::kNoColon:
      return line.empty() ? "not a record: the line is empty"
                          : "not a record: a record begins with \":\"";
    case RecordFault::kTooLong:
      return "not a record: " + std::to_string(line.size()) +
             " characters or more, longer than any record (" +
             std::to_string(kLongestRecordLength) + ")";
    case RecordFault::kNotHexDigit: {
      size_t column = 1;
      while (column < line.size() && IsHexDigit(line[column])) ++column;
      unsigned char c = static_cast<unsigned char>(line[column]);
      std::string shown = "byte " + std::to_string(c);
      if (c >= 32 && c < 127) shown.assign({'"', line[column], '"'});
      return "not a record: " + shown + " at column " + std::to_string(column + 1) +
             " is not a hex digit";
    }
    case RecordFault::kDigitCount:
      return "not a record: " + std::to_string(line.size() - 1) +
             " hex digits after \":\"; a record has an even number, at least 10";
    case RecordFault::kByteCount:
      return "byte count " + HexByte(PairAt(line, 1)) + " (" + std::to_string(PairAt(line, 1)) +
             ") does not match the " + std::to_string(DataByteCount(line)) +
             " data bytes of the record";
    case RecordFault::kRecordType:
      return "record type " + HexByte(PairAt(line, 7)) + " is not one of 00 to 05";
    case RecordFault::kChecksum: {
      uint8_t stored = PairAt(line, line.size() - 2);
      uint8_t right = static_cast<uint8_t>(stored - RecordSum(line));
      return "checksum " + HexByte(stored) + " does not match the record; it should be " +
             HexByte(right);
    }
  }
  return "";
}

uint8_t RecordType(std::string_view record) {
  return PairAt(record, 7);
}

uint16_t RecordAddress(std::string_view record) {
  return static_cast<uint16_t>(PairAt(record, 3) * 256 + PairAt(record, 5));
}

size_t DataByteCount(std::string_view record) {
  return record.size() < 2 * kRecordOverhead + 1 ? 0 : (record.size() - 1) / 2 - kRecordOverhead;
}

bool IsValidDataRecord(std::string_view line) {
  return CheckRecord(line) == RecordFault::kNone && RecordType(line) == kDataRecordType;
}

}  // namespace vold
