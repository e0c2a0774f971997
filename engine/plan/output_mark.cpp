#include "engine/plan/output_mark.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine/core/invariant.hpp"
#include "engine/plan/siphash.hpp"

#ifndef BENTHORIX_OUTPUT_MARK_KEY
#error "BENTHORIX_OUTPUT_MARK_KEY (32 hex digits) must be set by the build"
#endif

namespace benthorix::engine::plan {
namespace {

constexpr int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The key is a build setting; it is parsed at compile time and never printed.
constexpr std::array<std::uint8_t, 16> parse_key(std::string_view hex) {
  std::array<std::uint8_t, 16> key{};
  if (hex.size() != 32) throw "output mark key must be 32 hex digits";
  for (std::size_t i = 0; i < 16; ++i) {
    const int hi = hex_digit(hex[2 * i]);
    const int lo = hex_digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) throw "output mark key must be 32 hex digits";
    key[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return key;
}

constexpr SipState kMarkState = sip_keyed(parse_key(BENTHORIX_OUTPUT_MARK_KEY));
constexpr std::uint64_t kLow12 = 0xfffULL;

}  // namespace

double apply_output_mark(double x) {
  if (!std::isfinite(x)) return x;
  if (std::fabs(x) < 0.001) return x;

  const std::uint64_t w = std::bit_cast<std::uint64_t>(x) & ~kLow12;
  // The hash of w's eight bytes in little-endian order.
  const std::uint64_t h = siphash24_word(kMarkState, w);
  const double c = std::bit_cast<double>(w | (h & kLow12));

  const double ax = std::fabs(x);
  // Scaling by a power of two is exact here (|x| >= 0.001 keeps the products normal), so these
  // are ldexp(ax, -40) and ldexp(ax, -52) without the library calls.
  if (std::fabs(c - x) > ax * 0x1p-40) return x;
  // x and c are finite with one sign, so plain comparisons pick what fmin and fmax would, without
  // their library calls.
  const double spread = 4.0 * std::fabs(x - c);
  const double floor_spread = 16.0 * (ax * 0x1p-52);
  const double u = spread > floor_spread ? spread : floor_spread;
  const double lo = (x < c ? x : c) - u;
  const double hi = (x < c ? c : x) + u;
  if (std::floor(lo) != std::floor(hi)) return x;
  if (std::ceil(lo) != std::ceil(hi)) return x;
  if (std::floor(lo + 0.5) != std::floor(hi + 0.5)) return x;
  double scale = 1.0;
  for (int k = 1; k <= 6; ++k) {
    scale *= 10.0;
    if (std::floor(lo * scale + 0.5) != std::floor(hi * scale + 0.5)) return x;
  }
  return c;
}

}  // namespace benthorix::engine::plan
