#include "engine/planner/leading_compartments.hpp"

#include <cstddef>

namespace benthorix::engine::planner {

void mark_leading_and_controlling(std::span<CompartmentReport> report) {
  if (report.empty()) return;
  std::size_t leading = 0;
  std::size_t controlling = 0;
  for (std::size_t i = 0; i < report.size(); ++i) {
    report[i].is_leading = false;
    report[i].is_controlling = false;
    // ">=" hands ties to the later compartment; a NaN best is replaced by the next number.
    const auto& best_sat = report[leading].saturation_percent;
    if (report[i].saturation_percent >= best_sat || best_sat != best_sat) leading = i;
    const auto& best_gf = report[controlling].gf_percent;
    if (report[i].gf_percent >= best_gf || best_gf != best_gf) controlling = i;
  }
  report[leading].is_leading = true;
  report[controlling].is_controlling = true;
}

}  // namespace benthorix::engine::planner
