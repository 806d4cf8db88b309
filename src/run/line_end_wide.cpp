// FindLineEnd sixteen bytes at a time and CrLfRunEnd 32 at a time, where
// the processor has SSE2.
#include <cstdint>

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
  // A block of 32 bytes continues the run when it holds no Ctrl-Z and its
  // LFs are exactly the bytes after its CRs (a CR in its last byte pairs
  // with an LF at the start of the next block). Where a block does not, or
  // fewer than 33 bytes are left, the plain scan goes on from the end of the
  // last whole line found.
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLineFeed));
  const __m128i ctrl_z = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  auto mask = [](__m128i low, __m128i high) {
    return static_cast<uint32_t>(_mm_movemask_epi8(low)) |
           static_cast<uint32_t>(_mm_movemask_epi8(high)) << 16;
  };
  const char* run_end = begin;
  uint32_t carry = 0;  // 1 when the byte before the block is a CR
  for (const char* p = begin; end - p >= 33; p += 32) {
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    uint32_t crs = mask(_mm_cmpeq_epi8(low, cr), _mm_cmpeq_epi8(high, cr));
    uint32_t lfs = mask(_mm_cmpeq_epi8(low, lf), _mm_cmpeq_epi8(high, lf));
    __m128i ctrl_zs = _mm_or_si128(_mm_cmpeq_epi8(low, ctrl_z), _mm_cmpeq_epi8(high, ctrl_z));
    if (_mm_movemask_epi8(ctrl_zs) != 0 || lfs != ((crs << 1) | carry)) break;
    if (lfs != 0) run_end = p + 32 - __builtin_clz(lfs);
    carry = crs >> 31;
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
