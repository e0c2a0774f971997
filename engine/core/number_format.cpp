#include "engine/core/number_format.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/invariant.hpp"

namespace benthorix::engine::core {

namespace {

constexpr double kTwoTo53 = 9007199254740992.0;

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

#if !defined(__SSE2__)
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
#endif

#if defined(__SSE2__)
// The digits of the two halves high, low < 10^8 as 16 characters, high's first: each half split in
// two four-digit parts, each part spread over four 16-bit lanes and divided there by 1000, 100, 10
// and 1 with multiply-high steps (exact below 10^4), then each lane less ten times the lane before.
__m128i sixteen_digit_text(std::uint64_t high, std::uint64_t low) {
  const __m128i halves = _mm_set_epi64x(static_cast<long long>(low), static_cast<long long>(high));
  const __m128i firsts = _mm_srli_epi64(_mm_mul_epu32(halves, _mm_set1_epi32(static_cast<int>(0xD1B71759U))), 45);
  const __m128i lasts = _mm_sub_epi32(halves, _mm_mul_epu32(firsts, _mm_set1_epi32(10000)));
  // Four times each part, so that the multiply-high steps keep enough bits: 16-bit lanes
  // [first, last, 0, 0] per half.
  const __m128i parts = _mm_slli_epi64(_mm_or_si128(firsts, _mm_slli_epi64(lasts, 16)), 2);
  const __m128i high_pairs = _mm_unpacklo_epi16(parts, parts);
  const __m128i low_pairs = _mm_unpackhi_epi16(parts, parts);
  constexpr auto lane = [](int value) { return static_cast<short>(static_cast<std::uint16_t>(value)); };
  const __m128i divide = _mm_set_epi16(lane(32768), lane(13108), lane(5243), lane(8389), lane(32768), lane(13108),
                                       lane(5243), lane(8389));
  const __m128i shift = _mm_set_epi16(lane(1 << 15), lane(1 << 13), lane(1 << 11), lane(1 << 7), lane(1 << 15),
                                      lane(1 << 13), lane(1 << 11), lane(1 << 7));
  const auto digits = [&](__m128i four_times_parts) {
    const __m128i quotients = _mm_mulhi_epu16(_mm_mulhi_epu16(four_times_parts, divide), shift);
    return _mm_sub_epi16(quotients, _mm_slli_epi64(_mm_mullo_epi16(quotients, _mm_set1_epi16(10)), 16));
  };
  const __m128i values = _mm_packus_epi16(digits(_mm_unpacklo_epi32(high_pairs, high_pairs)),
                                          digits(_mm_unpacklo_epi32(low_pairs, low_pairs)));
  return _mm_add_epi8(values, _mm_set1_epi8('0'));
}

void store_eight_digits(char* at, std::uint64_t n) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(at), sixteen_digit_text(n, 0));
}

// Writes the 16 digits of n < 10^16 at `at`, leading zeros included.
void store_sixteen_digits(char* at, std::uint64_t n) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), sixteen_digit_text(n / 100000000, n % 100000000));
}
#else
void store_eight_digits(char* at, std::uint64_t n) {
  const std::uint64_t text = eight_digits(n);
  std::memcpy(at, &text, 8);
}

// Writes the 16 digits of n < 10^16 at `at`, leading zeros included.
void store_sixteen_digits(char* at, std::uint64_t n) {
  store_eight_digits(at, n / 100000000);
  store_eight_digits(at + 8, n % 100000000);
}
#endif

// Drops the '0's that end the digits from `first` to `end`, of which one at least is not '0',
// eight at a time: the trailing zeros of a figure's fraction are laid out and then cut, which is
// cheaper than dividing them out of its digits.
char* drop_trailing_zeros(const char* first, char* end) {
  while (end - first >= 8) {
    std::uint64_t word;
    std::memcpy(&word, end - 8, 8);
    // The last digit is the word's highest byte; a '0' is a zero byte once the '0's are taken off.
    const std::uint64_t not_zeros = word ^ 0x3030303030303030ULL;
    if (not_zeros != 0) return end - std::countl_zero(not_zeros) / 8;
    end -= 8;
  }
  while (end[-1] == '0') --end;
  return end;
}

