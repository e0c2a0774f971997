#include "engine/core/number_format.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "engine/core/invariant.hpp"

namespace benthorix::engine::core {

namespace {

constexpr double kTwoTo52 = 4503599627370496.0;
constexpr double kTwoTo53 = 9007199254740992.0;
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

constexpr std::uint64_t kWholePowersOfTen[] = {1ULL,
                                               10ULL,
                                               100ULL,
                                               1000ULL,
                                               10000ULL,
                                               100000ULL,
                                               1000000ULL,
                                               10000000ULL,
                                               100000000ULL,
                                               1000000000ULL,
                                               10000000000ULL,
                                               100000000000ULL,
                                               1000000000000ULL,
                                               10000000000000ULL,
                                               100000000000000ULL,
                                               1000000000000000ULL,
                                               10000000000000000ULL,
                                               100000000000000000ULL,
                                               1000000000000000000ULL,
                                               10000000000000000000ULL};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the last `count` decimal digits of `value` (leading zeros included) so that they end at
// `end`, two at a time.
void write_digits_before(char* end, std::uint64_t value, int count) {
  for (; count >= 2; count -= 2) {
    const auto pair = static_cast<std::size_t>(value % 100);
    value /= 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * pair, 2);
  }
  if (count == 1) *--end = static_cast<char>('0' + value % 10);
}

// The eight decimal digits of n < 10^8 (leading zeros included) as text, the first digit in the
// lowest byte: the four-digit halves, then their two-digit halves, then the digits, each step one
// multiplication on all lanes at once.
std::uint64_t eight_digits(std::uint64_t n) {
  const std::uint64_t halves = n / 10000 | (n % 10000) << 32;
  const std::uint64_t hundreds_high = ((halves * 10486) >> 20) & (0x7FULL << 32 | 0x7FULL);  // lane / 100
  const std::uint64_t hundreds = (halves - 100 * hundreds_high) << 16 | hundreds_high;
  std::uint64_t tens = ((hundreds * 103) >> 10) & (0xFULL << 48 | 0xFULL << 32 | 0xFULL << 16 | 0xFULL);  // lane / 10
  tens |= (hundreds - 10 * tens) << 8;
  return tens + 0x3030303030303030ULL;
}

void store_eight_digits(char* at, std::uint64_t n) {
  const std::uint64_t text = eight_digits(n);
  std::memcpy(at, &text, 8);
}

// Writes the 16 digits of n < 10^16 at `at`, leading zeros included.
void store_sixteen_digits(char* at, std::uint64_t n) {
  store_eight_digits(at, n / 100000000);
  store_eight_digits(at + 8, n % 100000000);
}

// Lays out `digits` / 10^fraction_digits (0 < fraction_digits <= 20, digits < 10^19), a decimal
// that reads back to the non-whole `magnitude` < 1e15, in fixed form at `at`, which has 28 bytes
// of room. Its whole part is floor(magnitude): an integer between the two would read back to
// itself, not to magnitude. The fraction's digits go out in blocks of eight from its first digit,
// its trailing block scaled up, so that the zeros past its end fall in the room and are not text.
char* write_fixed_decimal(char* at, double magnitude, std::uint64_t digits, int fraction_digits) {
  const auto fraction_count = static_cast<std::size_t>(fraction_digits);
  const auto whole = static_cast<std::uint64_t>(magnitude);
  if (whole < 10) {
    *at++ = static_cast<char>('0' + whole);
  } else if (whole < 100) {
    std::memcpy(at, kDigitPairs + 2 * whole, 2);
    at += 2;
  } else {
    int whole_count = 3;
    while (whole >= kWholePowersOfTen[static_cast<std::size_t>(whole_count)]) ++whole_count;
    write_digits_before(at + whole_count, whole, whole_count);
    at += whole_count;
  }
  *at++ = '.';
  // Below one the fraction is all the digits, and 20 of them have no power in 64 bits to scale by.
  const std::uint64_t fraction = whole == 0 ? digits : digits - whole * kWholePowersOfTen[fraction_count];
  if (fraction_digits <= 8) {
    store_eight_digits(at, fraction * kWholePowersOfTen[8 - fraction_count]);
  } else if (fraction_digits <= 16) {
    store_sixteen_digits(at, fraction * kWholePowersOfTen[16 - fraction_count]);
  } else {
    store_sixteen_digits(at, fraction / 100000000 * kWholePowersOfTen[24 - fraction_count]);
    store_eight_digits(at + fraction_digits - 8, fraction % 100000000);
  }
  return at + fraction_digits;
}

// The shortest text of a positive non-whole `magnitude` in [1e-4, 1e15) when a decimal with at
// most 15 fractional digits reads back to it; nullptr otherwise. Most figures of a plan (depths,
// ceilings, rounded pressures) are such decimals, and integer digits are cheaper than the general
// shortest search.
//
// Why this is the shortest text: with d fractional digits and magnitude * 10^d below 2^52, the
// spacing 10^-d exceeds the double's ulp, so at most one d-digit decimal reads back to it, and it
// is floor or ceil of the computed magnitude * 10^d (off by less than one from the exact product).
// The quotient c / 10^d of two exact doubles is correctly rounded, as reading the text is. A
// decimal with fewer digits is the same number with trailing zeros, so stripping them gives the
// fewest. When no decimal of those digits reads back, `tried` is set to the count of fractional
// digits that was tried (no fewer can do either); otherwise it is left as it is.
char* write_short_decimal(char* at, double magnitude, int& tried) {
  if (!(magnitude >= 1e-4 && magnitude < 1e15)) return nullptr;
  int fraction_digits = 15;
  double scaled = magnitude * kPowersOfTen[fraction_digits];
  while (scaled >= kTwoTo52) scaled = magnitude * kPowersOfTen[--fraction_digits];
  const double low = std::floor(scaled);
  std::uint64_t digits = 0;
  if (low / kPowersOfTen[fraction_digits] == magnitude) {
    digits = static_cast<std::uint64_t>(low);
  } else if ((low + 1.0) / kPowersOfTen[fraction_digits] == magnitude) {
    digits = static_cast<std::uint64_t>(low) + 1;
  } else {
    tried = fraction_digits;
    return nullptr;
  }
  if (fraction_digits == 0) return nullptr;  // a whole number: not this path's
  // Fewer than 15 trailing zeros (the number is not whole): strip 8, 4, 2 and 1 of them at a time.
  constexpr struct {
    int count;
    std::uint64_t power;
  } kStrips[] = {{8, 100000000}, {4, 10000}, {2, 100}, {1, 10}};
  for (const auto& strip : kStrips) {
    if (digits % strip.power == 0) {
      digits /= strip.power;
      fraction_digits -= strip.count;
    }
  }
  if (fraction_digits <= 0) return nullptr;
  return write_fixed_decimal(at, magnitude, digits, fraction_digits);
}

// 128 bits hold a mantissa of 55 bits times 10^20 exactly.
__extension__ typedef unsigned __int128 Wide;

constexpr int kMostFractionDigits = 20;  // 17 significant digits of a number from 1e-4 on

constexpr std::array<Wide, kMostFractionDigits + 1> kWidePowersOfTen = [] {
  std::array<Wide, kMostFractionDigits + 1> powers{};
  Wide power = 1;
  for (auto& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// The shortest fixed text of a positive non-whole `magnitude` in [1e-4, 1e15) whose shortest
// decimal needs more than `known_digits` fractional digits (write_short_decimal tried those), or
// nullptr when none is found up to 20 digits. Exact, in integers: the magnitude is m·2^e, and a
// decimal reads back to it when it lies in the half-ulp interval around it (its ends included when
// m is even, as reading rounds a tie to the even mantissa; the gap below a power of two is half
// the gap above). For each count d of fractional digits from the fewest untried on, the integers
// c with c / 10^d in the interval are a range [low, high]; the first d with one gives the fewest
// digits, and the c nearest to magnitude·10^d (a tie to the even one), kept within the range, is
// the closest such decimal, which is what the shortest round-trip conversion writes.
char* write_long_decimal(char* at, double magnitude, int known_digits) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0) return nullptr;  // not normal: below this range anyway
  const std::uint64_t m = fraction | (std::uint64_t{1} << 52);
  const int e = biased - 1075;  // magnitude = m · 2^e
  const int shift = 2 - e;      // the interval's ends and the magnitude in units of 2^(e − 2)
  if (shift <= 0 || shift >= 120) return nullptr;
  const bool inclusive = (m & 1) == 0;
  const Wide centre = Wide{m} << 2;
  const Wide below = centre - (fraction == 0 && biased > 1 ? 1 : 2);
  const Wide above = centre + 2;
  const Wide unit = Wide{1} << shift;
  const Wide mask = unit - 1;
  for (int d = known_digits + 1; d <= kMostFractionDigits; ++d) {
    const Wide scale = kWidePowersOfTen[static_cast<std::size_t>(d)];
    const Wide low_scaled = below * scale;
    const Wide high_scaled = above * scale;
    Wide low = (low_scaled >> shift) + ((low_scaled & mask) != 0 ? 1 : 0);  // ceiling
    Wide high = high_scaled >> shift;                                        // floor
    if (!inclusive) {
      if ((low_scaled & mask) == 0) ++low;
      if ((high_scaled & mask) == 0) --high;
    }
    if (low > high) continue;
    const Wide exact = centre * scale;
    Wide nearest = exact >> shift;
    const Wide rest = exact & mask;
    const Wide half = unit >> 1;
    if (rest > half || (rest == half && (nearest & 1) != 0)) ++nearest;
    if (nearest < low) nearest = low;
    if (nearest > high) nearest = high;
    if (nearest >= kWholePowersOfTen[19]) return nullptr;  // never: 17 significant digits suffice
    auto digits = static_cast<std::uint64_t>(nearest);
    int fraction_digits = d;
    while (fraction_digits > 0 && digits % 10 == 0) {
      digits /= 10;
      --fraction_digits;
    }
    if (fraction_digits <= 0) return nullptr;
    return write_fixed_decimal(at, magnitude, digits, fraction_digits);
  }
  return nullptr;
}

}  // namespace

