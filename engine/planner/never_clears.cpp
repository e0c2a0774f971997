/*
 * Builds the two reasons an ascent can give for having no schedule. Both carry the kind
 * DecoNeverClears, so code that looks at the kind alone cannot tell a wait that ran out from steps
 * that ran out; only the text does.
 */
#include "engine/planner/never_clears.hpp"

#include <fmt/format.h>

#include <string>

#include "engine/core/number_format.hpp"

#include "engine/plan/message_number.hpp"

namespace benthorix::engine::planner {

plan::UnresolvableReason deco_never_clears_reason(double depth_m) {
  // The text shows the depth through fixed_number with 0 decimals, while the reason itself carries
  // depth_m as it was passed in.
  return plan::UnresolvableReason{
      plan::UnresolvableKind::DecoNeverClears,
      "Decompression never clears at " + plan::fixed_number(depth_m, 0) +
          " m on the configured gradient factors and available gas, so this dive has no schedule: the surfacing "
          "ceiling stays above the stop however long the diver waits. Raise GF_high or add a higher-O\u2082 "
          "decompression gas.",
      depth_m};
}

plan::UnresolvableReason pass_limit_reason(double depth_m, unsigned pass_limit, double min_stop_min,
                                           double stop_increment_m) {
  // The two settings go through format_number instead of the depth's 0-decimal form, because a
  // stop time such as 0.5 min would mean something else as a whole number.
  return plan::UnresolvableReason{
      plan::UnresolvableKind::DecoNeverClears,
      fmt::format("The ascent stopped at {} m after {} steps, so this dive has no schedule: with a minimum stop "
                  "time of {} min and a stop spacing of {} m each step is too small to reach the surface. Raise the "
                  "minimum stop time or the stop spacing and plan again.",
                  plan::fixed_number(depth_m, 0), pass_limit, core::format_number(min_stop_min),
                  core::format_number(stop_increment_m)),
      depth_m};
}

}  // namespace benthorix::engine::planner
