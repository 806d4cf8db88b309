// The scans of byte_scan.h: the portable forms, built everywhere, and the
// forms that look at sixteen bytes at a time where the processor has SSE2.
// This file holds the one choice between them.
#include "run/byte_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vold {
namespace portable {

const char* FindLineEnd(const char* begin, const char* end) {
  const char* p = begin;
  while (p < end && !IsLineEnd(*p)) ++p;
  return p;
}

const char* CrLfRunEnd(const char* begin, const char* end) {
  const char* run_end = begin;
  for (;;) {
    const char* found = FindLineEnd(run_end, end);
    if (end - found < 2 || found[0] != '\r' || found[1] != '\n') return run_end;
    run_end = found + 2;
  }
}

bool SumHexPairs(std::string_view digits, uint8_t& sum) {
  unsigned total = 0;
  for (size_t k = 0; k < digits.size(); ++k) {
    char c = digits[k];
    unsigned value;
    if (c >= '0' && c <= '9') {
      value = static_cast<unsigned>(c - '0');
    } else if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) {
      value = static_cast<unsigned>((c | 0x20) - 'a' + 10);
    } else {
      return false;
    }
    total += value * (k % 2 == 0 ? 16u : 1u);
  }
  sum = static_cast<uint8_t>(total);
  return true;
}

namespace {

// The length of the line at `line`, line end included, when it is a whole
// record of sixteen data bytes with a right checksum and a line end; 0
// otherwise.
size_t SixteenByteRecordLine(const char* line, const char* end) {
  constexpr size_t kLength = kSixteenByteRecordLength;
  if (end - line < static_cast<std::ptrdiff_t>(kLength + 2) || line[0] != ':' || line[1] != '1' ||
      line[2] != '0' || line[7] != '0' || line[8] != '0')
    return 0;
  uint8_t sum = 0;
  if (!SumHexPairs(std::string_view(line + 1, kLength - 1), sum) || sum != 0) return 0;
  size_t end_length = LineEndLengthAt(line + kLength);
  return end_length == 0 ? 0 : kLength + end_length;
}

}  // namespace

size_t SixteenByteRecordRun(const char* begin, const char* end, size_t& line_length) {
  line_length = SixteenByteRecordLine(begin, end);
  if (line_length == 0) return 0;
  const char ending = begin[kSixteenByteRecordLength];
  size_t count = 1;
  for (const char* line = begin + line_length;
       SixteenByteRecordLine(line, end) == line_length && line[kSixteenByteRecordLength] == ending;
       line += line_length)
    ++count;
  return count;
}

char* CopyGivingCrLf(const char* begin, const char* end, char ending, char* out) {
  for (const char* p = begin; p < end; ++p) {
    if (*p == ending) {
      *out++ = '\r';
      *out++ = '\n';
    } else {
      *out++ = *p;
    }
  }
  return out;
}

}  // namespace portable

#if defined(__SSE2__)
const char* FindLineEnd(const char* begin, const char* end) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLineFeed));
  const __m128i ctrl_z = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  for (; end - begin >= 16; begin += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
    __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                                _mm_cmpeq_epi8(bytes, ctrl_z));
    if (int mask = _mm_movemask_epi8(ends))
      return begin + __builtin_ctz(static_cast<unsigned>(mask));
  }
  return portable::FindLineEnd(begin, end);
}

namespace {

// Whether the line end at `found` is CR LF, both in [found, end).
bool IsCrLfAt(const char* found, const char* end) {
  return end - found >= 2 && found[0] == '\r' && found[1] == '\n';
}

}  // namespace

