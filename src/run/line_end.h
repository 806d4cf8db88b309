// The bytes that end a line. A line ends at CR (with one LF directly after
// it), at a lone LF, or at a Ctrl-Z, which also ends the file; the scans
// for them are in byte_scan.h.
#ifndef VOLD_KRT_RUN_LINE_END_H_
#define VOLD_KRT_RUN_LINE_END_H_

namespace vold {

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCtrlZ = 26;

inline bool IsLineEnd(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte == kCarriageReturn || byte == kLineFeed || byte == kCtrlZ;
}

}  // namespace vold

#endif  // VOLD_KRT_RUN_LINE_END_H_
