// SumHexPairs sixteen digits at a time, where the processor has SSE2.
#include <cstring>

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
  // Sixteen digits at a time: each becomes its value (0 to 15), or is
  // marked bad; the values at even places (the high digits) and at odd
  // places are added up apart.
  const __m128i zero = _mm_setzero_si128();
  const __m128i nine = _mm_set1_epi8(9), five = _mm_set1_epi8(5);
  const __m128i low_bits = _mm_set1_epi8(0x0F);
  const __m128i zero_char = _mm_set1_epi8('0'), a_char = _mm_set1_epi8('a');
  const __m128i lower_case = _mm_set1_epi8(0x20), even_places = _mm_set1_epi16(0x00FF);
  __m128i bad = zero, high_sum = zero, low_sum = zero;
  // `valid` marks the places to look at; with `shifted`, the high digits
  // are at the odd places.
  auto add = [&](__m128i chars, __m128i valid, bool shifted) {
    // A digit's value is its low four bits, plus 9 for a letter.
    __m128i is_digit = _mm_cmpeq_epi8(_mm_max_epu8(_mm_sub_epi8(chars, zero_char), nine), nine);
    __m128i letter = _mm_sub_epi8(_mm_or_si128(chars, lower_case), a_char);
    __m128i is_letter = _mm_cmpeq_epi8(_mm_max_epu8(letter, five), five);
    __m128i value = _mm_and_si128(
        valid, _mm_add_epi8(_mm_and_si128(chars, low_bits), _mm_and_si128(is_letter, nine)));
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
}
#else
bool CanSumHexPairsWide() {
  return false;
}

bool SumHexPairsWide(std::string_view digits, uint8_t& sum) {
  return SumHexPairsPlain(digits, sum);
}
#endif

}  // namespace vold
