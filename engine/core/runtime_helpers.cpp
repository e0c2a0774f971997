/*
 * Builds the pieces a scenario planner puts around its schedule: gas-switch rows, descent legs, a
 * cleared outcome and the scenario's own gas list. The functions keep no state and work on what
 * the caller passes in. Unusable rates, depths and gas indices are replaced or skipped here and do
 * not raise an error.
 */
#include "engine/core/runtime_helpers.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/gas_properties.hpp"
#include "engine/core/invariant_reasons.hpp"
#include "engine/core/water.hpp"
#include "engine/plan/plan_input_copies.hpp"

namespace benthorix::engine::core {

namespace {

constexpr double kDefaultDescentRateMPerMin = 20.0;
// Spans no longer than this count as rounding noise and produce no leg.
constexpr double kDepthEpsilonM = 1e-9;

// Zero, negative, NaN and infinite rates all fall back to the default.
double usable_rate(double rate_m_per_min) {
  return std::isfinite(rate_m_per_min) && rate_m_per_min > 0.0 ? rate_m_per_min : kDefaultDescentRateMPerMin;
}

double depth_or_zero(double depth_m) { return std::isfinite(depth_m) && depth_m >= 0.0 ? depth_m : 0.0; }

}  // namespace

std::optional<LoopModeKind> row_loop_mode(const input::LoopMode& loop_mode) {
  // The cases are positions in the loop mode's variant, so reordering its alternatives would
  // change the result without a compile error.
  switch (loop_mode.value.index()) {
    case 1:
      return LoopModeKind::Manual;
    case 2:
      return LoopModeKind::SemiClosed;
    default:
      return std::nullopt;
  }
}

RuntimeRow gas_switch_row(std::span<const RuntimeRow> rows, const input::LoopMode& loop_mode, double surface_bar,
                          double bar_per_metre, double cns_percent, double otu, double runtime_min, double depth_m,
                          const gas::ResolvedGas* gas) {
  const AmbientPressureBar ambient = ambient_pressure_at_depth(depth_m, surface_bar, bar_per_metre);
  RuntimeRow row;
  if (gas != nullptr) {
    row.gas = gas::gas_label(gas->fo2, gas->fhe);
    row.ppo2 = PpO2Bar::invariant(gas->fo2 * ambient.value(), reason::kPpO2FractionTimesAmbient).value();
    row.mode = CircuitMode::OC;
  } else if (!rows.empty()) {
    row.gas = rows.back().gas;
    row.ppo2 = rows.back().ppo2;
    row.mode = rows.back().mode;
  } else {
    row.ppo2 = std::nullopt;
    row.mode = CircuitMode::CC;
  }
  // The ceiling carries over even when a gas is given; nothing is recomputed here.
  row.ceiling_m = rows.empty() ? 0.0 : rows.back().ceiling_m;
  row.time_min = runtime_min;
  row.depth_m = depth_m;
  row.cns_percent = cns_percent;
  row.otu = otu;
  row.step_type = StepType::GasSwitch;
  row.loop_mode = row_loop_mode(loop_mode);
  return row;
}

std::vector<DescentLeg> descent_profile(std::span<const input::DescentSegment> segments, double open_end_m,
                                        double start_m, double target_m) {
  std::vector<DescentLeg> legs;
  double prev = 0.0;
  for (const input::DescentSegment& segment : segments) {
    // fmin/fmax take the other operand when one is NaN.
    const double end = segment.to_depth_m ? std::fmin(*segment.to_depth_m, open_end_m) : open_end_m;
    // Each segment begins where the previous one ended, but never above start_m. Starting at 35 m
    // with segments to 30 m and then open to 50 m, the first yields 35 to 30 and is skipped, and
    // the second yields 35 to 50.
    const double from = std::fmax(prev, start_m);
    const double to = std::fmin(end, target_m);
    if (to > from + kDepthEpsilonM) {
      legs.push_back({depth_or_zero(from), depth_or_zero(to), usable_rate(segment.rate_m_per_min)});
    }
    if (end >= target_m) break;
    // Advances even when no leg was added, so a segment wholly above the start still moves the
    // walk on.
    prev = end;
  }
  const double reached = legs.empty() ? start_m : legs.back().to_m;
  if (reached < target_m - kDepthEpsilonM) {
    // The rate is that of the last configured segment, even if it produced no leg. With segments
    // to 60 m at 9 and open at 30, an open end of 45 and a target of 50, the legs are 0 to 45 at 9
    // and 45 to 50 at 30.
    const double rate = segments.empty() ? kDefaultDescentRateMPerMin : usable_rate(segments.back().rate_m_per_min);
    legs.push_back({depth_or_zero(reached), depth_or_zero(target_m), rate});
  }
  return legs;
}

// Fields are reset one by one, so a new schedule figure in the summary has to be added here too.
void clear_schedule(plan::PlanOutcome& outcome, plan::UnresolvableReason reason) {
  outcome.steps.clear();
  plan::PlanSummary& summary = outcome.summary;
  summary.gas_consumption.clear();
  summary.level_gas_ledger.clear();
  summary.gas_ledger.clear();
  summary.first_stop_depth_m.reset();
  summary.max_depth_m = 0.0;
  summary.total_runtime_min = 0.0;
  summary.tts_min = 0.0;
  summary.cns_percent = 0.0;
  summary.otu = 0.0;
  summary.ccr_gas_plan.reset();
  summary.unresolvable = std::move(reason);
}

ScenarioGasList scenario_gas_list(const input::PlanConfig& config, std::span<const gas::ResolvedGas> gases,
                                  double surface_bar, double bar_per_metre, double cap_bar,
                                  std::span<const std::size_t> indices) {
  ScenarioGasList list{.config = plan::clone_plan_config(config)};
  for (const std::size_t index : indices) {
    if (index >= gases.size()) continue;
    gas::ResolvedGas gas = gases[index];
    // The open-circuit limit, when set, replaces the gas's general ceiling before the cap applies:
    // 1.2 stays 1.2 under a cap of 1.4, and 1.6 becomes 1.4. This must precede the operating depth
    // below, which is computed from the lowered value.
    gas.max_ppo2 = std::fmin(cap_bar, gas.limits_oc.max_ppo2.value_or(gas.max_ppo2));
    std::optional<double> switch_depth = gas.switch_depth_m;
    // The shallowest depth wins; a gas without a switch depth takes the first limit it meets.
    const auto limit = [&](double depth_m) {
      switch_depth = switch_depth ? std::fmin(*switch_depth, depth_m) : depth_m;
    };
    if (gas.limits_oc.switch_depth_m) limit(*gas.limits_oc.switch_depth_m);
    const std::optional<double> mod = max_operating_depth(gas.max_ppo2, gas.fo2, surface_bar, bar_per_metre);
    if (mod && std::isfinite(*mod)) limit(*mod);
    gas.switch_depth_m = switch_depth;
    list.gases.push_back(std::move(gas));
    // Pushed together with the gas, so both lists stay parallel when an index is skipped.
    list.plan_indices.push_back(index);
  }
  if (auto& breaks = list.config.air_breaks; breaks && breaks->break_gas_index) {
    const auto found = std::find(list.plan_indices.begin(), list.plan_indices.end(), *breaks->break_gas_index);
    if (found != list.plan_indices.end()) {
      // For plan indices {2, 0, 1}, break gas 0 becomes position 1.
      breaks->break_gas_index = static_cast<std::size_t>(found - list.plan_indices.begin());
    } else {
      breaks.reset();
    }
  }
  return list;
}

}  // namespace benthorix::engine::core
