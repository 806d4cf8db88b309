// The AVX2 forms of the check of sixteen-byte records, two lines at a
// time, and of the copy that gives lines their CR LF (byte_scan_simd.h).
// This file alone is built with AVX2's instructions, and byte_scan.cpp
// calls it only where the processor has them.
#include "run/byte_scan_simd.h"

namespace vold::avx2 {

size_t SixteenByteRecordPairs(const char* begin, const char* end, size_t length,
                              const RecordPatterns& patterns) {
  return CheckedRecordLines<Avx2Lines>(begin, end, length, patterns);
}

void CopyGivingCrLf(const char*& begin, const char* end, char ending, char*& out) {
  CopyBlocksGivingCrLf<Avx2Lines>(begin, end, ending, out);
}

}  // namespace vold::avx2