const char* CrLfRunEnd(const char* begin, const char* end) {
  // The first line decides whether there is a run at all (an image with
  // other line ends has none anywhere).
  const char* found = FindLineEnd(begin, end);
  if (!IsCrLfAt(found, end)) return begin;
  // Then the run goes on while each byte is an LF exactly where the byte
  // before it is a CR, and no byte is a Ctrl-Z; sixteen bytes are compared
  // at a time with the sixteen before them shifted by one.
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLineFeed));
  const __m128i ctrl_z = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  const char* first_end = found + 2;
  const char* p = first_end;
  for (; end - p >= 16; p += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
    __m128i odd = _mm_or_si128(_mm_xor_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(before, cr)),
                               _mm_cmpeq_epi8(bytes, ctrl_z));
    if (_mm_movemask_epi8(odd) != 0) break;
  }
  // Every byte before `p` fits the run, which ends after the last LF; from
  // there the lines are taken one at a time.
  while (p > first_end && p[-1] != '\n') --p;
  for (found = FindLineEnd(p, end); IsCrLfAt(found, end); found = FindLineEnd(p, end))
    p = found + 2;
  return p;
}
bool SumHexPairs(std::string_view digits, uint8_t& sum) {
  // Sixteen digits at a time, each block starting at an even place, so that
  // the high digits of the pairs are the even bytes of every block. An odd
  // count (never a record) and a short text go to the plain sum.
  size_t size = digits.size();
  if (size < 16 || size % 2 != 0) return portable::SumHexPairs(digits, sum);
  const __m128i nine = _mm_set1_epi8(9), five = _mm_set1_epi8(5);
  const __m128i low_bits = _mm_set1_epi8(0x0F), lower_case = _mm_set1_epi8(0x20);
  const __m128i zero_char = _mm_set1_epi8('0'), a_char = _mm_set1_epi8('a');
  __m128i bad = _mm_setzero_si128();
  // Each byte adds up the values of its place, modulo 256, which is all the
  // sum needs.
  __m128i values = _mm_setzero_si128();
  // `valid` marks the bytes to count.
  auto add = [&](__m128i chars, __m128i valid) {
    // A digit's value is its low four bits, plus 9 for a letter.
    __m128i from_zero = _mm_sub_epi8(chars, zero_char);
    __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(from_zero, nine), from_zero);
    __m128i from_a = _mm_sub_epi8(_mm_or_si128(chars, lower_case), a_char);
    __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(from_a, five), from_a);
    bad = _mm_or_si128(bad, _mm_andnot_si128(_mm_or_si128(is_digit, is_letter), valid));
    __m128i value = _mm_add_epi8(_mm_and_si128(chars, low_bits), _mm_and_si128(is_letter, nine));
    values = _mm_add_epi8(values, _mm_and_si128(value, valid));
  };
  const __m128i all = _mm_set1_epi8(-1);
  const char* p = digits.data();
  size_t left = size;
  for (; left >= 16; p += 16, left -= 16)
    add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), all);
  if (left > 0) {
    // The last sixteen digits, of which only the last `left` are new; they
    // start at an even place, as `left` is even. Signed, as -1 is no char
    // where char is unsigned.
    static const signed char kLastPlaces[32] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                                0,  0,  0,  0,  0,  -1, -1, -1, -1, -1, -1,
                                                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + left - 16)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastPlaces + left)));
  }
  if (_mm_movemask_epi8(bad) != 0) return false;
  const __m128i zero = _mm_setzero_si128();
  __m128i high = _mm_sad_epu8(_mm_and_si128(values, _mm_set1_epi16(0x00FF)), zero);
  __m128i low = _mm_sad_epu8(_mm_srli_epi16(values, 8), zero);
  __m128i both = _mm_add_epi64(_mm_slli_epi64(high, 4), low);
  sum = static_cast<uint8_t>(_mm_cvtsi128_si32(both) + _mm_cvtsi128_si32(_mm_srli_si128(both, 8)));
  return true;
}

