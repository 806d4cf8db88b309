// The bytes that end a line, and the scan for the next one.
//
// The scan is where the tool spends much of its time (every line of an
// image is read twice), so where the processor can look at sixteen bytes at
// once FindLineEnd does so (line_end_wide.cpp); FindLineEndPlain is the
// plain scan beside it, which it must agree with byte for byte.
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

// The first CR, LF or Ctrl-Z in [begin, end), or end.
inline const char* FindLineEndPlain(const char* begin, const char* end) {
  const char* p = begin;
  while (p < end && !IsLineEnd(*p)) ++p;
  return p;
}

// Whether this build has FindLineEndWide (SSE2).
bool CanFindLineEndWide();
// FindLineEndPlain sixteen bytes at a time; only where CanFindLineEndWide.
const char* FindLineEndWide(const char* begin, const char* end);

inline const char* FindLineEnd(const char* begin, const char* end) {
  static const bool accelerate = CanFindLineEndWide();
  if (accelerate) return FindLineEndWide(begin, end);
  return FindLineEndPlain(begin, end);
}

}  // namespace vold

#endif  // VOLD_KRT_RUN_LINE_END_H_
