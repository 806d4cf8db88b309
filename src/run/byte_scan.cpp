// The scans of byte_scan.h: the portable forms, built everywhere, and the
// forms that look at sixteen bytes at a time where the processor has SSE2.
// This file holds the one choice between them, and the choice of the AVX2
// form of the record check (byte_scan_avx2.cpp) where the processor has
// AVX2 too.
#include "run/byte_scan.h"

#if defined(__SSE2__)
#include "run/byte_scan_simd.h"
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

#if defined(VOLD_KRT_SCAN_AVX2)
bool avx2::Available() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

namespace sse2 {

size_t SixteenByteRecordRun(const char* begin, const char* end, size_t& line_length,
                            bool two_at_a_time) {
  constexpr size_t kLength = kSixteenByteRecordLength;
  line_length = 0;
  if (end - begin < static_cast<std::ptrdiff_t>(kLength + 2)) return 0;
  // The line end of the first line is the one of every line of the run.
  const char ending = begin[kLength];
  const bool cr_lf = ending == '\r' && begin[kLength + 1] == '\n';
  if (ending != '\r' && ending != '\n') return 0;
  const size_t length = cr_lf ? kLength + 2 : kLength + 1;
  const RecordPatterns patterns = PatternsFor(ending, cr_lf);
  size_t count = 0;
#if defined(VOLD_KRT_SCAN_AVX2)
  if (two_at_a_time && avx2::Available())
    count = avx2::SixteenByteRecordPairs(begin, end, length, patterns);
#else
  (void)two_at_a_time;
#endif
  // The lines the pairs left, and the line of a pair that was not right.
  count += CheckedRecordLines<Sse2Lines>(begin + count * length, end, length, patterns);
  if (count > 0) line_length = length;
  return count;
}

char* CopyGivingCrLf(const char* begin, const char* end, char ending, char* out, bool wide) {
#if defined(VOLD_KRT_SCAN_AVX2)
  if (wide && avx2::Available()) avx2::CopyGivingCrLf(begin, end, ending, out);
#else
  (void)wide;
#endif
  CopyBlocksGivingCrLf<Sse2Lines>(begin, end, ending, out);
  return portable::CopyGivingCrLf(begin, end, ending, out);
}

}  // namespace sse2

size_t SixteenByteRecordRun(const char* begin, const char* end, size_t& line_length) {
  return sse2::SixteenByteRecordRun(begin, end, line_length, true);
}

char* CopyGivingCrLf(const char* begin, const char* end, char ending, char* out) {
  return sse2::CopyGivingCrLf(begin, end, ending, out, true);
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
