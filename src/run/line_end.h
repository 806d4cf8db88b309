// The bytes that end a line, and the scan for the next one.
//
// The scan is where the tool spends much of its time (every line of an
// image is read twice), so where the processor can look at sixteen bytes at
// once FindLineEnd and CrLfRunEnd do so (line_end_wide.cpp); each has its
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

// The end of the longest run of whole lines at `begin` that each end in
// CR LF, with no Ctrl-Z among them: the byte after the run's last LF, or
// `begin` when the first line does not end so in [begin, end).
inline const char* CrLfRunEndPlain(const char* begin, const char* end) {
  const char* run_end = begin;
  for (;;) {
    const char* found = FindLineEndPlain(run_end, end);
    if (end - found < 2 || found[0] != '\r' || found[1] != '\n') return run_end;
    run_end = found + 2;
  }
}

// CrLfRunEndPlain sixteen bytes at a time; only where CanFindLineEndWide.
const char* CrLfRunEndWide(const char* begin, const char* end);

inline const char* CrLfRunEnd(const char* begin, const char* end) {
  static const bool accelerate = CanFindLineEndWide();
  if (accelerate) return CrLfRunEndWide(begin, end);
  return CrLfRunEndPlain(begin, end);
}

}  // namespace vold

#endif  // VOLD_KRT_RUN_LINE_END_H_
