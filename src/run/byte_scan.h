// The scans over bytes that the tool spends most of its time in (every
// line of an image is read twice, and every digit of it summed once): the
// next line end, a run of CR LF lines, and the sum of hex digit pairs. They
// are the one seam of the speed code: the stages call these functions, one
// a job, and byte_scan.cpp alone chooses how they run.
//
// Where the processor has SSE2 (x86-64), each looks at sixteen bytes at a
// time. Elsewhere (arm64, armhf, s390x) the portable forms below are what
// runs. Both are built where SSE2 is, and must agree byte for byte.
#ifndef VOLD_KRT_RUN_BYTE_SCAN_H_
#define VOLD_KRT_RUN_BYTE_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "run/line_end.h"

namespace vold {

// The first CR, LF or Ctrl-Z in [begin, end), or end.
const char* FindLineEnd(const char* begin, const char* end);

// The end of the longest run of whole lines at `begin` that each end in
// CR LF, with no Ctrl-Z among them: the byte after the run's last LF, or
// `begin` when the first line does not end so in [begin, end).
const char* CrLfRunEnd(const char* begin, const char* end);

// The sum, modulo 256, of the bytes that `digits` write as pairs of hex
// digits (either case; a last digit without a partner counts as followed
// by '0'); false when a character is not a hex digit.
bool SumHexPairs(std::string_view digits, uint8_t& sum);

// The portable forms, one byte at a time.
namespace portable {
const char* FindLineEnd(const char* begin, const char* end);
const char* CrLfRunEnd(const char* begin, const char* end);
bool SumHexPairs(std::string_view digits, uint8_t& sum);
}  // namespace portable

}  // namespace vold

#endif  // VOLD_KRT_RUN_BYTE_SCAN_H_
