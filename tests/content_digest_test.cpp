#include "run/content_digest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace vold {
namespace {

constexpr size_t kBlock = DigestKey::kBlockBytes;

// A key that every machine makes alike.
std::shared_ptr<const DigestKey> FixedKey() {
  auto key = std::make_shared<DigestKey>();
  uint64_t x = 0x0123456789ABCDEF;
  for (auto& words : key->words)
    for (uint32_t& word : words) {
      x = x * 6364136223846793005u + 1442695040888963407u;
      word = static_cast<uint32_t>(x >> 32);
    }
  key->points = {0x0DEADBEEFCAFE123u % kDigestPrime, 0x1234567890ABCDEFu % kDigestPrime};
  return key;
}

std::shared_ptr<const DigestKey> FreshKey() {
  platform::Error error;
  auto key = NewDigestKey(error);
  EXPECT_NE(key, nullptr) << platform::ReasonText(error);
  return key;
}

ContentDigest DigestInPieces(const std::string& bytes, size_t piece,
                             const std::shared_ptr<const DigestKey>& key) {
  ContentDigester digester{key};
  for (size_t at = 0; at < bytes.size(); at += piece)
    AddBytes(digester, std::string_view(bytes).substr(at, piece));
  return DigestOf(digester);
}

std::string SampleBytes(size_t count) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) bytes += static_cast<char>(i * 7 + i / 256);
  return bytes;
}

// The little-endian word of `size` bytes at `at`.
uint64_t WordAt(const std::string& bytes, size_t at, size_t size = 8) {
  uint64_t word = 0;
  for (size_t i = 0; i < size; ++i)
    word |= uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return word;
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide;

// The digest as the header defines it, from the whole string at once.
std::array<uint64_t, DigestKey::kPoints> DefinedDigest(const std::string& bytes,
                                                       const DigestKey& key) {
  std::vector<uint64_t> coefficients;
  for (size_t start = 0; start < bytes.size(); start += kBlock) {
    std::string block = bytes.substr(start, kBlock);
    block.resize((block.size() + 15) / 16 * 16, '\0');
    Wide sums = 0;  // the first key's sum low, the second's high
    for (size_t k = 0; k < DigestKey::kSums; ++k) {
      uint64_t nh = 0;
      for (size_t i = 0; i < block.size() / 4; i += 2)
        nh += ((WordAt(block, 4 * i, 4) + key.words[k][i]) & 0xFFFFFFFF) *
              ((WordAt(block, 4 * i + 4, 4) + key.words[k][i + 1]) & 0xFFFFFFFF);
      sums |= Wide{nh} << (64 * k);
    }
    const uint64_t mask = (uint64_t{1} << 60) - 1;
    coefficients.push_back(static_cast<uint64_t>(sums) & mask);
    coefficients.push_back(static_cast<uint64_t>(sums >> 60) & mask);
    coefficients.push_back(static_cast<uint64_t>(sums >> 120));
  }
  std::array<uint64_t, DigestKey::kPoints> values{};
  for (size_t j = 0; j < DigestKey::kPoints; ++j)
    for (uint64_t c : coefficients)
      values[j] = static_cast<uint64_t>((Wide{values[j]} * key.points[j] + c) % kDigestPrime);
  return values;
}

TEST(ContentDigest, IsTheNhSumsOfEachBlockThenPolynomialsOverTheirPieces) {
  const auto key = FixedKey();
  for (size_t length : {size_t{0}, size_t{1}, size_t{16}, size_t{17}, kBlock - 1, kBlock,
                        kBlock + 5, 3 * kBlock + 100}) {
    const std::string bytes = SampleBytes(length);
    EXPECT_EQ(DigestInPieces(bytes, 1000, key).values, DefinedDigest(bytes, *key))
        << length << " bytes";
  }
}
#endif

// Every processor reads the words in the same order and computes the same
// values, 128-bit integer or not.
TEST(ContentDigest, GivesTheSameValuesOnEveryMachine) {
  const ContentDigest digest = DigestInPieces(SampleBytes(3 * kBlock + 100), 777, FixedKey());
  EXPECT_EQ(digest.values[0], 1105467983009052565u);
  EXPECT_EQ(digest.values[1], 622946279249267599u);
  EXPECT_EQ(digest.length, 3 * kBlock + 100);
}

// The two readings of a file read it in pieces of different sizes.
TEST(ContentDigest, IsTheSameHoweverTheBytesAreSplit) {
  const auto key = FreshKey();
  const std::string bytes = SampleBytes(3 * kBlock + 1000);
  const ContentDigest whole = DigestInPieces(bytes, bytes.size(), key);
  for (size_t piece : {size_t{1}, size_t{3}, size_t{15}, size_t{16}, size_t{17}, size_t{999},
                       kBlock - 1, kBlock, kBlock + 1})
    EXPECT_EQ(DigestInPieces(bytes, piece, key), whole) << "pieces of " << piece;
  EXPECT_EQ(whole.length, bytes.size());
}

// Every byte counts: in each place of a step, in the last, partial step and
// block; so do zeros added at the end.
TEST(ContentDigest, ChangesWithAnyByte) {
  const auto key = FreshKey();
  const std::string bytes = SampleBytes(kBlock + 100);
  const ContentDigest original = DigestInPieces(bytes, 7, key);
  for (size_t at = 0; at < bytes.size(); at += at < 100 || at > kBlock - 100 ? 1 : 97) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    EXPECT_NE(DigestInPieces(changed, 7, key), original) << "byte " << at;
  }
  EXPECT_NE(DigestInPieces(bytes + std::string(1, '\0'), 7, key), original);
  EXPECT_NE(DigestInPieces(bytes + std::string(28, '\0'), 7, key), original);
  std::string swapped = bytes;  // the two words of a step change places
  std::swap_ranges(swapped.begin(), swapped.begin() + 8, swapped.begin() + 8);
  EXPECT_NE(DigestInPieces(swapped, 7, key), original);
}

