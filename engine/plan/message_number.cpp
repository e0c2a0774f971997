/*
 * Formats a double with a fixed number of decimals and leaves NaN and infinities to the shared
 * formatter.
 */
#include "engine/plan/message_number.hpp"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/number_format.hpp"

namespace benthorix::engine::plan {

std::string fixed_number(double value, int decimals) {
  if (!std::isfinite(value)) return core::format_number(value);
  return fmt::format("{:.{}f}", value, decimals);
}

}  // namespace benthorix::engine::plan
