#include "run/content_digest.h"

#include <gtest/gtest.h>

#include <string>

namespace vold {
namespace {

ContentDigest DigestInPieces(const std::string& bytes, size_t piece) {
  ContentDigester digester;
  for (size_t at = 0; at < bytes.size(); at += piece)
    AddBytes(digester, std::string_view(bytes).substr(at, piece));
  return DigestOf(digester);
}

std::string SampleBytes(size_t count) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) bytes += static_cast<char>(i * 7 + i / 256);
  return bytes;
}

// The two readings of a file read it in pieces of different sizes.
TEST(ContentDigest, IsTheSameHoweverTheBytesAreSplit) {
  const std::string bytes = SampleBytes(1000);
  const ContentDigest whole = DigestInPieces(bytes, bytes.size());
  for (size_t piece : {1, 3, 31, 32, 33, 64, 999})
    EXPECT_EQ(DigestInPieces(bytes, piece), whole) << "pieces of " << piece;
  EXPECT_EQ(whole.length, 1000u);
}

// Every byte counts: in each lane and place of a block, and in the last,
// partial block; so do zeros added at the end.
TEST(ContentDigest, ChangesWithAnyByte) {
  const std::string bytes = SampleBytes(100);
  const ContentDigest original = DigestInPieces(bytes, 7);
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    EXPECT_NE(DigestInPieces(changed, 7), original) << "byte " << at;
  }
  EXPECT_NE(DigestInPieces(bytes + std::string(1, '\0'), 7), original);
  EXPECT_NE(DigestInPieces(bytes + std::string(28, '\0'), 7), original);
  std::string swapped = bytes;  // two words of a block change places
  std::swap_ranges(swapped.begin(), swapped.begin() + 8, swapped.begin() + 8);
  EXPECT_NE(DigestInPieces(swapped, 7), original);
}

}  // namespace
}  // namespace vold
