// The bytes that end a line. A line ends at CR (with one LF directly after
// it), at a lone LF, or at a Ctrl-Z, which also ends the file; the scans
// for them are in byte_scan.h.
#ifndef VOLD_KRT_RUN_LINE_END_H_
#define VOLD_KRT_RUN_LINE_END_H_

#include <cstddef>

namespace vold {

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCtrlZ = 26;

inline bool IsLineEnd(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte == kCarriageReturn || byte == kLineFeed || byte == kCtrlZ;
}

// The bytes of the line end at `end`, which must be followed by one more
// byte: 2 for CR LF, 1 for a lone CR or LF, 0 for a Ctrl-Z, which is never
// consumed, or for a byte that ends no line.
inline size_t LineEndLengthAt(const char* end) {
  unsigned char byte = static_cast<unsigned char>(end[0]);
  if (byte == kCarriageReturn) return static_cast<unsigned char>(end[1]) == kLineFeed ? 2 : 1;
  return byte == kLineFeed ? 1 : 0;
}

}  // namespace vold

#endif  // VOLD_KRT_RUN_LINE_END_H_
