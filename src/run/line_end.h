// Finding the end of a line in a block of bytes, eight bytes at a time.
#ifndef VOLD_KRT_RUN_LINE_END_H_
#define VOLD_KRT_RUN_LINE_END_H_

#include <cstdint>
#include <cstring>

namespace vold {

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCtrlZ = 26;

inline bool IsLineEnd(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte == kCarriageReturn || byte == kLineFeed || byte == kCtrlZ;
}

// The first CR, LF or Ctrl-Z in [begin, end), or end. Text lines hold
// almost no bytes below 27, so a word without one is skipped whole.
inline const char* FindLineEnd(const char* begin, const char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  const char* p = begin;
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (((word - kOnes * (kCtrlZ + 1)) & ~word & kHighBits) != 0) {
      for (int i = 0; i < 8; ++i)
        if (IsLineEnd(p[i])) return p + i;
    }
    p += 8;
  }
  while (p < end && !IsLineEnd(*p)) ++p;
  return p;
}

}  // namespace vold

#endif  // VOLD_KRT_RUN_LINE_END_H_
