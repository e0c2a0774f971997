/*
 * Sets up a hybrid dive and flies it to the end of its last level, moving two decompression models
 * and the oxygen load forward together. hybrid_setup comes first and fixes the gases, pressures
 * and settings; fly_profile then walks the levels, applies change_depth or hold_depth to one
 * shared HybridState, and records a runtime row and a ceiling sample after each step. Because
 * fly_profile indexes the gas list, it needs at least one gas. A plan without gases goes through
 * plan_no_gas_fallback instead, which runs the Bühlmann model alone.
 */
#include "engine/hybrid/hybrid_profile.hpp"

#include <cmath>
#include <utility>

#include "engine/core/gas_choice.hpp"
#include "engine/core/oxygen.hpp"
#include "engine/core/runtime_helpers.hpp"
#include "engine/core/water.hpp"
#include "engine/hybrid/hybrid_ceilings.hpp"
#include "engine/plan/plan_issue.hpp"
#include "engine/plan/plan_warning.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"
#include "engine/planner/plan_with_model.hpp"
#include "engine/thalmann/kernel.hpp"
#include "engine/thalmann/rates.hpp"

namespace benthorix::engine::hybrid {
namespace {

using core::DiluentPreference;
using input::GasUseType;

// In minutes. Anything shorter counts as rounding residue, both when a descent leg is skipped and
// when the step loop decides it has finished.
constexpr double kShortestLegMin = 1e-9;
constexpr double kStepMin = 1.0;

// NaN, infinite and negative depths all become 0, the surface, so they cannot spread into the
// pressures.
double finite_depth(double depth_m) { return std::isfinite(depth_m) && depth_m > 0.0 ? depth_m : 0.0; }

double ambient_at(const HybridSetup& setup, double depth_m) {
  return core::ambient_pressure_at_depth(depth_m, setup.surface_bar, setup.bar_per_metre).value();
}

// List order decides among equals. The first pass wants a bottom or travel gas without a switch
// depth, the second takes any gas without one except CCR oxygen, and index 0 is the last resort.
// For a deco gas with a switch depth, then a diluent and a bottom gas without one, the result is
// 2. An empty list also gives 0, which is then no valid index.
std::size_t starting_gas_of(std::span<const gas::ResolvedGas> gases) {
  for (std::size_t i = 0; i < gases.size(); ++i) {
    const auto use = gases[i].use_type;
    if (!gases[i].switch_depth_m && (use == GasUseType::BottomGas || use == GasUseType::TravelGas)) return i;
  }
  for (std::size_t i = 0; i < gases.size(); ++i) {
    if (!gases[i].switch_depth_m && gases[i].use_type != GasUseType::CcrOxygen) return i;
  }
  return 0;
}

std::string label_of(const gas::ResolvedGas& gas) { return gas::gas_label(gas.fo2, gas.fhe); }

// Runs `hold` over `minutes` in pieces of at most one minute; each piece gets its length.
template <class Hold>
void in_minute_steps(double minutes, Hold&& hold) {
  // An infinite duration would keep the loop below running forever; it becomes 0 and yields no
  // steps, as do NaN and negative values.
  const double total = std::isfinite(minutes) && minutes > 0.0 ? minutes : 0.0;
  double flown = 0.0;
  // For 2.5 minutes the pieces are 1, 1 and 0.5. The tolerance keeps a sliver left by rounding
  // from becoming an extra row.
  while (total - flown > kShortestLegMin) {
    const double t = std::fmin(kStepMin, total - flown);
    // Advanced before the call, so that the flag passed to hold tells whether this piece completes
    // the total.
    flown += t;
    hold(t, flown >= total - kShortestLegMin);
  }
}

}  // namespace

HybridSetup hybrid_setup(const input::PlanInput& input) {
  HybridSetup setup;
  setup.surface_bar = core::surface_pressure_at_altitude(input.config.altitude_m);
  setup.bar_per_metre = core::bar_per_metre(input.config.water_type);
  // Needs the surface pressure and the bar per metre set above. starting_gas indexes this resolved
  // list, so the list must not be reordered afterwards.
  setup.gases = gas::gases_from_planned(gas::clamp_gas_switch_depths(input.gases, setup.surface_bar, setup.bar_per_metre));
  setup.ppo2_cap_bar = gas::clamp_max_ppo2(input.config.max_ppo2_deco);
  setup.starting_gas = starting_gas_of(setup.gases);
  for (const input::DiveLevel& level : input.levels) setup.deepest_level_m = std::fmax(setup.deepest_level_m, finite_depth(level.depth_m));
  setup.settings = input.config.hybrid_config.value_or(input::HybridPlanConfig{});
  return setup;
}

// The three updates touch separate parts of the state, so their order is free, but they must cover
// the same minutes or the models would stand at different times of the dive.
void hold_depth(HybridState& state, double minutes, const core::InspiredPressures& inspired, double ambient_bar) {
  const double n2 = inspired.pp_n2.value();
  const double he = inspired.pp_he.value();
  planner::buhlmann::Zhl16c{}.step(state.buhlmann, minutes, n2, he, ambient_bar);
  thalmann::step(thalmann::rates_for(state.thalmann.variant), state.thalmann.tissues, minutes, n2, he, ambient_bar);
  core::accumulate_oxygen_load(state.oxygen, inspired.pp_o2.value(), minutes);
}

void change_depth(HybridState& state, double minutes, const core::InspiredPressures& start, double start_ambient_bar,
                  const core::InspiredPressures& end, double end_ambient_bar) {
  const planner::SegmentPressures from{start.pp_n2.value(), start.pp_he.value(), start_ambient_bar};
  const planner::SegmentPressures to{end.pp_n2.value(), end.pp_he.value(), end_ambient_bar};
  planner::buhlmann::Zhl16c{}.integrate_segment(state.buhlmann, minutes, from, to);
  // This call takes the minutes last and the ambient pressures as separate arguments, unlike the
  // Bühlmann one. All of them are plain doubles, so a swapped pair would still compile.
  thalmann::integrate_segment(state.thalmann, from.pp_n2_bar, from.pp_he_bar, to.pp_n2_bar, to.pp_he_bar,
                              start_ambient_bar, end_ambient_bar, minutes);
  // A piece that runs from 0.4 to 1.2 bar is charged as 0.8 bar for its whole length.
  core::accumulate_oxygen_load(state.oxygen, (start.pp_o2.value() + end.pp_o2.value()) / 2.0, minutes);
}

// Follows the policy and its multipliers, whereas the timeline samples hold each model's plain
// ceiling.
double row_ceiling_m(const HybridState& state, const input::PlanConfig& config, const HybridSetup& setup) {
  return policy_ceiling_depth(state, config.gf_low, setup.surface_bar, setup.bar_per_metre, setup.settings).ceiling_m;
}

// The oxygen figures are running totals copied from the load, so the state must be advanced before
// its row is built.
core::RuntimeRow hybrid_row(const input::PlanConfig& config, core::StepType type, double time_min, double depth_m,
                            double ceiling_m, std::string gas_label, double ppo2_bar, const core::OxygenLoad& load) {
  core::RuntimeRow row;
  row.time_min = time_min;
  row.depth_m = depth_m;
  row.ceiling_m = ceiling_m;
  row.gas = std::move(gas_label);
  row.ppo2 = ppo2_bar;
  row.mode = config.ccr_mode ? core::CircuitMode::CC : core::CircuitMode::OC;
  row.step_type = type;
  row.cns_percent = load.cns_percent;
  row.otu = load.otu;
  return row;
}

HybridProfile fly_profile(const input::PlanInput& input, const HybridSetup& setup, HybridState start) {
  const input::PlanConfig& config = input.config;
  const std::span<const gas::ResolvedGas> gases = setup.gases;
  const gas::ResolvedGas& starting = gases[setup.starting_gas];
  HybridProfile profile;
  profile.state = std::move(start);
  // An alias into the result: each step below updates the state that is returned.
  HybridState& state = profile.state;

  // The first row: at the surface on the breathing gas.
  {
    const gas::ResolvedGas* diluent =
        config.ccr_mode ? core::best_diluent_at_depth(gases, 0.0, setup.surface_bar, setup.bar_per_metre,
                                                      DiluentPreference::DeepestReach)
                        : nullptr;
    const gas::ResolvedGas& breathed = diluent != nullptr ? *diluent : starting;
    // Holds for open circuit; in CCR mode the setpoint calculation below replaces it.
    double ppo2 = starting.fo2 * setup.surface_bar;
    if (config.ccr_mode) {
      const core::CcrSetpointBar setpoint = core::active_setpoint(config, 0.0, 0.0, false);
      // Nitrogen is the remainder, 1 - 0.18 - 0.45 = 0.37 for 18/45. The clamp stops fractions
      // that sum to slightly over 1 from giving a negative value.
      const double fn2 = std::fmax(0.0, 1.0 - breathed.fo2 - breathed.fhe);
      ppo2 = core::loop_inert_pressures(setup.surface_bar, setpoint, fn2, breathed.fhe).pp_o2.value();
    }
    // No ceiling sample goes with this row, so the timeline ends up one entry shorter than the
    // rows.
    profile.rows.push_back(hybrid_row(config, core::StepType::Level, 0.0, 0.0, 0.0, label_of(breathed), ppo2, state.oxygen));
  }

  double runtime = 0.0;
  double depth = 0.0;
  double deepest = 0.0;
  for (const input::DiveLevel& level : input.levels) {
    const double level_depth = finite_depth(level.depth_m);
    if (level_depth > depth) {
      for (const core::DescentLeg& leg :
           core::descent_profile(config.descent_segments, setup.deepest_level_m, depth, level_depth)) {
        const double rate = leg.rate_m_per_min;
        const double duration = (leg.to_m - leg.from_m) / rate;
        // Written as a negation so that NaN is skipped too, as from a leg of zero length at rate
        // 0.
        if (!(duration > kShortestLegMin)) continue;
        double at = leg.from_m;
        in_minute_steps(duration, [&](double t, bool last) {
          const double from_m = at;
          // The last piece lands exactly on the end of the leg, so rounding does not build up. A
          // leg from 0 to 50 m at 20 m/min ends its pieces at 20, 40 and 50 m.
          const double to_m = last ? leg.to_m : std::fmin(at + rate * t, leg.to_m);
          const gas::ResolvedGas* start_diluent = nullptr;
          const gas::ResolvedGas* end_diluent = nullptr;
          if (config.ccr_mode) {
            start_diluent = core::best_diluent_at_depth(gases, from_m, setup.surface_bar, setup.bar_per_metre,
                                                        DiluentPreference::DeepestReach);
            end_diluent = core::best_diluent_at_depth(gases, to_m, setup.surface_bar, setup.bar_per_metre,
                                                      DiluentPreference::DeepestReach);
          }
          // In CCR mode each end of the piece has its own best diluent, so the gas may change
          // within a piece. On open circuit the whole descent stays on the starting gas.
          const gas::ResolvedGas& start_gas = start_diluent != nullptr ? *start_diluent : starting;
          const gas::ResolvedGas& end_gas = end_diluent != nullptr ? *end_diluent : starting;
          const double p_from = ambient_at(setup, from_m);
          const double p_to = ambient_at(setup, to_m);
          // Uses the runtime before the piece, and the end uses runtime + t; runtime itself must
          // therefore not advance until both are known.
          const auto inspired_from =
              core::inspired_inert_pressures(config, start_gas, p_from, runtime, start_diluent, from_m, false);
          const auto inspired_to =
              core::inspired_inert_pressures(config, end_gas, p_to, runtime + t, end_diluent, to_m, false);
          change_depth(state, t, inspired_from, p_from, inspired_to, p_to);
          runtime += t;
          at = to_m;
          const double ppo2 = (inspired_from.pp_o2.value() + inspired_to.pp_o2.value()) / 2.0;
          profile.rows.push_back(hybrid_row(config, core::StepType::Descent, runtime, to_m,
                                            row_ceiling_m(state, config, setup), label_of(end_gas), ppo2, state.oxygen));
          push_ceiling_sample(profile.timeline, state, runtime, to_m, config.gf_low, setup.surface_bar,
                              setup.bar_per_metre);
        });
        depth = at;
      }
      // A skipped leg leaves the depth untouched, so the level depth is set here in any case.
      depth = std::fmax(depth, level_depth);
      deepest = std::fmax(deepest, depth);
    }

    // The level is flown where the diver is: never shallower than an earlier level.
    const gas::ResolvedGas& oc_gas =
        core::deco_gas_for_switch(gases, depth, setup.surface_bar, setup.bar_per_metre, setup.ppo2_cap_bar, nullptr);
    const gas::ResolvedGas* diluent =
        config.ccr_mode ? core::best_diluent_at_depth(gases, depth, setup.surface_bar, setup.bar_per_metre,
                                                      DiluentPreference::DeepestReach)
                        : nullptr;
    const double ambient = ambient_at(setup, depth);
    // Worked out once, since depth and gas stay fixed for the level; the runtime passed is that of
    // the level's start.
    const auto inspired = core::inspired_inert_pressures(config, oc_gas, ambient, runtime, diluent, deepest, false);
    const std::string label = label_of(diluent != nullptr ? *diluent : oc_gas);
    in_minute_steps(level.bottom_time_min, [&](double t, bool) {
      hold_depth(state, t, inspired, ambient);
      runtime += t;
      profile.rows.push_back(hybrid_row(config, core::StepType::Level, runtime, depth,
                                        row_ceiling_m(state, config, setup), label, inspired.pp_o2.value(),
                                        state.oxygen));
      push_ceiling_sample(profile.timeline, state, runtime, depth, config.gf_low, setup.surface_bar,
                          setup.bar_per_metre);
    });
  }
  profile.runtime_min = runtime;
  profile.depth_m = depth;
  // Equal to depth_m, because the depth only grows along the profile.
  profile.max_depth_m = deepest;
  return profile;
}

// Can differ from the profile's starting gas, since it accepts a diluent but not a travel gas.
// With a travel gas first and a bottom gas second, both without switch depths, the profile starts
// on 0 and the search on 1.
std::size_t search_start_gas(std::span<const gas::ResolvedGas> gases) {
  for (std::size_t i = 0; i < gases.size(); ++i) {
    const auto use = gases[i].use_type;
    if (!gases[i].switch_depth_m && (use == GasUseType::BottomGas || use == GasUseType::CcrDiluent)) return i;
  }
  return 0;
}

plan::HybridOutput fallback_hybrid_output(std::string reason) {
  plan::HybridOutput output;
  output.selected_label = plan::FrontierLabel::Balanced;
  output.fraction_buhlmann_controlled = 0.5;
  output.fraction_thalmann_controlled = 0.5;
  output.fallback_used = true;
  output.fallback_reason = std::move(reason);
  return output;
}

plan::PlanOutcome plan_no_gas_fallback(const input::PlanInput& input, std::string_view algorithm_name) {
  static constexpr std::string_view kNoGases = "no gases configured";
  plan::PlanOutcome outcome = planner::plan_with_model(planner::buhlmann::Zhl16c{}, input).outcome;
  // Appended, so the warnings of the Bühlmann plan itself stay in front.
  outcome.warnings.push_back(plan::report_issue(
      plan::issue::HybridFallback{.solver = std::string(algorithm_name), .reason = std::string(kNoGases)},
      plan::PrimaryScope{}));
  outcome.hybrid_output = fallback_hybrid_output(std::string(kNoGases));
  return outcome;
}

}  // namespace benthorix::engine::hybrid