char* write_number(char* at, double value) {
  if (std::isnan(value)) {
    std::memcpy(at, "NaN", 3);
    return at + 3;
  }
  if (std::isinf(value)) {
    if (value < 0) *at++ = '-';
    std::memcpy(at, "inf", 3);
    return at + 3;
  }
  char* const limit = at + kNumberTextMax;
  if (std::signbit(value)) *at++ = '-';
  const double magnitude = std::fabs(value);
  if (magnitude == 0.0) {
    std::memcpy(at, "0.0", 3);
    return at + 3;
  }

  // A whole number below 2^53 is its integer's digits: no shorter text reads back to it.
  if (magnitude < kTwoTo53 && magnitude == std::trunc(magnitude)) {
    at = std::to_chars(at, limit, static_cast<std::uint64_t>(magnitude)).ptr;
    *at++ = '.';
    *at++ = '0';
    return at;
  }
  int tried = -1;
  if (char* end = write_short_decimal(at, magnitude, tried)) return end;
  // More digits than the double arithmetic above can check: the exact search, which spares the
  // general conversion below for most of a plan's unrounded figures.
  if (tried >= 0) {
    if (char* end = write_long_decimal(at, magnitude, tried)) return end;
  }
  // A non-whole number below 2^53 has a fraction in its shortest text, so the fixed form of the
  // shortest digits is the layout wanted.
  if (magnitude >= 1e-4 && magnitude < kTwoTo53) {
    const auto [end, ec] = std::to_chars(at, limit, magnitude, std::chars_format::fixed);
    BENTHORIX_INVARIANT(ec == std::errc{}, "the shortest fixed text of a number below 2^53 fits kNumberTextMax");
    return end;
  }

  // Shortest round-trip digits in scientific form "d[.ddd]e[+-]xx", then laid out by hand.
  char sci[40];
  const auto [end, ec] = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific);
  BENTHORIX_INVARIANT(ec == std::errc{}, "a 40-byte buffer holds any double in scientific form");
  char digits[24];
  int count = 0;
  const char* p = sci;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  while (count > 1 && digits[count - 1] == '0') --count;
  ++p;  // past 'e'
  const bool negative_exponent = *p == '-';
  ++p;  // past the exponent's sign
  int exponent = 0;
  for (; p != end; ++p) exponent = exponent * 10 + (*p - '0');
  if (negative_exponent) exponent = -exponent;

  if (magnitude >= 1e16 || magnitude < 1e-4) {
    *at++ = digits[0];
    if (count > 1) {
      *at++ = '.';
      std::memcpy(at, digits + 1, static_cast<std::size_t>(count - 1));
      at += count - 1;
    }
    *at++ = 'e';
    at = std::to_chars(at, limit, exponent).ptr;
  } else if (exponent < 0) {
    *at++ = '0';
    *at++ = '.';
    for (int i = 0; i < -exponent - 1; ++i) *at++ = '0';
    std::memcpy(at, digits, static_cast<std::size_t>(count));
    at += count;
  } else if (exponent + 1 >= count) {
    std::memcpy(at, digits, static_cast<std::size_t>(count));
    at += count;
    for (int i = 0; i < exponent + 1 - count; ++i) *at++ = '0';
    *at++ = '.';
    *at++ = '0';
  } else {
    std::memcpy(at, digits, static_cast<std::size_t>(exponent + 1));
    at += exponent + 1;
    *at++ = '.';
    std::memcpy(at, digits + exponent + 1, static_cast<std::size_t>(count - exponent - 1));
    at += count - exponent - 1;
  }
  return at;
}

void append_number(std::string& out, double value) {
  char text[kNumberTextMax];
  out.append(text, static_cast<std::size_t>(write_number(text, value) - text));
}

std::string format_number(double value) {
  std::string out;
  append_number(out, value);
  return out;
}

}  // namespace benthorix::engine::core