// Lays out `digits` / 10^fraction_digits (0 < fraction_digits <= 20, digits < 10^19), a decimal
// that reads back to the non-whole `magnitude` < 1e15, in fixed form at `at`, which has 28 bytes
// of room, without the fraction's trailing zeros. Its whole part is floor(magnitude): an integer
// between the two would read back to itself, not to magnitude. The fraction's digits go out in
// blocks of eight from its first digit, its trailing block scaled up, so that the zeros past its
// end fall in the room and are not text.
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
  return drop_trailing_zeros(at, at + fraction_digits);
}

__extension__ typedef unsigned __int128 Wide;

constexpr int kMostFractionDigits = 20;  // 17 significant digits of a number from 1e-4 on

// 5^d for d up to 20, below 2^47: 10^d is 5^d · 2^d, and the 2^d cancels against the power of two
// a scaled mantissa is divided by, so a product of a mantissa and 5^d fits 128 bits with one
// multiplication.
constexpr std::array<std::uint64_t, kMostFractionDigits + 1> kPowersOfFive = [] {
  std::array<std::uint64_t, kMostFractionDigits + 1> powers{};
  std::uint64_t power = 1;
  for (auto& entry : powers) {
    entry = power;
    power *= 5;
  }
  return powers;
}();

// For a binary exponent -n (n from 1 to 66, the non-whole numbers from 1e-4 up), the fewest
// fractional digits d with 10^d >= 2^n: the first scale at which a double's half-ulp interval,
// one ulp = 2^-n wide, is at least one unit wide and so holds an integer.
constexpr std::array<std::uint8_t, 67> kFractionDigitsForUlp = [] {
  std::array<std::uint8_t, 67> digits{};
  for (std::size_t n = 1; n < digits.size(); ++n) {
    std::uint8_t d = 0;
    Wide power = 1;
    while (power < (Wide{1} << n)) {
      power *= 10;
      ++d;
    }
    digits[n] = d;
  }
  return digits;
}();

// x / 2^shift, floored, for 0 < shift < 64 and a quotient below 2^64.
std::uint64_t shift_down(Wide x, int shift) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  const auto low = static_cast<std::uint64_t>(x);
  return high << (64 - shift) | low >> shift;
}

