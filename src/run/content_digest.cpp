// The digest of content_digest.h: the portable NH step, built everywhere,
// the AVX2 one where the compiler can make it for x86-64, and the one
// choice between them, made by what the processor has.
#include "run/content_digest.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VOLD_KRT_DIGEST_AVX2 1
#endif

namespace vold {
namespace {

constexpr size_t kBlockWords = DigestKey::kBlockWords;
constexpr size_t kWordsPerStep = kDigestStepBytes / 4;
constexpr uint64_t kLow60 = (uint64_t{1} << 60) - 1;

template <typename Word>
Word LittleEndian(const unsigned char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    Word swapped = 0;
    for (size_t i = 0; i < sizeof word; ++i)
      swapped |= static_cast<Word>(((word >> (8 * i)) & 0xFF) << (8 * (sizeof word - 1 - i)));
    word = swapped;
  }
  return word;
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide;  // GCC's and Clang's, where the target has one
#endif

// a * b modulo 2^61 - 1, for a, b below 2^62; below 2^61 + 8, not fully
// reduced. 2^61 is 1 modulo the prime, so the bits above the 61st add in.
uint64_t MultiplyModPrime(uint64_t a, uint64_t b) {
  Product128 product = MultiplyWide(a, b);  // below 2^124
  uint64_t folded = (product.low & kDigestPrime) + ((product.low >> 61) | (product.high << 3));
  return (folded & kDigestPrime) + (folded >> 61);
}

// The value below the prime that `value` (below 2^62) stands for.
uint64_t Reduced(uint64_t value) {
  value = (value & kDigestPrime) + (value >> 61);
  return value >= kDigestPrime ? value - kDigestPrime : value;
}

// Ends the block being digested: its NH sums, cut into pieces of at most
// 60 bits, go into each polynomial as its next coefficients.
void EndBlock(ContentDigester& digester) {
  const uint64_t low = digester.block_sums[0], high = digester.block_sums[1];
  const uint64_t pieces[] = {low & kLow60, (low >> 60) | ((high << 4) & kLow60), high >> 56};
  for (size_t j = 0; j < DigestKey::kPoints; ++j) {
    uint64_t value = digester.values[j];
    const uint64_t point = digester.key->points[j];
    for (uint64_t piece : pieces) value = MultiplyModPrime(value, point) + piece;
    digester.values[j] = value;  // below 2^61 + 8 + 2^60
  }
  digester.block_sums = {};
  digester.block_words = 0;
}

// Digests whole steps.
void AddSteps(ContentDigester& digester, const unsigned char* bytes, size_t steps) {
  while (steps > 0) {
    size_t count = std::min(steps, (kBlockWords - digester.block_words) / kWordsPerStep);
    AddNhProducts(digester.block_sums, bytes, *digester.key, digester.block_words, count);
    digester.block_words += count * kWordsPerStep;
    bytes += count * kDigestStepBytes;
    steps -= count;
    if (digester.block_words == kBlockWords) EndBlock(digester);
  }
}

#if defined(VOLD_KRT_DIGEST_AVX2)
// Two steps, 32 bytes, to a vector: the products of words 0 and 1, 2 and 3,
// ... go into four 64-bit sums under each key, which are added up at the
// end.
__attribute__((target("avx2"))) inline void AddVector(__m256i& sum_first, __m256i& sum_second,
                                                      const unsigned char* bytes,
                                                      const uint32_t* first,
                                                      const uint32_t* second) {
  const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i a =
      _mm256_add_epi32(words, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first)));
  const __m256i b =
      _mm256_add_epi32(words, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second)));
  // 0xB1 swaps the words of each pair, so that word 0 meets word 1.
  sum_first = _mm256_add_epi64(sum_first, _mm256_mul_epu32(a, _mm256_shuffle_epi32(a, 0xB1)));
  sum_second = _mm256_add_epi64(sum_second, _mm256_mul_epu32(b, _mm256_shuffle_epi32(b, 0xB1)));
}

// An odd step left over takes the portable form.
__attribute__((target("avx2"))) void AddNhProductsAvx2(NhSums& sums, const unsigned char* bytes,
                                                       const DigestKey& key, size_t first_word,
                                                       size_t steps) {
  const uint32_t* first = key.words[0].data() + first_word;
  const uint32_t* second = key.words[1].data() + first_word;
  __m256i sum_first = _mm256_setzero_si256(), sum_second = _mm256_setzero_si256();
  const size_t words = steps * kWordsPerStep;
  size_t at = 0;
  for (; at + 32 <= words; at += 32) {  // four vectors a round: the loop costs little
    AddVector(sum_first, sum_second, bytes + 4 * at, first + at, second + at);
    AddVector(sum_first, sum_second, bytes + 4 * at + 32, first + at + 8, second + at + 8);
    AddVector(sum_first, sum_second, bytes + 4 * at + 64, first + at + 16, second + at + 16);
    AddVector(sum_first, sum_second, bytes + 4 * at + 96, first + at + 24, second + at + 24);
  }
  for (; at + 8 <= words; at += 8)
    AddVector(sum_first, sum_second, bytes + 4 * at, first + at, second + at);
  alignas(32) uint64_t lanes[DigestKey::kSums][4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[0]), sum_first);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[1]), sum_second);
  for (size_t k = 0; k < DigestKey::kSums; ++k)
    sums[k] += lanes[k][0] + lanes[k][1] + lanes[k][2] + lanes[k][3];
  if (at < words)
    portable::AddNhProducts(sums, bytes + 4 * at, key, first_word + at,
                            (words - at) / kWordsPerStep);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

