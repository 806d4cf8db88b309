// FindLineEnd and CrLfRunEnd sixteen bytes at a time, where the processor
// has SSE2.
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

namespace {

// Whether the line end at `found` is CR LF, both in [found, end).
bool IsCrLfAt(const char* found, const char* end) {
  return end - found >= 2 && found[0] == '\r' && found[1] == '\n';
}

}  // namespace

const char* CrLfRunEndWide(const char* begin, const char* end) {
  // The first line decides whether there is a run at all (an image with
  // other line ends has none anywhere).
  const char* found = FindLineEndWide(begin, end);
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
  for (found = FindLineEndWide(p, end); IsCrLfAt(found, end); found = FindLineEndWide(p, end))
    p = found + 2;
  return p;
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
