// Finding line ends in a block of bytes, sixteen bytes at a time where the
// processor allows it. These scans are what the tool spends its time on
// when it copies an image, so they avoid looking at a byte twice.
#ifndef VOLD_KRT_RUN_LINE_END_H_
#define VOLD_KRT_RUN_LINE_END_H_

#include <cstddef>
#include <cstring>
#include <string_view>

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
inline const char* FindLineEnd(const char* begin, const char* end) {
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i cr_byte = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i lf_byte = _mm_set1_epi8(static_cast<char>(kLineFeed));
  const __m128i ctrl_z_byte = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  for (; end - p >= 16; p += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i any =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr_byte), _mm_cmpeq_epi8(bytes, lf_byte)),
                     _mm_cmpeq_epi8(bytes, ctrl_z_byte));
    if (int mask = _mm_movemask_epi8(any)) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  while (p < end && !IsLineEnd(*p)) ++p;
  return p;
}

// The length of the longest start of [data, data + size) that is made of
// whole lines each ending in CR LF, with no other CR, LF or Ctrl-Z: bytes
// that can be copied to a target as they are.
inline size_t CrLfLinesPrefix(const char* data, size_t size) {
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes are clean when they hold no Ctrl-Z and their LF bytes are
  // exactly the bytes after their CR bytes (the CR may end the sixteen
  // before).
  const __m128i cr_byte = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i lf_byte = _mm_set1_epi8(static_cast<char>(kLineFeed));
  const __m128i ctrl_z_byte = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  __m128i previous_cr = _mm_setzero_si128();
  // The bytes of sixteen that break the rule, given the CR bytes of the
  // sixteen before.
  auto bad_bytes = [&](const char* p, __m128i& cr, __m128i cr_before) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    cr = _mm_cmpeq_epi8(bytes, cr_byte);
    __m128i after_cr = _mm_or_si128(_mm_slli_si128(cr, 1), _mm_srli_si128(cr_before, 15));
    return _mm_or_si128(_mm_xor_si128(_mm_cmpeq_epi8(bytes, lf_byte), after_cr),
                        _mm_cmpeq_epi8(bytes, ctrl_z_byte));
  };
  // Sixty-four bytes at a time while all is clean, then sixteen.
  for (; i + 64 <= size; i += 64) {
    __m128i cr0, cr1, cr2, cr3;
    __m128i bad = bad_bytes(data + i, cr0, previous_cr);
    bad = _mm_or_si128(bad, bad_bytes(data + i + 16, cr1, cr0));
    bad = _mm_or_si128(bad, bad_bytes(data + i + 32, cr2, cr1));
    bad = _mm_or_si128(bad, bad_bytes(data + i + 48, cr3, cr2));
    if (_mm_movemask_epi8(bad) != 0) break;
    previous_cr = cr3;
  }
  for (; i + 16 <= size; i += 16) {
    __m128i cr;
    if (_mm_movemask_epi8(bad_bytes(data + i, cr, previous_cr)) != 0) break;
    previous_cr = cr;
  }
  // Bytes [0, i) are clean: they end after their last LF, or in a CR whose
  // LF must come next.
  size_t clean = i;
  while (clean > 0 && data[clean - 1] != '\n') --clean;
  if (i > 0 && data[i - 1] == '\r') {
    if (i == size || data[i] != '\n') return clean;
    clean = ++i;
  }
#else
  size_t clean = 0;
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

// The offset of the first byte after an LF in [data, data + size) at which
// `prefix` (not empty) starts and lies whole, or size when there is none.
// In a run of whole lines that is where the first line after the first one
// that starts with `prefix` begins.
inline size_t FindLineStartingWith(const char* data, size_t size, std::string_view prefix) {
  const size_t length = prefix.size();
  auto starts_here = [&](size_t j) {  // the LF at j is followed by prefix
    return data[j] == '\n' && j + 1 + length <= size &&
           std::memcmp(data + j + 1, prefix.data(), length) == 0;
  };
  size_t j = 0;
#if defined(__SSE2__)
  // Only an LF that has the prefix's last byte where it belongs is looked at
  // closely.
  const __m128i lf_byte = _mm_set1_epi8(static_cast<char>(kLineFeed));
  const __m128i last_byte = _mm_set1_epi8(prefix.back());
  for (; j + length + 16 <= size; j += 16) {
    __m128i lf =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + j)), lf_byte);
    __m128i last = _mm_cmpeq_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + j + length)), last_byte);
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(lf, last)));
         mask != 0; mask &= mask - 1) {
      size_t at = j + static_cast<size_t>(__builtin_ctz(mask));
      if (starts_here(at)) return at + 1;
    }
  }
#endif
  for (; j < size; ++j)
    if (starts_here(j)) return j + 1;
  return size;
}

}  // namespace vold

#endif  // VOLD_KRT_RUN_LINE_END_H_
