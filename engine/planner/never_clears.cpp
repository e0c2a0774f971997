#include "engine/planner/never_clears.hpp"

#include <string>

#include "engine/plan/message_number.hpp"

namespace benthorix::engine::planner {

plan::UnresolvableReason deco_never_clears_reason(double depth_m) {
  return plan::UnresolvableReason{
      plan::UnresolvableKind::DecoNeverClears,
      "Decompression never clears at " + plan::fixed_number(depth_m, 0) +
          " m on the configured gradient factors and available gas, so this dive has no schedule: the surfacing "
          "ceiling stays above the stop however long the diver waits. Raise GF_high or add a higher-O\u2082 "
          "decompression gas.",
      depth_m};
}

}  // namespace benthorix::engine::planner
