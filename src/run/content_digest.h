// A digest of a file's bytes, so that a file read twice can be shown to
// have held the same bytes both times, even where its size and times say
// nothing: a rewrite in place within one tick of the file clock keeps them.
//
// The digest is a universal hash under a key drawn afresh for every run
// from the system's random source (platform::FillRandom), so that no change
// to a file, whatever its shape, passes unseen more often than the bound
// below allows: one made on purpose has no better chance than one made by
// accident, since nobody outside the run knows the key. It is the same
// however the bytes are split into pieces. Digests are compared only within
// the run that made them, but every machine computes the same digest from
// the same key and bytes: words are read little-endian on every processor.
//
// How it is made, as UMAC and VHASH make theirs:
//   1. The bytes are cut into blocks of kBlockBytes (the last one may be
//      shorter, and is padded with zero bytes to a multiple of 16), and each
//      block into 32-bit words m_1, m_2, ... Under each of two independent
//      keys k_1, k_2, ... a block gives its NH sum
//        NH = sum over i of ((m_2i-1 + k_2i-1) mod 2^32) * ((m_2i + k_2i) mod 2^32)
//      modulo 2^64, each product taken whole (64 bits).
//   2. The two NH sums of a block, as one 128-bit number whose low half is
//      the first key's, are cut into its bits 0-59, 60-119 and 120-127; the
//      pieces c_1, ..., c_d of all the blocks, in order, are the
//      coefficients of a polynomial over the integers modulo the prime
//      p = 2^61 - 1, evaluated at each of two points r drawn from [0, p):
//        P = c_1 * r^(d-1) + c_2 * r^(d-2) + ... + c_d  (mod p).
//   3. The digest is the two values P and the number of bytes.
// The key's words and points are uniform and independent, as the random
// source gives uniform, independent bytes.
//
// The bound. Let two different byte strings M and M' of the same length, at
// most 16 GiB = 2^34 bytes, be fixed before the run draws its key. They have
// the same blocks, n <= 2^34 / 2^12 = 2^22 of them, and differ in some
// block b. They get the same digest only if
//   (a) block b gives the same NH sums in M as in M' under both keys. NH
//       over w-bit words, as above, is 2^-w-almost-universal on strings of
//       equal length (Black, Halevi, Krawczyk, Krovetz and Rogaway, "UMAC:
//       Fast and secure message authentication", CRYPTO 1999, the theorem on
//       NH): at most 2^-32 for each key, and the keys are independent, so at
//       most 2^-64 for both; or
//   (b) some block's sums differ, and yet both values P are the same. The
//       pieces give the sums back, so the coefficient sequences differ, and
//       the difference of the two polynomials is not zero and of degree
//       below d = 3n < 2^24: fewer than 2^24 of the p values of r are its
//       roots. The points are independent of each other and of the NH keys,
//       so the chance that both are roots is below (2^24 / (2^61 - 1))^2,
//       which is below 2^-73.
// So the chance is below 2^-64 + 2^-73 < 2^-63, well below 2^-60, for any
// such pair in every run. Strings of different lengths never get the same
// digest.
//
// What it costs: per 16 bytes, eight 32-bit additions, four 32 x 32 -> 64-bit
// multiplications and four 64-bit additions, done eight words at a time
// where the processor has AVX2 (else one pair at a time); per block of
// 4 KiB, six products modulo p.
#ifndef VOLD_KRT_RUN_CONTENT_DIGEST_H_
#define VOLD_KRT_RUN_CONTENT_DIGEST_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "run/platform.h"

namespace vold {

// The field of the polynomial: the integers modulo 2^61 - 1.
constexpr uint64_t kDigestPrime = (uint64_t{1} << 61) - 1;

// What a run draws to make its digests.
struct DigestKey {
  static constexpr size_t kBlockBytes = 4096;
  static constexpr size_t kBlockWords = kBlockBytes / 4;
  static constexpr size_t kSums = 2;    // NH sums of a block, each under its own words
  static constexpr size_t kPoints = 2;  // polynomials over the sums
  alignas(32) std::array<std::array<uint32_t, kBlockWords>, kSums> words{};
  std::array<uint64_t, kPoints> points{};  // each below kDigestPrime
};

// A key from the system's random source (platform::FillRandom); nullptr,
// with `error` saying why, when the system gives no random bytes.
std::shared_ptr<const DigestKey> NewDigestKey(platform::Error& error);

struct ContentDigest {
  std::shared_ptr<const DigestKey> key;  // what it was made with
  std::array<uint64_t, DigestKey::kPoints> values{};
  unsigned long long length = 0;  // bytes digested

  // Digests made under different keys never compare equal.
  bool operator==(const ContentDigest&) const = default;
};

// Each NH step takes 16 bytes: two products under each key.
constexpr size_t kDigestStepBytes = 16;
using NhSums = std::array<uint64_t, DigestKey::kSums>;

// The digest of a stream of bytes given piece by piece.
struct ContentDigester {
  std::shared_ptr<const DigestKey> key;                   // without one, nothing is digested
  NhSums block_sums{};                                    // of the block being digested
  size_t block_words = 0;                                 // the words of it digested so far
  std::array<uint64_t, DigestKey::kPoints> values{};      // below 2^62, not yet reduced
  std::array<unsigned char, kDigestStepBytes> pending{};  // the start of a step
  size_t pending_count = 0;
  unsigned long long length = 0;
};

void AddBytes(ContentDigester& digester, std::string_view bytes);
// The digest of every byte added so far.
ContentDigest DigestOf(const ContentDigester& digester);

// Adds to `sums` the NH products of `steps` steps at `bytes`, under the
// key's words from `first_word` on: where the processor has AVX2, eight
// words at a time; elsewhere the portable form, which must agree.
void AddNhProducts(NhSums& sums, const unsigned char* bytes, const DigestKey& key,
                   size_t first_word, size_t steps);
namespace portable {
void AddNhProducts(NhSums& sums, const unsigned char* bytes, const DigestKey& key,
                   size_t first_word, size_t steps);
}  // namespace portable

// The whole product of two 64-bit numbers, for the products modulo p.
struct Product128 {
  uint64_t high = 0, low = 0;
  bool operator==(const Product128&) const = default;
};
Product128 MultiplyWide(uint64_t a, uint64_t b);
// The same from four 32 x 32 -> 64-bit products: what MultiplyWide is where
// the compiler has no 128-bit integer (armhf), and built everywhere.
Product128 MultiplyWidePortable(uint64_t a, uint64_t b);

}  // namespace vold

#endif  // VOLD_KRT_RUN_CONTENT_DIGEST_H_
