#include "engine/core/number_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace benthorix::engine::core {
namespace {

TEST(FormatNumber, CoversEveryForm) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {30.0, "30.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {1e-5, "1e-5"},
      {0.0001, "0.0001"},
      {9999999999999998.0, "9999999999999998.0"},
      {-45.0, "-45.0"},
      {1e15, "1000000000000000.0"},
      {9007199254740991.0, "9007199254740991.0"},
      {9007199254740994.0, "9007199254740994.0"},
      {0.4, "0.4"},
      {3.5, "3.5"},
      {-12.25, "-12.25"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456.789, "123456.789"},
      {0.05, "0.05"},
      {0.000123, "0.000123"},
      {1.2345678901234567e-4, "0.00012345678901234567"},  // 20 fractional digits, the most
      {2.421611851925, "2.421611851925"},
      {17.999999999999993, "17.999999999999993"},
      {1.0955379025007155, "1.0955379025007155"},
      {99999999999999.9, "99999999999999.9"},
      {999999999999999.9, "999999999999999.9"},
      {4503599627370495.5, "4503599627370495.5"},
      {2.5e-7, "2.5e-7"},
      {-3e20, "-3e20"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_number(c.value), c.text) << c.text;
}

TEST(FormatNumber, ReadsBackToTheSameDouble) {
  for (double v : {0.1, 1.0 / 3.0, 4.02880487, 1e-4, 9.99e15, 1.0000000000000002}) {
    EXPECT_EQ(std::stod(format_number(v)), v);
  }
}

// The layout of the shortest scientific digits, as the one formatter defines it: the oracle for
// every fast path.
std::string reference_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out = std::signbit(value) ? "-" : "";
  const double magnitude = std::fabs(value);
  if (magnitude == 0.0) return out + "0.0";
  char sci[40];
  char* end = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific).ptr;
  const std::string text(sci, static_cast<std::size_t>(end - sci));
  const std::size_t e = text.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e; ++i) {
    if (text[i] != '.') digits += text[i];
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = std::stoi(text.substr(e + 1));
  const int count = static_cast<int>(digits.size());
  if (magnitude >= 1e16 || magnitude < 1e-4) {
    out += digits.substr(0, 1);
    // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on "." + string.
    if (count > 1) out.append(".").append(digits, 1);
    return out + "e" + std::to_string(exponent);
  }
  if (exponent < 0) return out + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  if (exponent + 1 >= count) return out + digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0') + ".0";
  return out + digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
         digits.substr(static_cast<std::size_t>(exponent + 1));
}

TEST(FormatNumber, MatchesTheShortestScientificLayout) {
  std::mt19937_64 random(20261217);
  const auto expect_same = [](double value) {
    ASSERT_EQ(format_number(value), reference_text(value)) << std::bit_cast<std::uint64_t>(value);
  };
  for (int i = 0; i < 100000; ++i) {
    // Any bit pattern: every binade, subnormals, NaNs and infinities.
    expect_same(std::bit_cast<double>(random()));
    // Short decimals (k / 10^d) and their neighbours one ulp away, where a fast path could slip.
    const double decimal = static_cast<double>(random() >> (random() % 64)) / std::pow(10.0, random() % 19);
    expect_same(decimal);
    expect_same(std::nextafter(decimal, 0.0));
    expect_same(std::nextafter(decimal, std::numeric_limits<double>::infinity()));
    // Products like the planner's figures.
    expect_same(static_cast<double>(random() % 100000) / 1000.0 * (static_cast<double>(random() % 1000) / 100.0));
  }
}

TEST(FormatNumber, UnroundedFiguresMatchTheShortestLayout) {
  // The fixed range where most of a plan's figures need 16 or 17 significant digits.
  std::mt19937_64 random(20261218);
  const auto expect_same = [](double value) {
    ASSERT_EQ(format_number(value), reference_text(value)) << std::bit_cast<std::uint64_t>(value);
  };
  const std::uint64_t low = std::bit_cast<std::uint64_t>(1e-4);
  const std::uint64_t high = std::bit_cast<std::uint64_t>(1e15);
  for (int i = 0; i < 200000; ++i) {
    // Every binade of the range alike.
    expect_same(std::bit_cast<double>(low + random() % (high - low)));
    // Odd multiples of a power of two, whose decimals can end in a 5 one digit past the shortest.
    const double tie = std::ldexp(static_cast<double>((random() >> (11 + random() % 40)) | 1), -static_cast<int>(random() % 66));
    if (tie >= 1e-4 && tie < 1e15) expect_same(tie);
  }
  // Powers of two, where the gap below is half the gap above, and their neighbours.
  for (int e = -13; e < 50; ++e) {
    const double power = std::ldexp(1.0, e);
    expect_same(power);
    expect_same(std::nextafter(power, 0.0));
    expect_same(std::nextafter(power, 1e300));
  }
  for (const double value : {0.1 + 0.2, 37.00000000000001, 17.999999999999993, 1.3324109624992013, 2.0 / 3.0}) {
    expect_same(value);
  }
}

TEST(NumberTextCache, WritesWhatWriteNumberWritesThroughRepeatsAndSharedSlots) {
  NumberTextCache cache;
  const auto through_cache = [&cache](double value) {
    char text[kNumberTextMax];
    return std::string(text, static_cast<std::size_t>(cache.write(text, value) - text));
  };
  // A pool small enough that figures come back, large enough that many share a slot; signs,
  // wholes, zeros, non-finite figures, and texts of the longest kept size and longer mixed in.
  std::mt19937_64 random(20261219);
  std::vector<double> pool = {0.0, -0.0, 21.0, -3.0, 1e-4, -1e-4, 9.999999999999998e14, 1e15, 0.1 + 0.2,
                              -(0.1 + 0.2), 1.2345678901234567e-4, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), 5e-5, 2.5, -1.2345678901234567e-300};
  while (pool.size() < 600) {
    pool.push_back(std::bit_cast<double>(std::bit_cast<std::uint64_t>(1e-4) + random() % 0x0200000000000000ULL));
  }
  for (int i = 0; i < 200000; ++i) {
    const double value = pool[random() % pool.size()];
    ASSERT_EQ(through_cache(value), format_number(value)) << std::bit_cast<std::uint64_t>(value);
  }
}

}  // namespace
}  // namespace benthorix::engine::core
