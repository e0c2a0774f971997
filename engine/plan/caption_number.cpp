#include "engine/plan/caption_number.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "engine/core/number_format.hpp"

namespace benthorix::engine::plan {

std::string caption_number(double value) {
  if (!std::isfinite(value)) return core::format_number(value);
  const double whole = std::round(value);
  // Adding 0.0 turns a negative zero into "0".
  if (std::fabs(value - whole) <= 1e-9) {
    // Below 2^53 the whole number is its integer's digits; the common case skips the format call.
    if (std::fabs(whole) < 9007199254740992.0) {
      char text[24];
      const auto end = std::to_chars(text, text + sizeof text, static_cast<std::int64_t>(whole)).ptr;
      return std::string(text, end);
    }
    return fmt::format("{:.0f}", whole + 0.0);
  }
  return fmt::format("{:.1f}", value);
}

double round_up_to_tenth(double value) {
  if (!(value > 1e-6)) return 0.0;
  return std::ceil(10.0 * value - 1e-9) / 10.0;
}

}  // namespace benthorix::engine::plan
