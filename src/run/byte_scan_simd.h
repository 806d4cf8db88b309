// What the SSE2 forms (byte_scan.cpp) and the AVX2 forms
// (byte_scan_avx2.cpp) of SixteenByteRecordRun and CopyGivingCrLf share:
// the record check, written once over a vector of one line's bytes (SSE2)
// or of two lines' bytes, one in each half (AVX2), and the copy, written
// once over forty-eight bytes in three pieces or two; each built in each of
// those files with that file's instructions. Only they include this, on
// x86-64; what it defines beside the declarations has internal linkage, so
// that neither file's build of it can stand in for the other's.
#ifndef VOLD_KRT_RUN_BYTE_SCAN_SIMD_H_
#define VOLD_KRT_RUN_BYTE_SCAN_SIMD_H_

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "run/byte_scan.h"

namespace vold {

// What the lines of one run are compared with, sixteen bytes each. Three
// loads cover a line: bytes 1-16, 17-32 and 29-44, each from an odd place,
// so that the high digit of every pair lies in an even lane of all three.
// Byte 0, the ':', is looked at alone.
struct RecordPatterns {
  // The fixed bytes: the count "10" in lanes 0-1 and the type "00" in lanes
  // 6-7 of the first load; the line end in lane 14 of the third, and in
  // lane 15 the LF of a CR LF, or after a lone CR a byte that must not be
  // an LF. Zero bytes in the other lanes match no digit.
  __m128i first_fixed, third_fixed;
  // The lanes whose match decides, and those that must not match.
  __m128i fixed_lanes, must_differ;
};

namespace avx2 {
// Whether the processor has AVX2.
bool Available();
// How many lines at `begin`, two at a time, `length` bytes apart, are
// records of sixteen data bytes with a right checksum and the line end
// the patterns give; an even number.
size_t SixteenByteRecordPairs(const char* begin, const char* end, size_t length,
                              const RecordPatterns& patterns);
// CopyGivingCrLf of the bytes from `begin` while forty-eight are left;
// moves `begin` and `out` past what it copied and wrote.
void CopyGivingCrLf(const char*& begin, const char* end, char ending, char*& out);
}  // namespace avx2

namespace {

// The patterns for lines that end in `ending`, followed by an LF for CR LF.
inline RecordPatterns PatternsFor(char ending, bool cr_lf) {
  const char after = ending == '\n' ? 0 : -1;
  const char lone_cr = ending == '\r' && !cr_lf ? -1 : 0;
  return {_mm_setr_epi8('1', '0', 0, 0, 0, 0, '0', '0', 0, 0, 0, 0, 0, 0, 0, 0),
          _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ending, '\n'),
          _mm_setr_epi8(-1, -1, 0, 0, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0, -1, after),
          _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, lone_cr)};
}

