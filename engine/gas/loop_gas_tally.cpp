/*
 * Sums up what a runtime asks of the loop: minutes, pressure rises and depths. One pass finds the
 * overall depth, so even a single row counts; a second walks pairs of rows and books each segment
 * on its later row.
 */
#include "engine/gas/loop_gas_tally.hpp"

#include <cmath>

namespace benthorix::engine::gas {

LoopGasTally loop_gas_by_label(std::span<const core::RuntimeRow> rows, double bar_per_metre) {
  LoopGasTally tally;
  for (const auto& row : rows) tally.max_depth_m = std::fmax(tally.max_depth_m, row.depth_m);
  // A runtime names one gas on row after row: its deepest entry is looked up only when it changes.
  auto deepest = tally.max_depth_by_label.end();
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const core::RuntimeRow& from = rows[i - 1];
    const core::RuntimeRow& next = rows[i];
    // Time running backwards, or a NaN time, counts as zero minutes.
    const double dt = std::fmax(next.time_min - from.time_min, 0.0);
    (next.step_type == core::StepType::Stop ? tally.deco_min : tally.working_min) += dt;
    const double rise_bar = (next.depth_m - from.depth_m) * bar_per_metre;
    if (rise_bar > 0.0) tally.descent_rise_bar[next.gas] += rise_bar;
    if (deepest == tally.max_depth_by_label.end() || deepest->first != next.gas) {
      const auto [it, inserted] = tally.max_depth_by_label.try_emplace(next.gas, next.depth_m);
      // Map iterators survive later insertions, so this one can be kept between rows.
      deepest = it;
      if (inserted) continue;
    }
    deepest->second = std::fmax(deepest->second, next.depth_m);
  }
  return tally;
}

}  // namespace benthorix::engine::gas
