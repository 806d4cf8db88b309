// FindLineEnd sixteen bytes at a time, where the processor has SSE2.
#include "run/line_end.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vold {

#if defined(__SSE2__)
bool CanFindLineEndWide() {
  return true;
}

const char* FindLineEndWide(const char* begin, const char* end) {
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
  return FindLineEndPlain(begin, end);
}
#else
bool CanFindLineEndWide() {
  return false;
}

const char* FindLineEndWide(const char* begin, const char* end) {
  return FindLineEndPlain(begin, end);
}
#endif

}  // namespace vold