// How many lines at `begin`, `length` bytes apart, are such records, taken
// Vector::kLines at a time: a multiple of it. `Vector` holds the
// operations on one vector, all of them byte by byte within each sixteen.
template <typename Vector>
size_t CheckedRecordLines(const char* begin, const char* end, size_t length,
                          const RecordPatterns& patterns) {
  using V = typename Vector::Type;
  constexpr size_t kLines = Vector::kLines;
  const V first_fixed = Vector::Each(patterns.first_fixed);
  const V third_fixed = Vector::Each(patterns.third_fixed);
  const V fixed_lanes = Vector::Each(patterns.fixed_lanes);
  const V must_differ = Vector::Each(patterns.must_differ);
  // The third load's digits: lanes 4-13 (bytes 33-42).
  const V third_digits =
      Vector::Each(_mm_setr_epi8(0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0));
  const V first_byte = Vector::Each(_mm_setr_epi8(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  const V nine = Vector::All(9), five = Vector::All(5), ten = Vector::All(10);
  const V lower_case = Vector::All(0x20), zero_char = Vector::All('0'), a_char = Vector::All('a');
  const V low_byte = Vector::Each(_mm_set1_epi16(0x00FF));
  // A digit's value, and in `bad` 0 for a hex digit of either case and
  // more for any other byte.
  auto value = [&](V chars, V& bad) {
    V from_zero = Vector::Sub(chars, zero_char);
    V from_a = Vector::Sub(Vector::Or(chars, lower_case), a_char);
    bad = Vector::Min(Vector::SubSaturated(from_zero, nine), Vector::SubSaturated(from_a, five));
    return Vector::Min(from_zero, Vector::Add(from_a, ten));
  };
  const size_t span = (kLines - 1) * length + kSixteenByteRecordLength + 2;
  size_t count = 0;
  for (const char* line = begin; static_cast<size_t>(end - line) >= span;
       line += kLines * length, count += kLines) {
    bool colons = true;
    for (size_t k = 0; k < kLines; ++k) colons = colons && line[k * length] == ':';
    if (!colons) break;
    V first = Vector::Load(line + 1, length), second = Vector::Load(line + 17, length);
    V third = Vector::Load(line + 29, length);
    V first_bad, second_bad, third_bad;
    V values = Vector::Add(Vector::Add(value(first, first_bad), value(second, second_bad)),
                           Vector::And(value(third, third_bad), third_digits));
    // Each 16-bit lane holds a sum of high digits in its low byte and of
    // low digits in its high byte: 16 x high + low is its pairs' sum,
    // modulo 256, and the line's sum is the low byte of all eight.
    V pairs = Vector::Add16(Vector::HighTimesSixteen(Vector::And(values, low_byte)),
                            Vector::LowOfPairs(values));
    V sums = Vector::SumBytesOfHalves(Vector::And(pairs, low_byte));
    V sum = Vector::And(Vector::AddHalves(sums), first_byte);
    // Any byte not 0 in `wrong` says a line is not such a record.
    V fixed = Vector::Or(Vector::Equal(first, first_fixed), Vector::Equal(third, third_fixed));
    V wrong = Vector::Or(
        Vector::Or(Vector::Or(first_bad, second_bad), Vector::And(third_bad, third_digits)),
        Vector::Or(Vector::AndNot(Vector::Xor(fixed, must_differ), fixed_lanes), sum));
    if (!Vector::AllZero(wrong)) break;
  }
  return count;
}

// CopyGivingCrLf while forty-eight bytes are left, a line of a
// sixteen-byte record and more, copied at a time; where one is the line
// end, the copy ends there with CR LF, and the next forty-eight start after
// it. Moves `begin` and `out` past what it copied and wrote. `Vector`
// copies forty-eight bytes and tells where `ending` lies in them.
template <typename Vector>
void CopyBlocksGivingCrLf(const char*& begin_moved, const char* end, char ending,
                          char*& out_moved) {
  const typename Vector::Type line_end = Vector::All(ending);
  // Kept here, where no byte written can change them.
  const char* begin = begin_moved;
  char* out = out_moved;
  while (end - begin >= 48) {
    uint64_t mask = Vector::CopyFortyEight(begin, out, line_end);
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
  begin_moved = begin;
  out_moved = out;
}

#if defined(__SSE2__)
// One line at a time in SSE2's sixteen bytes.
struct Sse2Lines {
  using Type = __m128i;
  static constexpr size_t kLines = 1;
  static Type Load(const char* at, size_t) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  static Type Each(__m128i pattern) { return pattern; }
  static Type All(char byte) { return _mm_set1_epi8(byte); }
  static Type Add(Type a, Type b) { return _mm_add_epi8(a, b); }
  static Type Sub(Type a, Type b) { return _mm_sub_epi8(a, b); }
  static Type SubSaturated(Type a, Type b) { return _mm_subs_epu8(a, b); }
  static Type Min(Type a, Type b) { return _mm_min_epu8(a, b); }
  static Type And(Type a, Type b) { return _mm_and_si128(a, b); }
  static Type AndNot(Type a, Type b) { return _mm_andnot_si128(a, b); }
  static Type Or(Type a, Type b) { return _mm_or_si128(a, b); }
  static Type Xor(Type a, Type b) { return _mm_xor_si128(a, b); }
  static Type Equal(Type a, Type b) { return _mm_cmpeq_epi8(a, b); }
  static Type Add16(Type a, Type b) { return _mm_add_epi16(a, b); }
  static Type HighTimesSixteen(Type a) { return _mm_slli_epi16(a, 4); }
  static Type LowOfPairs(Type a) { return _mm_srli_epi16(a, 8); }
  static Type SumBytesOfHalves(Type a) { return _mm_sad_epu8(a, _mm_setzero_si128()); }
  static Type AddHalves(Type a) { return _mm_add_epi64(a, _mm_srli_si128(a, 8)); }
  static bool AllZero(Type a) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())) == 0xFFFF;
  }
  static uint64_t CopyFortyEight(const char* from, char* to, Type byte) {
    uint64_t mask = 0;
    for (int piece = 0; piece < 3; ++piece) {
      Type bytes = Load(from + 16 * piece, 0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * piece), bytes);
      mask |= static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, byte))) << 16 * piece;
    }
    return mask;
  }
};
#endif

#if defined(__AVX2__)
// Two lines at a time, one in each half of AVX2's thirty-two bytes.
struct Avx2Lines {
  using Type = __m256i;
  static constexpr size_t kLines = 2;
  static Type Load(const char* at, size_t length) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + length)), 1);
  }
  static Type Each(__m128i pattern) { return _mm256_broadcastsi128_si256(pattern); }
  static Type All(char byte) { return _mm256_set1_epi8(byte); }
  static Type Add(Type a, Type b) { return _mm256_add_epi8(a, b); }
  static Type Sub(Type a, Type b) { return _mm256_sub_epi8(a, b); }
  static Type SubSaturated(Type a, Type b) { return _mm256_subs_epu8(a, b); }
  static Type Min(Type a, Type b) { return _mm256_min_epu8(a, b); }
  static Type And(Type a, Type b) { return _mm256_and_si256(a, b); }
  static Type AndNot(Type a, Type b) { return _mm256_andnot_si256(a, b); }
  static Type Or(Type a, Type b) { return _mm256_or_si256(a, b); }
  static Type Xor(Type a, Type b) { return _mm256_xor_si256(a, b); }
  static Type Equal(Type a, Type b) { return _mm256_cmpeq_epi8(a, b); }
  static Type Add16(Type a, Type b) { return _mm256_add_epi16(a, b); }
  static Type HighTimesSixteen(Type a) { return _mm256_slli_epi16(a, 4); }
  static Type LowOfPairs(Type a) { return _mm256_srli_epi16(a, 8); }
  static Type SumBytesOfHalves(Type a) { return _mm256_sad_epu8(a, _mm256_setzero_si256()); }
  static Type AddHalves(Type a) { return _mm256_add_epi64(a, _mm256_srli_si256(a, 8)); }
  static bool AllZero(Type a) {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(a, _mm256_setzero_si256())) == -1;
  }
  static uint64_t CopyFortyEight(const char* from, char* to, Type byte) {
    Type first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 32), last);
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(first, byte))) |
           static_cast<uint64_t>(static_cast<uint32_t>(
               _mm_movemask_epi8(_mm_cmpeq_epi8(last, _mm256_castsi256_si128(byte)))))
               << 32;
  }
};
#endif

}  // namespace
}  // namespace vold

#endif  // VOLD_KRT_RUN_BYTE_SCAN_SIMD_H_
