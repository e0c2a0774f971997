#include "engine/core/number_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "engine/core/invariant.hpp"

namespace benthorix::engine::core {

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
  if (magnitude < 9007199254740992.0 && magnitude == std::trunc(magnitude)) {
    at = std::to_chars(at, limit, static_cast<std::uint64_t>(magnitude)).ptr;
    *at++ = '.';
    *at++ = '0';
    return at;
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
