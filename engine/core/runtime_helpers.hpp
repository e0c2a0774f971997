#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/input/descent_segment.hpp"
#include "engine/input/loop_mode.hpp"
#include "engine/input/plan_config.hpp"
#include "engine/plan/plan_outcome.hpp"
#include "engine/plan/unresolvable_reason.hpp"
#include "engine/planner/deco_model.hpp"

// Helpers every scenario planner uses around the schedule rows.
namespace benthorix::engine::core {

// One leg of the descent, metres and metres per minute.
struct DescentLeg {
  double from_m = 0.0;
  double to_m = 0.0;
  double rate_m_per_min = 0.0;
  bool operator==(const DescentLeg&) const = default;
};

// The planner input of one scenario: its own configuration copy, its gases (limited by the scenario's
// oxygen cap) and, for each, the position of the gas in the plan's list.
struct ScenarioGasList {
  input::PlanConfig config;
  std::vector<gas::ResolvedGas> gases{};
  std::vector<std::size_t> plan_indices{};
  bool operator==(const ScenarioGasList&) const = default;
};

// The loop kind a row records for the plan's loop mode: none for a setpoint loop.
std::optional<LoopModeKind> row_loop_mode(const input::LoopMode& loop_mode);

// The GasSwitch row at depth_m and runtime_min, without tissues. With a gas: its label and ppO2 on
// open circuit; without: label, ppO2 and circuit of the last row (none and closed circuit when there
// is no row). The ceiling is the last row's (0 without one).
RuntimeRow gas_switch_row(std::span<const RuntimeRow> rows, const input::LoopMode& loop_mode, double surface_bar,
                          double bar_per_metre, double cns_percent, double otu, double runtime_min, double depth_m,
                          const gas::ResolvedGas* gas);

// Appends the GasSwitch row of gas_switch_row, with the model's compartment report at the row's
// ambient pressure when include_tissues is set.
template <planner::DecoModel M>
void append_segment(std::vector<RuntimeRow>& rows, const M& model,
                    const planner::ModelState<typename M::Tissues>& state, const input::LoopMode& loop_mode,
                    bool include_tissues, double surface_bar, double bar_per_metre, double cns_percent, double otu,
                    double runtime_min, double depth_m, const gas::ResolvedGas* gas) {
  RuntimeRow row =
      gas_switch_row(rows, loop_mode, surface_bar, bar_per_metre, cns_percent, otu, runtime_min, depth_m, gas);
  if (include_tissues) {
    const double ambient = ambient_pressure_at_depth(depth_m, surface_bar, bar_per_metre).value();
    row.tissues = model.tissue_report(state.tissues, ambient, surface_bar);
  }
  rows.push_back(std::move(row));
}

// The descent legs from start_m to target_m along the configured segments; a segment without an end
// depth runs to open_end_m. A missing or unusable rate is 20 m/min; the last segment's rate carries
// the descent on to the target when the segments end short of it.
std::vector<DescentLeg> descent_profile(std::span<const input::DescentSegment> segments, double open_end_m,
                                        double start_m, double target_m);

// Leaves the outcome without a schedule: no rows, no gas tables, zero summary figures, no first stop,
// no closed-circuit budget, and `reason` as its only unresolvable reason. Warnings stay.
void clear_schedule(plan::PlanOutcome& outcome, plan::UnresolvableReason reason);

// The scenario's own gas list: the plan's gases at `indices` (indices past the list skipped), each
// with its ppO2 ceiling lowered to cap_bar and its switch depth limited to its open-circuit limits
// and its operating depth. An air-break gas index is renumbered into the scenario's list, or the air
// breaks dropped when their gas is not in it.
ScenarioGasList scenario_gas_list(const input::PlanConfig& config, std::span<const gas::ResolvedGas> gases,
                                  double surface_bar, double bar_per_metre, double cap_bar,
                                  std::span<const std::size_t> indices);

}  // namespace benthorix::engine::core