// The shortest fixed text of a positive non-whole `magnitude` in [1e-4, 1e15), or nullptr when
// its digits would not fit the layout (never in this range). Exact, in integers: the magnitude is
// m·2^e, and a decimal reads back to it when it lies in the half-ulp interval around it (its ends
// included when m is even, as reading rounds a tie to the even mantissa; the gap below a power of
// two is half the gap above). With d fractional digits the integers c with c / 10^d in the
// interval are a range [low, high]. At the fewest d with 10^d >= 2^-e the interval is at least a
// unit wide, so there is such a c, and under ten units wide, so it holds at most one multiple of
// ten: that one, when there is one, is the only decimal with fewer digits, and its zeros cut
// gives the fewest. Otherwise the decimals of d digits are the shortest, and the one nearest to
// magnitude·10^d (a tie to the even one), kept within the range, is the closest, which is what
// the shortest round-trip conversion writes.
char* write_shortest_fixed(char* at, double magnitude) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t m = fraction | (std::uint64_t{1} << 52);
  const int e = biased - 1075;  // magnitude = m · 2^e
  if (e >= 0 || e < -66) return nullptr;
  const bool inclusive = (m & 1) == 0;
  const std::uint64_t centre = m << 2;  // the interval's ends and the magnitude in units of 2^(e − 2)
  const std::uint64_t below_gap = fraction == 0 && biased > 1 ? 1 : 2;
  const int d = kFractionDigitsForUlp[static_cast<std::size_t>(-e)];
  // magnitude · 10^d = centre · 5^d / 2^shift, and shift is from 2 to 48, as d is at most −e.
  const int shift = 2 - e - d;
  const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
  const std::uint64_t five = kPowersOfFive[static_cast<std::size_t>(d)];
  const Wide exact = Wide{centre} * five;
  const Wide low_scaled = exact - Wide{below_gap * five};
  const Wide high_scaled = exact + Wide{2 * five};
  if (static_cast<std::uint64_t>(high_scaled >> 64) >> shift != 0) return nullptr;  // never: 17 digits suffice
  const bool low_on_unit = (static_cast<std::uint64_t>(low_scaled) & mask) == 0;
  const bool high_on_unit = (static_cast<std::uint64_t>(high_scaled) & mask) == 0;
  std::uint64_t first = shift_down(low_scaled, shift) + (low_on_unit ? 0 : 1);  // ceiling
  std::uint64_t last = shift_down(high_scaled, shift);                          // floor
  if (!inclusive) {
    if (low_on_unit) ++first;
    if (high_on_unit) --last;
  }
  // At a power of two the interval is three quarters as wide; at every power of two from 2^-13
  // to 2^49 it still holds an integer at d.
  if (first > last) return nullptr;
  std::uint64_t digits = last - last % 10;
  if (digits < first) {
    std::uint64_t nearest = shift_down(exact, shift);
    const std::uint64_t rest = static_cast<std::uint64_t>(exact) & mask;
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (nearest & 1) != 0)) ++nearest;
    digits = nearest < first ? first : nearest > last ? last : nearest;
  }
  if (digits >= kWholePowersOfTen[19]) return nullptr;  // never: 17 significant digits suffice
  return write_fixed_decimal(at, magnitude, digits, d);
}

// The text of a positive finite `magnitude` that the fast paths below do not write, at `at`,
// which has room up to `limit`: kept out of write_number so that its buffers and library calls
// do not weigh on every figure.
[[gnu::noinline]] char* write_general_number(char* at, char* limit, double magnitude) {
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

}  // namespace

char* write_number(char* at, double value) {
  if (!std::isfinite(value)) [[unlikely]] {
    if (std::isnan(value)) {
      std::memcpy(at, "NaN", 3);
      return at + 3;
    }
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
  // The round trip through a 64-bit integer tells a whole number in two conversions, where the
  // library's trunc is a longer sequence on machines without SSE4.1.
  if (magnitude < kTwoTo53 && static_cast<double>(static_cast<std::int64_t>(magnitude)) == magnitude) {
    const auto whole = static_cast<std::uint64_t>(magnitude);
    // Most whole figures of a plan (minutes, depths, counts) have one or two digits.
    if (whole < 10) {
      *at = static_cast<char>('0' + whole);
      std::memcpy(at + 1, ".0", 2);
      return at + 3;
    }
    if (whole < 100) {
      std::memcpy(at, kDigitPairs + 2 * whole, 2);
      std::memcpy(at + 2, ".0", 2);
      return at + 4;
    }
    at = std::to_chars(at, limit, whole).ptr;
    *at++ = '.';
    *at++ = '0';
    return at;
  }
  // Nearly every figure of a plan is a non-whole number in this range.
  if (magnitude >= 1e-4 && magnitude < 1e15) {
    if (char* end = write_shortest_fixed(at, magnitude)) return end;
  }
  return write_general_number(at, limit, magnitude);
}

char* NumberTextCache::write_and_keep(char* at, double value, Entry& entry) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  char* const end = write_number(at, value);
  const auto size = static_cast<std::size_t>(end - at);
  if (size <= sizeof entry.text) {
    // The room past the text is the caller's too, so the entry takes a fixed length in one copy.
    std::memcpy(entry.text, at, sizeof entry.text);
    entry.size = static_cast<std::uint8_t>(size);
    entry.bits = bits;
  }
  return end;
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
