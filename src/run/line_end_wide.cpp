// FindLineEnd and CrLfRunEnd sixteen bytes at a time, where the processor
// has SSE2.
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

const char* CrLfRunEndWide(const char* begin, const char* end) {
  // A block of sixteen bytes continues the run when it holds no Ctrl-Z and
  // its LFs are exactly the bytes after its CRs (a CR in its last byte
  // pairs with an LF at the start of the next block). Where a block does
  // not, or fewer than seventeen bytes are left, the plain scan goes on
  // from the end of the last whole line found.
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLineFeed));
  const __m128i ctrl_z = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  const char* run_end = begin;
  unsigned carry = 0;  // 1 when the byte before the block is a CR
  for (const char* p = begin; end - p >= 17; p += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)));
    unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, ctrl_z)) != 0 ||
        lfs != (((crs << 1) | carry) & 0xFFFF))
      break;
    if (lfs != 0) run_end = p + 32 - __builtin_clz(lfs);
    carry = crs >> 15;
  }
  return CrLfRunEndPlain(run_end, end);
}
#else
bool CanFindLineEndWide() {
  return false;
}

const char* FindLineEndWide(const char* begin, const char* end) {
  return FindLineEndPlain(begin, end);
}

const char* CrLfRunEndWide(const char* begin, const char* end) {
  return CrLfRunEndPlain(begin, end);
}
#endif

}  // namespace vold
