/*
 * Builds a runtime row that marks a gas switch, without changing the tensions. Gas, ppO2 and mode
 * come from the new gas or are copied from the last row, and the finished row is appended at the
 * end.
 */
#include "engine/thalmann/gas_switch_row.hpp"

#include <cmath>

#include "engine/core/invariant_reasons.hpp"
#include "engine/core/quantity.hpp"
#include "engine/core/runtime_helpers.hpp"

namespace benthorix::engine::thalmann {
namespace {

double row_ambient_bar(double depth_m, double surface_bar, double bar_per_metre) {
  // NaN, infinite and negative depths count as the surface for the pressure; the row still stores
  // the depth it was given.
  const double depth = std::isfinite(depth_m) && depth_m >= 0.0 ? depth_m : 0.0;
  return core::AmbientPressureBar::invariant(surface_bar + depth * bar_per_metre, core::reason::kAmbientFromDepth)
      .value();
}

}  // namespace

void append_segment(std::vector<core::RuntimeRow>& rows, const ThalmannModel& model, const ThalmannTissues& tissues,
                    const input::LoopMode& loop_mode, bool include_tissues, double surface_bar,
                    double bar_per_metre, double cns_percent, double otu, double time_min, double depth_m,
                    const gas::ResolvedGas* gas) {
  core::RuntimeRow row;
  // The ambient pressure is computed, and so checked, only when a gas or a tissue report needs it.
  if (gas != nullptr) {
    const double ambient = row_ambient_bar(depth_m, surface_bar, bar_per_metre);
    row.gas = gas::gas_label(gas->fo2, gas->fhe);
    row.ppo2 = core::PpO2Bar::invariant(ambient * gas->fo2, core::reason::kPpO2FractionTimesAmbient).value();
    row.mode = core::CircuitMode::OC;
  } else if (!rows.empty()) {
    row.gas = rows.back().gas;
    row.ppo2 = rows.back().ppo2;
    row.mode = rows.back().mode;
  } else {
    row.mode = core::CircuitMode::CC;
  }
  // The ceiling is carried over, not recomputed from the tensions passed in.
  row.ceiling_m = rows.empty() ? 0.0 : rows.back().ceiling_m;
  row.time_min = time_min;
  row.depth_m = depth_m;
  row.cns_percent = cns_percent;
  row.otu = otu;
  row.step_type = core::StepType::GasSwitch;
  row.loop_mode = core::row_loop_mode(loop_mode);
  if (include_tissues) {
    // The model reports against the clamped surface pressure; the ambient pressure is the row's own.
    row.tissues = model.tissue_report(tissues, row_ambient_bar(depth_m, surface_bar, bar_per_metre), surface_bar);
  }
  // Appending comes last, so an invariant that throws above leaves the runtime as it was.
  rows.push_back(std::move(row));
}

}  // namespace benthorix::engine::thalmann