TEST(ContentDigest, DiffersUnderAnotherKey) {
  const std::string bytes = SampleBytes(100);
  EXPECT_NE(DigestInPieces(bytes, 7, FreshKey()), DigestInPieces(bytes, 7, FreshKey()));
}

TEST(ContentDigest, DrawsAFreshKeyEachTime) {
  const auto first = FreshKey(), second = FreshKey();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->words, second->words);
  EXPECT_NE(first->points, second->points);
  for (const auto& key : {first, second})
    for (uint64_t point : key->points) EXPECT_LT(point, kDigestPrime);
}

// The form that runs here, AVX2 where the processor has it, and the
// portable one give the same sums for any number of steps, from any word.
TEST(ContentDigest, AddsNhProductsAlikeInEveryForm) {
  const auto key = FixedKey();
  const std::string bytes = SampleBytes(kBlock);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t first_word : {size_t{0}, size_t{4}, size_t{12}})
    for (size_t steps : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{8},
                         size_t{9}, size_t{33}, kBlock / kDigestStepBytes - first_word / 4}) {
      NhSums fast = {1, 2}, plain = {1, 2};
      AddNhProducts(fast, data, *key, first_word, steps);
      portable::AddNhProducts(plain, data, *key, first_word, steps);
      EXPECT_EQ(fast, plain) << steps << " steps from word " << first_word;
    }
}

TEST(ContentDigest, MultipliesWideAlikeWithAndWithoutA128BitInteger) {
  const uint64_t values[] = {0,          1,          0xFFFFFFFF,         0x100000000,
                             1ull << 63, UINT64_MAX, 0x0123456789ABCDEF, 0xFEDCBA9876543210};
  for (uint64_t a : values)
    for (uint64_t b : values) {
      const Product128 product = MultiplyWidePortable(a, b);
      EXPECT_EQ(MultiplyWide(a, b), product) << a << " * " << b;
#if defined(__SIZEOF_INT128__)
      const Wide wide = static_cast<Wide>(a) * b;
      EXPECT_EQ(product.high, static_cast<uint64_t>(wide >> 64));
      EXPECT_EQ(product.low, static_cast<uint64_t>(wide));
#endif
    }
  EXPECT_EQ(MultiplyWidePortable(UINT64_MAX, UINT64_MAX), (Product128{UINT64_MAX - 1, 1}));
}

// The digest the tool used before: in four lanes, the sum of each lane's
// 8-byte words (read as x86-64 and arm64 read them) and the sum of those
// sums, over blocks of 32 bytes, the last one padded with zeros.
struct LaneSums {
  std::array<uint64_t, 4> sums{}, sums_of_sums{};
  size_t length = 0;
  bool operator==(const LaneSums&) const = default;
};

LaneSums LaneSumsOf(std::string bytes) {
  LaneSums digest;
  digest.length = bytes.size();
  bytes.resize((bytes.size() + 31) / 32 * 32, '\0');
  for (size_t block = 0; block < bytes.size(); block += 32)
    for (size_t lane = 0; lane < 4; ++lane) {
      digest.sums[lane] += WordAt(bytes, block + 8 * lane);
      digest.sums_of_sums[lane] += digest.sums[lane];
    }
  return digest;
}

// Each pair that the lane sums took for the same file is told apart, under
// every key drawn.
TEST(ContentDigest, TellsApartThePairsThatSumsOverWordsTookForTheSame) {
  for (const test::CollidingPair& pair : test::CollidingPairs()) {
    SCOPED_TRACE(pair.what);
    ASSERT_EQ(pair.first.size(), pair.second.size());
    ASSERT_NE(pair.first, pair.second);
    EXPECT_EQ(LaneSumsOf(pair.first), LaneSumsOf(pair.second));
    for (int run = 0; run < 20; ++run) {
      const auto key = FreshKey();
      EXPECT_NE(DigestInPieces(pair.first, 4096, key), DigestInPieces(pair.second, 4096, key));
    }
  }
}

}  // namespace
}  // namespace vold
