// A digest of a file's bytes, so that a file read twice can be shown to
// have held the same bytes both times, even where its size and times say
// nothing: a rewrite in place within one tick of the file clock keeps them.
//
// The digest guards against accidents (a build that rewrites the image
// while the tool runs), not against anyone who sets out to forge one: four
// lanes of running sums over 8-byte words, which cost little beside reading
// the bytes. It is the same however the bytes are
// split into pieces, and it is only compared on the machine that made it.
#ifndef VOLD_KRT_RUN_CONTENT_DIGEST_H_
#define VOLD_KRT_RUN_CONTENT_DIGEST_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vold {

struct ContentDigest {
  static constexpr size_t kLanes = 4;
  std::array<uint64_t, kLanes> sums{};
  std::array<uint64_t, kLanes> sums_of_sums{};
  unsigned long long length = 0;  // bytes digested

  bool operator==(const ContentDigest&) const = default;
};

// The digest of a stream of bytes given piece by piece.
struct ContentDigester {
  static constexpr size_t kBlockSize = 8 * ContentDigest::kLanes;  // a word for each lane

  ContentDigest digest;
  std::array<unsigned char, kBlockSize> pending{};  // the start of a block
  size_t pending_count = 0;
};

void AddBytes(ContentDigester& digester, std::string_view bytes);
// The digest of every byte added so far.
ContentDigest DigestOf(const ContentDigester& digester);

}  // namespace vold

#endif  // VOLD_KRT_RUN_CONTENT_DIGEST_H_
