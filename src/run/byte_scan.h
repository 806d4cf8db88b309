// The scans over bytes that the tool spends most of its time in (every
// line of an image is read twice, and every digit of it summed once): the
// next line end, a run of CR LF lines, the sum of hex digit pairs, and the
// check of a whole record of the shape nearly every line of an image has. They
// are the one seam of the speed code: the stages call these functions, one
// a job, and byte_scan.cpp alone chooses how they run.
//
// Where the processor has SSE2 (x86-64), each looks at sixteen bytes at a
// time, and the record check two lines at a time where it has AVX2 too.
// Elsewhere (arm64, armhf, s390x, the browser) the portable forms below are
// what runs. All are built where SSE2 is, and must agree byte for byte.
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

// A data record of sixteen bytes: ':', the count "10", four address
// digits, the type "00", 32 data digits and the checksum. Nearly every line
// of an image is one.
constexpr size_t kSixteenByteRecordLength = 43;

// How many lines at `begin` are each such a record with a right checksum
// (digits of either case), all followed by the line end of the first,
// which is CR LF, LF or a CR without LF, with the byte after the first
// byte of each line end before `end` (which tells a lone CR from CR LF);
// 0 when the first line is none. `line_length` is
// then the length of each line, line end included: 45 or 44.
size_t SixteenByteRecordRun(const char* begin, const char* end, size_t& line_length);

// Copies [begin, end) to `out`, writing CR LF for each byte that is
// `ending` (CR or LF); gives the end of what it wrote. `out` must have room
// for twice the bytes, and kCopySlack more.
constexpr size_t kCopySlack = 48;
char* CopyGivingCrLf(const char* begin, const char* end, char ending, char* out);

#if defined(__SSE2__)
// The SSE2 form of SixteenByteRecordRun, which with `two_at_a_time` checks
// two lines at a time with AVX2 first where the processor has AVX2.
namespace sse2 {
size_t SixteenByteRecordRun(const char* begin, const char* end, size_t& line_length,
                            bool two_at_a_time);
// The SSE2 form of CopyGivingCrLf, which with `wide` copies with AVX2
// first where the processor has AVX2.
char* CopyGivingCrLf(const char* begin, const char* end, char ending, char* out, bool wide);
}  // namespace sse2
#endif

// The portable forms, one byte at a time.
namespace portable {
const char* FindLineEnd(const char* begin, const char* end);
const char* CrLfRunEnd(const char* begin, const char* end);
bool SumHexPairs(std::string_view digits, uint8_t& sum);
size_t SixteenByteRecordRun(const char* begin, const char* end, size_t& line_length);
char* CopyGivingCrLf(const char* begin, const char* end, char ending, char* out);
}  // namespace portable

}  // namespace vold

#endif  // VOLD_KRT_RUN_BYTE_SCAN_H_
