// SumHexPairs sixteen digits at a time, where the processor has SSE2, and
// the choice between that and the plain sum.
#include "image/hex_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vold {

#if defined(__SSE2__)
bool CanSumHexPairsWide() {
  return true;
}

bool SumHexPairsWide(std::string_view digits, uint8_t& sum) {
  // Sixteen digits at a time, each block starting at an even place, so that
  // the high digits of the pairs are the even bytes of every block. An odd
  // count (never a record) and a short text go to the plain sum.
  size_t size = digits.size();
  if (size < 16 || size % 2 != 0) return SumHexPairsPlain(digits, sum);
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
#else
bool CanSumHexPairsWide() {
  return false;
}

bool SumHexPairsWide(std::string_view digits, uint8_t& sum) {
  return SumHexPairsPlain(digits, sum);
}
#endif

namespace {

// Settled once, before the first sum, so that a sum only reads it.
const bool accelerate = CanSumHexPairsWide();

}  // namespace

bool SumHexPairs(std::string_view digits, uint8_t& sum) {
  if (accelerate) return SumHexPairsWide(digits, sum);
  return SumHexPairsPlain(digits, sum);
}

}  // namespace vold
