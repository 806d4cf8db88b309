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

// The ways a line ends, beside the end of the file (or a Ctrl-Z).
enum class LineEnding { kNone, kCrLf, kLf, kCr };

// The line end at `end`, which must be followed by one more byte; kNone
// for a Ctrl-Z or a byte that ends no line.
inline LineEnding LineEndingAt(const char* end) {
  unsigned char byte = static_cast<unsigned char>(end[0]);
  if (byte == kCarriageReturn)
    return static_cast<unsigned char>(end[1]) == kLineFeed ? LineEnding::kCrLf : LineEnding::kCr;
  return byte == kLineFeed ? LineEnding::kLf : LineEnding::kNone;
}

// Whole lines, from byte `begin` to byte `end` of a file as its reader
// gives it, that all end in `ending`, with no Ctrl-Z among them: what the
// first reading of an image found out about the lines after the window,
// so that the second reading copies them without looking for their line
// ends (CopyUniformLines in line_copy.h). It holds for the same bytes
// only: the second reading checks that they are (content_digest.h).
struct UniformLines {
  unsigned long long begin = 0, end = 0;
  LineEnding ending = LineEnding::kNone;  // kNone: no line yet
  bool closed = false;                    // no line may be added any more

  bool operator==(const UniformLines&) const = default;
};

// Adds the line at byte `at`, `length` bytes with its line end, that ends
// in `ending`, when it follows the lines on and ends as they do; else no
// line is added from here on.
inline void AddUniformLine(UniformLines& lines, unsigned long long at, unsigned long long length,
                           LineEnding ending) {
  if (lines.closed) return;
  if (ending == LineEnding::kNone || at != lines.end ||
      (lines.ending != LineEnding::kNone && ending != lines.ending)) {
    lines.closed = true;
    return;
  }
  lines.ending = ending;
  lines.end = at + length;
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
