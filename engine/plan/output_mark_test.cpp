/*
 * Checks the keyed hash against fixed digests, then the output mark that is built on it. The hash
 * tests tie the byte-wise and single-word forms together; the mark tests cover values that must
 * come back unchanged and a large random sweep in which rounding must not reveal a change. Seeds
 * are fixed, so a failing value comes up again on the next run.
 */
#include "engine/plan/output_mark.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/plan/siphash.hpp"

namespace benthorix::engine::plan {
namespace {

TEST(SipHash, ReferenceVectors) {
  std::array<std::uint8_t, 16> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(siphash24(key, {}), 0x726fdb47dd0e0e31ULL);
  const std::array<std::uint8_t, 8> eight{0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(siphash24(key, eight), 0x93f5f5799a932462ULL);
  // Fifteen bytes make one full eight-byte word and a seven-byte tail, which the empty and
  // whole-word cases above do not cover.
  std::vector<std::uint8_t> fifteen(15);
  for (std::size_t i = 0; i < fifteen.size(); ++i) fifteen[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(siphash24(key, fifteen), 0xa129ca6149be45e5ULL);
}

TEST(SipHash, OneWordFromTheKeyedStateMatchesTheBytes) {
  std::array<std::uint8_t, 16> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  // Read lowest byte first, this word is the bytes 0 to 7, so it must give the digest of the
  // eight-byte case above.
  EXPECT_EQ(siphash24_word(sip_keyed(key), 0x0706050403020100ULL), 0x93f5f5799a932462ULL);
  std::mt19937_64 rng(20261217);
  for (int i = 0; i < 1000; ++i) {
    for (auto& byte : key) byte = static_cast<std::uint8_t>(rng());
    const std::uint64_t word = rng();
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<std::uint8_t>(word >> (8 * b));
    ASSERT_EQ(siphash24_word(sip_keyed(key), word), siphash24(key, bytes)) << word;
  }
}

TEST(OutputMark, LeavesBoundaryAndTinyValuesAlone) {
  const double inf = std::numeric_limits<double>::infinity();
  // The floor changes at 3.0, 2.5 is a tie at whole numbers and 1.25 a tie at one decimal (12.5
  // after scaling), so no spread around them can pass.
  for (double v : {0.0, -0.0, 0.0009, -0.000999, 3.0, 2.5, 1.25, -4.0, 100.0, std::nan(""), inf, -inf}) {
    const double marked = apply_output_mark(v);
    if (std::isnan(v)) {
      EXPECT_TRUE(std::isnan(marked));
    } else {
      // Bits are compared because -0.0 == 0.0 would hide a lost sign.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(marked), std::bit_cast<std::uint64_t>(v)) << v;
    }
  }
}

TEST(OutputMark, InvisibleAtEveryPrintedRoundingAndIdempotent) {
  std::mt19937_64 rng(20261216);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-3, 6);
  std::bernoulli_distribution negative(0.3);
  int changed = 0;
  for (int i = 0; i < 1'000'000; ++i) {
    double x = mantissa(rng) * std::pow(10.0, exponent(rng));
    if (negative(rng)) x = -x;
    const double c = apply_output_mark(x);
    if (c != x) ++changed;
    ASSERT_LE(std::fabs(c - x), std::ldexp(std::fabs(x), -40)) << x;
    ASSERT_EQ(std::floor(c), std::floor(x)) << x;
    ASSERT_EQ(std::ceil(c), std::ceil(x)) << x;
    double scale = 1.0;
    for (int k = 0; k <= 6; ++k) {
      ASSERT_EQ(std::floor(c * scale + 0.5), std::floor(x * scale + 0.5)) << x << " k=" << k;
      scale *= 10.0;
    }
    // The hash input has the low 12 bits cleared, so a marked value leads back to the same
    // candidate.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(apply_output_mark(c)), std::bit_cast<std::uint64_t>(c)) << x;
  }
  // The mark must actually apply to ordinary figures, or it marks nothing.
  EXPECT_GT(changed, 750'000);
}

}  // namespace
}  // namespace benthorix::engine::plan