namespace portable {

void AddNhProducts(NhSums& sums, const unsigned char* bytes, const DigestKey& key,
                   size_t first_word, size_t steps) {
  const uint32_t* first = key.words[0].data() + first_word;
  const uint32_t* second = key.words[1].data() + first_word;
  uint64_t sum_first = sums[0], sum_second = sums[1];
  for (size_t at = 0; at < steps * kWordsPerStep; at += 2) {
    const uint32_t m0 = LittleEndian<uint32_t>(bytes + 4 * at);
    const uint32_t m1 = LittleEndian<uint32_t>(bytes + 4 * at + 4);
    sum_first +=
        uint64_t{static_cast<uint32_t>(m0 + first[at])} * static_cast<uint32_t>(m1 + first[at + 1]);
    sum_second += uint64_t{static_cast<uint32_t>(m0 + second[at])} *
                  static_cast<uint32_t>(m1 + second[at + 1]);
  }
  sums = {sum_first, sum_second};
}

}  // namespace portable

void AddNhProducts(NhSums& sums, const unsigned char* bytes, const DigestKey& key,
                   size_t first_word, size_t steps) {
#if defined(VOLD_KRT_DIGEST_AVX2)
  if (HasAvx2()) {
    AddNhProductsAvx2(sums, bytes, key, first_word, steps);
    return;
  }
#endif
  portable::AddNhProducts(sums, bytes, key, first_word, steps);
}

Product128 MultiplyWidePortable(uint64_t a, uint64_t b) {
  const uint64_t a_low = a & 0xFFFFFFFF, a_high = a >> 32;
  const uint64_t b_low = b & 0xFFFFFFFF, b_high = b >> 32;
  const uint64_t low_low = a_low * b_low, low_high = a_low * b_high;
  const uint64_t high_low = a_high * b_low, high_high = a_high * b_high;
  // The middle column, which cannot overflow: three numbers below 2^32.
  const uint64_t middle = (low_low >> 32) + (low_high & 0xFFFFFFFF) + (high_low & 0xFFFFFFFF);
  return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
          (middle << 32) | (low_low & 0xFFFFFFFF)};
}

Product128 MultiplyWide(uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__)
  Wide product = static_cast<Wide>(a) * b;
  return {static_cast<uint64_t>(product >> 64), static_cast<uint64_t>(product)};
#else
  return MultiplyWidePortable(a, b);
#endif
}

std::shared_ptr<const DigestKey> NewDigestKey(platform::Error& error) {
  auto key = std::make_shared<DigestKey>();
  for (auto& words : key->words)
    if (!platform::FillRandom(reinterpret_cast<unsigned char*>(words.data()),
                              sizeof(uint32_t) * words.size(), error))
      return nullptr;
  for (uint64_t& point : key->points) {
    unsigned char bytes[8];
    do {
      if (!platform::FillRandom(bytes, sizeof bytes, error)) return nullptr;
      point = LittleEndian<uint64_t>(bytes) >> 3;  // 61 bits, any but 2^61 - 1
    } while (point == kDigestPrime);
  }
  return key;
}

void AddBytes(ContentDigester& digester, std::string_view bytes) {
  if (!digester.key) return;
  digester.length += bytes.size();
  const auto* next = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t left = bytes.size();
  if (digester.pending_count > 0) {
    size_t count = std::min(left, kDigestStepBytes - digester.pending_count);
    std::memcpy(digester.pending.data() + digester.pending_count, next, count);
    digester.pending_count += count;
    next += count;
    left -= count;
    if (digester.pending_count < kDigestStepBytes) return;
    AddSteps(digester, digester.pending.data(), 1);
    digester.pending_count = 0;
  }
  AddSteps(digester, next, left / kDigestStepBytes);
  next += left - left % kDigestStepBytes;
  left %= kDigestStepBytes;
  std::memcpy(digester.pending.data(), next, left);
  digester.pending_count = left;
}

ContentDigest DigestOf(const ContentDigester& digester) {
  ContentDigest digest;
  digest.key = digester.key;
  digest.length = digester.length;
  if (!digester.key) return digest;
  ContentDigester last = digester;
  // The last step, padded with zero bytes: the length, which is compared
  // too, tells them from real zeros. Then the last block, when it is short.
  if (last.pending_count > 0) {
    std::fill(last.pending.begin() + static_cast<std::ptrdiff_t>(last.pending_count),
              last.pending.end(), 0);
    AddSteps(last, last.pending.data(), 1);
  }
  if (last.block_words > 0) EndBlock(last);
  for (size_t j = 0; j < DigestKey::kPoints; ++j) digest.values[j] = Reduced(last.values[j]);
  return digest;
}

}  // namespace vold
