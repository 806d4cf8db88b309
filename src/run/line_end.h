// The bytes that end a line, and the scan for the next one. The scan is
// what the tool spends most of its time on (every line of an image is read
// twice), so where the processor has SSE2 it looks at sixteen bytes at a
// time; FindLineEndPlain is the plain scan it must agree with.
#ifndef VOLD_KRT_RUN_LINE_END_H_
#define VOLD_KRT_RUN_LINE_END_H_

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vold {

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCtrlZ = 26;

inline bool IsLineEnd(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte == kCarriageReturn || byte == kLineFeed || byte == kCtrlZ;
}

// The first CR, LF or Ctrl-Z in [begin, end), or end.
inline const char* FindLineEndPlain(const char* begin, const char* end) {
  const char* p = begin;
  while (p < end && !IsLineEnd(*p)) ++p;
  return p;
}

// FindLineEndPlain, sixteen bytes at a time where it can.
inline const char* FindLineEnd(const char* begin, const char* end) {
#if defined(__SSE2__)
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
#endif
  return FindLineEndPlain(begin, end);
}

}  // namespace vold

#endif  // VOLD_KRT_RUN_LINE_END_H_
