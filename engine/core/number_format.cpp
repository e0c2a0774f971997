#include "engine/core/number_format.hpp"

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
// fewest.
char* write_short_decimal(char* at, double magnitude) {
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

  char text[24];
  const int count = static_cast<int>(std::to_chars(text, text + sizeof text, digits).ptr - text);
  if (count <= fraction_digits) {
    *at++ = '0';
    *at++ = '.';
    for (int i = 0; i < fraction_digits - count; ++i) *at++ = '0';
    std::memcpy(at, text, static_cast<std::size_t>(count));
    return at + count;
  }
  const auto whole = static_cast<std::size_t>(count - fraction_digits);
  std::memcpy(at, text, whole);
  at += whole;
  *at++ = '.';
  std::memcpy(at, text + whole, static_cast<std::size_t>(fraction_digits));
  return at + fraction_digits;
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
  if (char* end = write_short_decimal(at, magnitude)) return end;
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
