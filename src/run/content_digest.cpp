#include "run/content_digest.h"

#include <algorithm>
#include <cstring>

namespace vold {
namespace {

// Adds whole blocks. Each lane keeps two sums of its words, as Fletcher's
// checksum does: the plain sum, which any single changed word changes, and
// the sum of the plain sums, which words that change places change too.
// Additions only, and no lane depends on another, so the processor works
// on all of them at once.
void AddBlocks(ContentDigest& digest, const unsigned char* bytes, size_t blocks) {
  std::array<uint64_t, ContentDigest::kLanes> sums = digest.sums,
                                              sums_of_sums = digest.sums_of_sums;
  for (size_t b = 0; b < blocks; ++b, bytes += ContentDigester::kBlockSize) {
    for (size_t lane = 0; lane < ContentDigest::kLanes; ++lane) {
      uint64_t word;
      std::memcpy(&word, bytes + 8 * lane, sizeof word);
      sums[lane] += word;
      sums_of_sums[lane] += sums[lane];
    }
  }
  digest.sums = sums;
  digest.sums_of_sums = sums_of_sums;
}

}  // namespace

void AddBytes(ContentDigester& digester, std::string_view bytes) {
  constexpr size_t kBlock = ContentDigester::kBlockSize;
  digester.digest.length += bytes.size();
  const auto* next = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t left = bytes.size();
  if (digester.pending_count > 0) {
    size_t count = std::min(left, kBlock - digester.pending_count);
    std::memcpy(digester.pending.data() + digester.pending_count, next, count);
    digester.pending_count += count;
    next += count;
    left -= count;
    if (digester.pending_count < kBlock) return;
    AddBlocks(digester.digest, digester.pending.data(), 1);
    digester.pending_count = 0;
  }
  AddBlocks(digester.digest, next, left / kBlock);
  next += left - left % kBlock;
  left %= kBlock;
  std::memcpy(digester.pending.data(), next, left);
  digester.pending_count = left;
}

ContentDigest DigestOf(const ContentDigester& digester) {
  ContentDigest digest = digester.digest;
  // The bytes of a last, partial block, padded with zeros: the length,
  // which is compared too, tells them from real zeros.
  std::array<unsigned char, ContentDigester::kBlockSize> last{};
  std::memcpy(last.data(), digester.pending.data(), digester.pending_count);
  if (digester.pending_count > 0) AddBlocks(digest, last.data(), 1);
  return digest;
}

}  // namespace vold