size_t SixteenByteRecordRun(const char* begin, const char* end, size_t& line_length) {
  constexpr size_t kLength = kSixteenByteRecordLength;
  line_length = 0;
  if (end - begin < static_cast<std::ptrdiff_t>(kLength + 2)) return 0;
  // The line end of the first line is the one of every line of the run.
  const char ending = begin[kLength];
  const bool cr_lf = ending == '\r' && begin[kLength + 1] == '\n';
  if (ending != '\r' && ending != '\n') return 0;
  const size_t length = cr_lf ? kLength + 2 : kLength + 1;
  // Three loads cover a line: bytes 1-16, 17-32 and 29-44, each from an
  // odd place, so that the high digit of every pair lies in an even lane
  // of all three. Byte 0, the ':', is looked at alone.
  // The fixed bytes: the count "10" in lanes 0-1 and the type "00" in
  // lanes 6-7 of the first load; the line end in lane 14 of the third, and
  // in lane 15 the LF of a CR LF, or after a lone CR a byte that must not
  // be an LF. Zero bytes in the other lanes match no digit.
  const __m128i first_fixed = _mm_setr_epi8('1', '0', 0, 0, 0, 0, '0', '0', 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i third_fixed = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ending, '\n');
  // The lanes whose match decides, and those that must not match.
  const char after = ending == '\n' ? 0 : -1;
  const __m128i fixed_lanes =
      _mm_setr_epi8(-1, -1, 0, 0, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0, -1, after);
  const __m128i must_differ =
      _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ending == '\r' && !cr_lf ? -1 : 0);
  // The third load's digits: lanes 4-13 (bytes 33-42).
  const __m128i third_digits =
      _mm_setr_epi8(0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0);
  const __m128i nine = _mm_set1_epi8(9), five = _mm_set1_epi8(5), ten = _mm_set1_epi8(10);
  const __m128i lower_case = _mm_set1_epi8(0x20);
  const __m128i zero_char = _mm_set1_epi8('0'), a_char = _mm_set1_epi8('a');
  const __m128i low_byte = _mm_set1_epi16(0x00FF), zero = _mm_setzero_si128();
  const __m128i first_byte = _mm_setr_epi8(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  // A digit's value, and in `bad` 0 for a hex digit of either case and
  // more for any other byte.
  auto value = [&](__m128i chars, __m128i& bad) {
    __m128i from_zero = _mm_sub_epi8(chars, zero_char);
    __m128i from_a = _mm_sub_epi8(_mm_or_si128(chars, lower_case), a_char);
    bad = _mm_min_epu8(_mm_subs_epu8(from_zero, nine), _mm_subs_epu8(from_a, five));
    return _mm_min_epu8(from_zero, _mm_add_epi8(from_a, ten));
  };
  size_t count = 0;
  for (const char* line = begin; end - line >= static_cast<std::ptrdiff_t>(kLength + 2);
       line += length, ++count) {
    if (line[0] != ':') break;
    __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 1));
    __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 17));
    __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 29));
    __m128i first_bad, second_bad, third_bad;
    __m128i values = _mm_add_epi8(_mm_add_epi8(value(first, first_bad), value(second, second_bad)),
                                  _mm_and_si128(value(third, third_bad), third_digits));
    // Each 16-bit lane holds a sum of high digits in its low byte and of
    // low digits in its high byte: 16 x high + low is its pairs' sum,
    // modulo 256, and the line's sum is the low byte of all eight.
    __m128i pairs = _mm_add_epi16(_mm_slli_epi16(_mm_and_si128(values, low_byte), 4),
                                  _mm_srli_epi16(values, 8));
    __m128i sums = _mm_sad_epu8(_mm_and_si128(pairs, low_byte), zero);
    __m128i sum = _mm_and_si128(_mm_add_epi64(sums, _mm_srli_si128(sums, 8)), first_byte);
    // Any byte not 0 in `wrong` says the line is not such a record.
    __m128i fixed =
        _mm_or_si128(_mm_cmpeq_epi8(first, first_fixed), _mm_cmpeq_epi8(third, third_fixed));
    __m128i wrong = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(first_bad, second_bad), _mm_and_si128(third_bad, third_digits)),
        _mm_or_si128(_mm_andnot_si128(_mm_xor_si128(fixed, must_differ), fixed_lanes), sum));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(wrong, zero)) != 0xFFFF) break;
  }
  if (count > 0) line_length = length;
  return count;
}

char* CopyGivingCrLf(const char* begin, const char* end, char ending, char* out) {
  // Forty-eight bytes are copied at a time, a line of a sixteen-byte
  // record and more; where one is the line end, the copy ends there with
  // CR LF, and the next forty-eight start after it.
  const __m128i line_end = _mm_set1_epi8(ending);
  auto ends_in = [&](__m128i bytes) {
    return static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_end)));
  };
  while (end - begin >= 48) {
    __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
    __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + 16));
    __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + 32));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), third);
    uint64_t mask = ends_in(first) | ends_in(second) << 16 | ends_in(third) << 32;
    if (mask == 0) {
      begin += 48;
      out += 48;
      continue;
    }
    unsigned at = static_cast<unsigned>(__builtin_ctzll(mask));
    out[at] = '\r';
    out[at + 1] = '\n';
    begin += at + 1;
    out += at + 2;
  }
  return portable::CopyGivingCrLf(begin, end, ending, out);
}
#else
const char* FindLineEnd(const char* begin, const char* end) {
  return portable::FindLineEnd(begin, end);
}

const char* CrLfRunEnd(const char* begin, const char* end) {
  return portable::CrLfRunEnd(begin, end);
}

bool SumHexPairs(std::string_view digits, uint8_t& sum) {
  return portable::SumHexPairs(digits, sum);
}

size_t SixteenByteRecordRun(const char* begin, const char* end, size_t& line_length) {
  return portable::SixteenByteRecordRun(begin, end, line_length);
}

char* CopyGivingCrLf(const char* begin, const char* end, char ending, char* out) {
  return portable::CopyGivingCrLf(begin, end, ending, out);
}
#endif

}  // namespace vold
