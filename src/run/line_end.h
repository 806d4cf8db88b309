// Finding line ends in a block of bytes, sixteen bytes at a time where the
// processor allows it. These scans are what the tool spends its time on
// when it copies an image, so they avoid looking at a byte twice.
#ifndef VOLD_KRT_RUN_LINE_END_H_
#define VOLD_KRT_RUN_LINE_END_H_

#include <cstddef>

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

#if defined(__SSE2__)
namespace internal {
struct LineEndMasks {
  unsigned cr, lf, ctrl_z;
};
inline LineEndMasks MasksAt(const char* p) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  auto mask = [&](unsigned char c) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(c)))));
  };
  return {mask(kCarriageReturn), mask(kLineFeed), mask(kCtrlZ)};
}
}  // namespace internal
#endif

// The first CR, LF or Ctrl-Z in [begin, end), or end.
inline const char* FindLineEnd(const char* begin, const char* end) {
  const char* p = begin;
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    internal::LineEndMasks m = internal::MasksAt(p);
    if (unsigned any = m.cr | m.lf | m.ctrl_z) return p + __builtin_ctz(any);
  }
#endif
  while (p < end && !IsLineEnd(*p)) ++p;
  return p;
}

// The length of the longest start of [data, data + size) that is made of
// whole lines each ending in CR LF, with no other CR, LF or Ctrl-Z: bytes
// that can be copied to a target as they are.
inline size_t CrLfLinesPrefix(const char* data, size_t size) {
  size_t clean = 0;
  size_t i = 0;
#if defined(__SSE2__)
  unsigned carry = 0;  // the previous sixteen bytes ended in CR
  for (; i + 16 <= size; i += 16) {
    internal::LineEndMasks m = internal::MasksAt(data + i);
    if (m.ctrl_z != 0 || m.lf != (((m.cr << 1) | carry) & 0xFFFF)) break;
    carry = m.cr >> 15;
    if (m.lf != 0) clean = i + 32 - static_cast<size_t>(__builtin_clz(m.lf));
  }
  if (carry) return clean;
#endif
  for (; i < size; ++i) {
    unsigned char byte = static_cast<unsigned char>(data[i]);
    if (byte == kCarriageReturn && i + 1 < size && data[i + 1] == '\n') {
      clean = ++i + 1;
    } else if (byte == kCarriageReturn || byte == kLineFeed || byte == kCtrlZ) {
      break;
    }
  }
  return clean;
}

}  // namespace vold

#endif  // VOLD_KRT_RUN_LINE_END_H_
