/*
 * Flies a dive in steps of at most a minute at depth, carrying tissues, oxygen load, clock, depth
 * and breathed gas forward and writing a row for each step. run() goes through set-up, levels,
 * exit time and one ending: bailout, failed loop or plain ascent. A reason in unresolvable_ makes
 * later phases stop early, and the schedule is then cleared while the warnings stay. The
 * no-decompression search instead calls fly_trial_prefix on one planner and trial_needs_stop on
 * copies. Results are moved out at the end, so a planner gives one run.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/bailout_gas_figures.hpp"
#include "engine/core/counter_diffusion.hpp"
#include "engine/core/gas_choice.hpp"
#include "engine/core/gas_properties.hpp"
#include "engine/core/inspired_pressures.hpp"
#include "engine/core/invariant_reasons.hpp"
#include "engine/core/gas_use.hpp"
#include "engine/core/oxygen.hpp"
#include "engine/core/oxygen_exposure.hpp"
#include "engine/core/quantity.hpp"
#include "engine/core/runtime_helpers.hpp"
#include "engine/core/runtime_row.hpp"
#include "engine/core/water.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/gas/scenario_spec.hpp"
#include "engine/input/plan_config.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_issue.hpp"
#include "engine/plan/plan_outcome.hpp"
#include "engine/plan/plan_warning.hpp"
#include "engine/plan/unresolvable_reason.hpp"
#include "engine/planner/ascent_scheduler.hpp"
#include "engine/planner/ascent_settings.hpp"
#include "engine/planner/deco_model.hpp"
#include "engine/plan/plan_assembly.hpp"
#include "engine/planner/scenario_figures.hpp"
#include "engine/planner/segment_pressures.hpp"
#include "engine/planner/surface_pressure.hpp"
#include "engine/planner/work_bounds.hpp"

namespace benthorix::engine::planner {

// What one planner run gives back: the outcome, the scenario's figures and the model state at
// the end of the dive (tissues and oxygen load as the last ascent left them).
template <class Tissues>
struct ScenarioRun {
  plan::PlanOutcome outcome{};
  ScenarioFigures figures{};
  ModelState<Tissues> final_state{};
};

// The text of a scenario that leaves the diver nothing to breathe.
inline constexpr std::string_view kNoBreathableGasDetail =
    "This scenario leaves no gas to breathe, so it has no schedule: there is nothing to ascend on. Keep at least "
    "one cylinder the diver can breathe at every depth of the dive.";

// Set-up warnings are judged against these recommended rates, m/min.
inline constexpr double kRecommendedDescentRate = 20.0;
// The three ascent rates are compared with the configured rate of the same part of the ascent; a
// rate equal to its figure gives no warning.
inline constexpr double kRecommendedRateToFirstStop = 10.0;
inline constexpr double kRecommendedRateBetweenStops = 6.0;
inline constexpr double kRecommendedRateToSurface = 3.0;

namespace detail {

// Inspired figures at one end of a segment, bar.
struct Inspired {
  double pp_n2 = 0.0;
  double pp_he = 0.0;
  double pp_o2 = 0.0;
  double ambient = 0.0;
};

// The result lies above 0 and at most at 3 bar: 4.0 becomes 3.0, -1.0 becomes the smallest
// positive normal double, 1.4 stays, and NaN or infinity becomes 3.0. A cap of exactly zero is
// never returned.
inline double sanitize_ppo2_cap(double cap_bar) {
  if (!std::isfinite(cap_bar)) return 3.0;
  if (cap_bar <= 0.0 || cap_bar > 3.0) return std::fmin(std::fmax(cap_bar, std::numeric_limits<double>::min()), 3.0);
  return cap_bar;
}

// The finite check comes first because fmax and fmin would turn NaN into the floor instead of the
// default setpoint.
inline double clamp_setpoint(double setpoint_bar) {
  if (!std::isfinite(setpoint_bar)) return core::kDefaultSetpointBar;
  return std::fmin(std::fmax(setpoint_bar, core::kSetpointFloorBar), core::kSetpointCeilingBar);
}

// The setpoint a closed-circuit dive starts on: the last schedule entry that applies from the start.
inline double start_setpoint(const input::PlanConfig& config) {
  // On open circuit there is no setpoint, and 0 is returned without the clamp, which would raise
  // it to the floor.
  if (!config.ccr_mode) return 0.0;
  double setpoint = core::kDefaultSetpointBar;
  for (const input::CcrSetpoint& entry : config.ccr_setpoints) {
    // The list order decides: of two entries that apply from the start, 0.7 and then 1.2, the
    // second is taken, whichever is higher. With no such entry the default stays.
    if (entry.switch_at.value <= 0.0) setpoint = entry.ppo2_bar;
  }
  return clamp_setpoint(setpoint);
}

inline std::string label_of(const gas::ResolvedGas& gas) { return gas::gas_label(gas.fo2, gas.fhe); }

// The gas a scenario falls back on: the first bottom or travel gas without a switch depth, else
// the first gas without one that is not loop oxygen, else the first gas. The list is not empty.
inline const gas::ResolvedGas& default_gas(std::span<const gas::ResolvedGas> gases) {
  for (const auto& gas : gases) {
    if (!gas.switch_depth_m &&
        (gas.use_type == input::GasUseType::BottomGas || gas.use_type == input::GasUseType::TravelGas)) {
      return gas;
    }
  }
  for (const auto& gas : gases) {
    if (!gas.switch_depth_m && gas.use_type != input::GasUseType::CcrOxygen) return gas;
  }
  // front() needs a list that is not empty. run() and the trial methods leave before any row is
  // made when there are no gases.
  return gases.front();
}

// A negative, infinite or NaN depth counts as the surface. The trial search uses this function too
// when it compares deepest levels, so both sides read a bad depth alike.
inline double level_depth(const input::DiveLevel& level) {
  return std::isfinite(level.depth_m) && level.depth_m > 0.0 ? level.depth_m : 0.0;
}

// One run of plan_scenario: the derived values, the working state and the phases of the dive.
template <DecoModel Model>
class ScenarioPlanner {
  using Tissues = typename Model::Tissues;

 public:
  // The planner keeps references to the model and the input and a pointer into the spec, so all
  // three must outlive it and its copies. Members are set in the order of their declaration:
  // start_oxygen_ is copied from state_ once that holds the start state, and gases_ needs
  // surface_bar_ and bpm_ before it.
  ScenarioPlanner(const Model& model, const input::PlanInput& input, const std::optional<gas::ScenarioSpec>& spec,
                  ModelState<Tissues> start)
      : model_(model),
        input_(input),
        config_(input.config),
        spec_(spec ? &*spec : nullptr),
        state_(std::move(start)),
        start_oxygen_(state_.oxygen),
        surface_bar_(core::surface_pressure_at_altitude(input.config.altitude_m)),
        bpm_(core::bar_per_metre(input.config.water_type)),
        model_surface_bar_(model_surface_pressure(surface_bar_)),
        gases_(gas::gases_from_planned(gas::clamp_gas_switch_depths(input.gases, surface_bar_, bpm_))),
        settings_(ascent_settings(input.config)),
        setpoint_(start_setpoint(input.config)),
        loop_kind_(core::row_loop_mode(input.config.loop_mode)) {
    // Taken over all levels of the input, even those a scenario ends before, because the descent
    // profile and the switch checks are laid out for the whole dive.
    for (const auto& level : input.levels) deepest_level_m_ = std::fmax(deepest_level_m_, level_depth(level));
    check_switches_ = core::icd_checks_apply(config_, gases_, deepest_level_m_);
    if (spec_) {
      ends_after_level_ = gas::level_loop_ends_after(*spec_);
      fails_from_level_ = gas::failure_applies_from(*spec_);
      bailout_ = gas::bailout_of(*spec_);
      failure_ = gas::loop_failure_of(*spec_);
    }
    if (failure_) {
      // A separate copy, because the levels before the failure are still flown with config_.
      failed_config_ = config_;
      failed_config_->loop_mode = failure_->loop_mode;
      // An index beyond the gas list leaves plug_gas_ empty. run() then takes the plain final
      // ascent, and the exit time is not flown.
      if (failure_->plug_gas_index < gases_.size()) plug_gas_ = gases_[failure_->plug_gas_index];
    }
  }

  // The order matters: the bailout point is read after the levels and the exit time and before the
  // ascent, since the time to surface and the gas tables are counted from it.
  ScenarioRun<Tissues> run() {
    add_setup_warnings();
    if (gases_.empty()) return no_gas_at_all();
    rows_.reserve(expected_row_count());
    add_surface_row();
    fly_levels();
    fly_exit_time();
    bailout_at_min_ = runtime_;
    bailout_depth_m_ = depth_;
    // A failure during the levels or the exit time has already set the start. For any other plan
    // the scenario starts at the bailout point.
    if (!scenario_start_) scenario_start_ = {runtime_, depth_};
    if (bailout_) {
      if (!fly_bailout()) return no_gas_left();
    } else if (failure_ && plug_gas_) {
      if (!fly_failed_loop()) return no_gas_left();
    } else {
      final_ascent(config_, gases_, current_gas_, std::nullopt);
    }
    return finish();
  }

  // ---- trials of the no-decompression search -----------------------------------------------
  // The trials of one level share the dive before it: a planner without a spec flies that part
  // once, and each trial continues on a copy of it.

  std::size_t levels_flown() const { return levels_flown_; }
  // A trial whose deepest level differs cannot continue from this planner, since that depth has
  // already shaped the descent flown.
  double deepest_level_m() const { return deepest_level_m_; }

  // Flies the set-up (the first time) and the levels from the last one flown up to `end`, then
  // keeps only what a trial reads later: the last row, and whether a stop came before.
  void fly_trial_prefix(std::size_t end) {
    // Warnings and the surface row belong to the start of the dive, so a second call with a larger
    // end only flies the levels still missing: after end 1, a call with end 3 flies levels 1 and
    // 2.
    if (!trial_started_) {
      trial_started_ = true;
      add_setup_warnings();
      if (gases_.empty()) return;
      add_surface_row();
    }
    if (gases_.empty()) return;
    for (; levels_flown_ < end; ++levels_flown_) fly_level(levels_flown_);
    // Must run before the rows are dropped, or a stop made on the way between two earlier levels
    // would be forgotten.
    for (const auto& row : rows_) prefix_has_stop_ = prefix_has_stop_ || row.step_type == core::StepType::Stop;
    // The last row stays because descent_step reads its ceiling for a gas-switch row. Dropping the
    // others keeps the copy made for each trial small.
    if (rows_.size() > 1) rows_.erase(rows_.begin(), rows_.end() - 1);
    // A trial answers with a bool, so the prefix's warnings are not needed.
    warnings_.clear();
  }

  // On a copy of the prefix planner: flies level `index` and the final ascent; whether the plan
  // holds a decompression stop or has no schedule, as run() would answer.
  bool trial_needs_stop(std::size_t index) {
    // The cases already decided are answered before anything is flown. No gas and an unresolvable
    // prefix both mean no schedule, which counts as needing a stop.
    if (gases_.empty() || prefix_has_stop_ || unresolvable_) return true;
    fly_level(index);
    final_ascent(config_, gases_, current_gas_, std::nullopt);
    if (unresolvable_) return true;
    return std::ranges::any_of(rows_,
                               [](const core::RuntimeRow& row) { return row.step_type == core::StepType::Stop; });
  }

 private:
  // ---- derived figures ----------------------------------------------------------------------

  // A guess at the rows of the plan, so that the list seldom grows: one a minute at each level,
  // and room for the descent and the ascent.
  std::size_t expected_row_count() const {
    // The cap applies to each level and again to the sum, so the guess is at most 4096 + 64 rows
    // and an infinite time cannot overflow the cast. A 25 min level gives 25 + 64 = 89. A NaN time
    // fails the comparison and adds nothing.
    constexpr double kMostGuessedMin = 4096.0;
    constexpr std::size_t kTravelRows = 64;
    double minutes = 0.0;
    for (const auto& level : input_.levels) {
      if (level.bottom_time_min > 0.0) minutes += std::ceil(std::fmin(level.bottom_time_min, kMostGuessedMin));
    }
    return static_cast<std::size_t>(std::fmin(minutes, kMostGuessedMin)) + kTravelRows;
  }

  double ambient(double depth_m) const {
    return core::AmbientPressureBar::invariant(surface_bar_ + depth_m * bpm_, core::reason::kAmbientFromDepth)
        .value();
  }

  // The ceiling of the planner's own rows: gradient factor low, floored at the model surface.
  double row_ceiling_m() const {
    // A ceiling pressure that is not finite or not positive is replaced by the model's surface
    // pressure. A pressure below the surface pressure would give a negative depth, which fmax
    // turns into 0. For instance, 1.6 bar over a 1.0 bar surface at 0.1 bar per metre is a 6 m
    // ceiling.
    double pressure = model_.ceiling_pressure(state_.tissues, settings_.gf_low, surface_bar_);
    if (!(std::isfinite(pressure) && pressure > 0.0)) pressure = model_surface_bar_;
    return core::DepthMeters::invariant(std::fmax((pressure - surface_bar_) / bpm_, 0.0), core::reason::kDepthKernel)
        .value();
  }

  // The ceiling a switch check is judged under: a depth only when it is deeper than 0.1 m.
  std::optional<double> switch_ceiling_m() const {
    return core::icd_switch_ceiling(model_.ceiling_depth(state_.tissues, settings_.gf_low, surface_bar_, bpm_));
  }

  // The config is a parameter because the breathing mode can change during the dive: after a loop
  // failure the pressures are formed from failed_config_ while config_ stays as planned.
  Inspired inspired(const input::PlanConfig& config, const gas::ResolvedGas& gas, double depth_m, double runtime_min,
                    const gas::ResolvedGas* diluent, double deepest_m) const {
    const double amb = ambient(depth_m);
    const core::InspiredPressures p =
        core::inspired_inert_pressures(config, gas, amb, runtime_min, diluent, deepest_m, false);
    return {p.pp_n2.value(), p.pp_he.value(), p.pp_o2.value(), amb};
  }

  const gas::ResolvedGas* current() const { return current_gas_ ? &*current_gas_ : nullptr; }

  // Can return null. Callers that need a gas fall back on default_gas, and the others go on
  // without a diluent.
  const gas::ResolvedGas* diluent_at(double depth_m, core::DiluentPreference preference) const {
    return core::best_diluent_at_depth(gases_, depth_m, surface_bar_, bpm_, preference);
  }

  // ---- rows and warnings --------------------------------------------------------------------

  // Whether the dive has passed a bound of its work, which ends it without a schedule: the reason
  // is set the first time, and every phase after it stops at once.
  bool stops_at_work_bound() {
    // Measures both elapsed time and row count. The minute loops of descent, level and exit time
    // ask before each step, so a huge bottom time ends at the bound instead of filling the row
    // list.
    if (!is_past_work_bound(runtime_, rows_.size())) return false;
    if (!unresolvable_) unresolvable_ = work_bound_reason(runtime_);
    return true;
  }

  // The row is stamped with the present runtime, oxygen load and tissues, so callers advance the
  // state first. The returned reference points into rows_ and may dangle after the next add_row,
  // which is why details are filled in straight away.
  core::RuntimeRow& add_row(core::StepType type, double depth_m, double ceiling_m, std::string label,
                            std::optional<double> ppo2, bool on_loop, std::optional<core::LoopModeKind> loop_kind) {
    core::RuntimeRow row;
    row.time_min = runtime_;
    row.depth_m = depth_m;
    row.ceiling_m = ceiling_m;
    row.gas = std::move(label);
    row.ppo2 = ppo2;
    row.mode = on_loop ? core::CircuitMode::CC : core::CircuitMode::OC;
    row.step_type = type;
    row.cns_percent = state_.oxygen.cns_percent;
    row.otu = state_.oxygen.otu;
    if (config_.include_tissues) {
      row.tissues = model_.tissue_report(state_.tissues, ambient(std::fmax(depth_m, 0.0)), surface_bar_);
    }
    row.loop_mode = loop_kind;
    rows_.push_back(std::move(row));
    return rows_.back();
  }

  void add_detail(core::RuntimeRow& row, const Inspired& p, double depth_m, const gas::ResolvedGas& breathed) const {
    row.gas_detail = core::gas_properties_at_depth(p.pp_n2, p.pp_he, core::AmbientPressureBar::invariant(
                                                                         p.ambient, core::reason::kAmbientFromDepth),
                                                   breathed.fo2, breathed.fhe, depth_m, surface_bar_, bpm_);
  }

  void push(plan::PlanIssue issue) {
    plan::push_plan_warning(warnings_, plan::report_issue(std::move(issue), plan::PrimaryScope{}));
  }

  void add_setup_warnings() {
    if (config_.water_temperature_c) {
      const double t = *config_.water_temperature_c;
      // NaN has to be tested by name, since both range comparisons are false for it.
      if (!std::isfinite(t) || t < -5.0 || t > 50.0) push(plan::issue::GasTemperatureOutOfRange{t});
    }
    for (const auto& segment : config_.descent_segments) {
      if (segment.rate_m_per_min > kRecommendedDescentRate) {
        push(plan::issue::DescentRateHigh{segment.rate_m_per_min, kRecommendedDescentRate});
      }
    }
    const input::AscentRates& rates = config_.ascent_rates;
    if (rates.max_depth_to_first_stop > kRecommendedRateToFirstStop) {
      push(plan::issue::AscentRateToFirstStopHigh{rates.max_depth_to_first_stop, kRecommendedRateToFirstStop});
    }
    if (rates.between_stops > kRecommendedRateBetweenStops) {
      push(plan::issue::AscentRateBetweenStopsHigh{rates.between_stops, kRecommendedRateBetweenStops});
    }
    if (rates.last_stop_to_surface > kRecommendedRateToSurface) {
      push(plan::issue::AscentRateToSurfaceHigh{rates.last_stop_to_surface, kRecommendedRateToSurface});
    }
  }

  // No gas at all: only the one warning, no rows, and the start state handed back.
  ScenarioRun<Tissues> no_gas_at_all() {
    ScenarioRun<Tissues> result;
    // Replaces the set-up warnings collected so far instead of adding to them.
    result.outcome.warnings = {plan::report_issue(plan::issue::NoGasConfigured{}, plan::PrimaryScope{})};
    result.outcome.summary.unresolvable =
        plan::UnresolvableReason{plan::UnresolvableKind::NoBreathableGas, std::string(kNoBreathableGasDetail), {}};
    result.figures.cns_percent = start_oxygen_.cns_percent;
    result.figures.otu = start_oxygen_.otu;
    // The dive never began, so the tissues go back as they came.
    result.final_state = std::move(state_);
    return result;
  }

  // A bailout or hand-off that keeps no gas: the dive ends without a schedule, warnings kept.
  ScenarioRun<Tissues> no_gas_left() {
    // assemble() runs first so that the warnings, figures and final state exist; clearing the
    // schedule then puts the reason in place.
    ScenarioRun<Tissues> result = assemble();
    core::clear_schedule(result.outcome, plan::UnresolvableReason{plan::UnresolvableKind::NoBreathableGas,
                                                                  std::string(kNoBreathableGasDetail),
                                                                  {}});
    return result;
  }

  // ---- set-up and levels --------------------------------------------------------------------

  void add_surface_row() {
    // The row at time 0 shows what the diver starts on. On the loop the ppO2 follows from the
    // setpoint and the diluent; on open circuit it is surface pressure times the oxygen fraction,
    // about 0.21 bar for air at sea level.
    const gas::ResolvedGas* gas = nullptr;
    double ppo2 = 0.0;
    if (config_.ccr_mode) {
      gas = diluent_at(0.0, core::DiluentPreference::DeepestReach);
      if (!gas) gas = &default_gas(gases_);
      const auto setpoint = core::CcrSetpointBar::invariant(setpoint_, core::reason::kSetpointEnvelope);
      ppo2 = core::loop_partial_pressures(surface_bar_, setpoint, gas->fo2, gas->fhe).pp_o2.value();
    } else {
      gas = core::best_oc_gas_at_depth(gases_, 0.0, surface_bar_, bpm_, settings_.max_ppo2_bottom_bar);
      if (!gas) gas = &default_gas(gases_);
      ppo2 = surface_bar_ * gas->fo2;
    }
    add_row(core::StepType::Level, 0.0, 0.0, label_of(*gas), ppo2, config_.ccr_mode, loop_kind_);
  }

  void fly_levels() {
    for (std::size_t i = 0; i < input_.levels.size(); ++i) {
      fly_level(i);
      // A dive that has no schedule is not flown on: an ascent that gave up would give up again.
      if (unresolvable_) break;
      // Tested after the level is flown, so the level with this index is still part of the dive.
      if (ends_after_level_ && *ends_after_level_ == i) break;
    }
  }

  // A level deeper than the present depth is reached by descent, a shallower one by a scheduled
  // ascent that may hold stops, and an equal one needs no travel. After an ascent the gas it ended
  // on is offered to hold_level as the preferred one.
  void fly_level(std::size_t i) {
    const double target = level_depth(input_.levels[i]);
    bool by_transit = false;
    std::optional<gas::ResolvedGas> preferred;
    if (target > depth_) {
      descend(target);
      // Raised only after the descent, which takes the larger of its own depth and deepest_ at
      // each step.
      deepest_ = std::fmax(deepest_, target);
    } else if (target < depth_) {
      transit(i, target);
      by_transit = true;
      preferred = current_gas_;
    }
    hold_level(i, target, by_transit, preferred);
  }

  // Splits each leg into steps of at most one minute: 45 m at 20 m/min takes 2.25 min and ends its
  // steps at 20, 40 and 45 m.
  void descend(double target_m) {
    const auto legs = core::descent_profile(config_.descent_segments, deepest_level_m_, depth_, target_m);
    for (const core::DescentLeg& leg : legs) {
      double from = leg.from_m;
      const double rate = leg.rate_m_per_min;
      double remaining = (leg.to_m - from) / rate;
      // The tolerance keeps a rounding remainder of the subtractions from making an extra, empty
      // step.
      while (remaining > 1e-9) {
        if (stops_at_work_bound()) return;
        double dt = std::fmin(remaining, 1.0);
        double end = std::fmin(leg.to_m, from + rate * dt);
        if (!config_.ccr_mode) {
          // On open circuit a step is cut at a travel-gas switch depth, so the change happens
          // there and not at the end of the minute. The time is shortened with it, which leaves
          // the rest of the leg in remaining.
          if (const auto switch_at = core::travel_switch_depths(gases_, from, end, surface_bar_, bpm_,
                                                                settings_.max_ppo2_bottom_bar)) {
            end = *switch_at;
            dt = (end - from) / rate;
          }
        }
        descent_step(from, end, dt);
        remaining -= dt;
        from = end;
      }
    }
  }

  void descent_step(double from, double end, double dt) {
    const gas::ResolvedGas* start_diluent = nullptr;
    const gas::ResolvedGas* end_diluent = nullptr;
    if (config_.ccr_mode) {
      start_diluent = diluent_at(from, core::DiluentPreference::DeepestReach);
      if (!start_diluent) start_diluent = &default_gas(gases_);
      end_diluent = diluent_at(end, core::DiluentPreference::DeepestReach);
      if (!end_diluent) end_diluent = &default_gas(gases_);
    } else {
      // The gas is picked for the deeper end, since the whole step is breathed on it. If none
      // fits, the gas in use is kept, or the default one before any has been taken.
      const gas::ResolvedGas* gas =
          core::best_oc_gas_at_depth(gases_, end, surface_bar_, bpm_, settings_.max_ppo2_bottom_bar);
      if (!gas) gas = current();
      if (!gas) gas = &default_gas(gases_);
      if (!current_gas_) {
        // The first gas of the dive is taken without a switch row, because nothing was breathed
        // before it.
        current_gas_ = *gas;
      } else if (label_of(*gas) != label_of(*current_gas_)) {
        // Gases are compared by label, so a second cylinder of the same mix makes no switch row.
        // No time passes at the switch, and the ceiling of the last row still holds.
        const double ceiling = rows_.empty() ? 0.0 : rows_.back().ceiling_m;
        const gas::ResolvedGas next = *gas;
        add_row(core::StepType::GasSwitch, from, ceiling, label_of(next), (surface_bar_ + bpm_ * from) * next.fo2,
                false, loop_kind_);
        current_gas_ = next;
      }
    }
    // On the loop the diluent is what the inspired pressures are formed from; the open-circuit
    // gas only stands in when there is none.
    const gas::ResolvedGas& oc_gas = current_gas_ ? *current_gas_ : *end_diluent;
    // Figures at both ends are needed because the pressure changes along the step. The end is
    // judged at runtime_ + dt, so both calls come before the clock is moved.
    const Inspired s = inspired(config_, oc_gas, from, runtime_, start_diluent, std::fmax(from, deepest_));
    const Inspired e = inspired(config_, oc_gas, end, runtime_ + dt, end_diluent, std::fmax(end, deepest_));
    model_.integrate_segment(state_.tissues, dt, SegmentPressures{s.pp_n2, s.pp_he, s.ambient},
                             SegmentPressures{e.pp_n2, e.pp_he, e.ambient});
    // Oxygen is counted at the mean of the two ends: 0.2 and 0.6 bar count as 0.4 bar for the
    // whole step.
    const double ppo2 = (s.pp_o2 + e.pp_o2) / 2.0;
    core::accumulate_oxygen_load(state_.oxygen, ppo2, dt);
    // Clock and depth move before add_row, which stamps the row with the time at the end of the
    // step.
    runtime_ += dt;
    depth_ = end;
    const gas::ResolvedGas& breathed = config_.ccr_mode ? *end_diluent : oc_gas;
    const double ceiling = row_ceiling_m();
    auto& row = add_row(core::StepType::Descent, end, ceiling, label_of(breathed), ppo2, config_.ccr_mode, loop_kind_);
    add_detail(row, e, end, breathed);
    if (config_.ccr_mode) {
      // The active setpoint can depend on time and depth, so it is read again after each step. The
      // extra row comes after the details are filled in, because adding it may move the rows in
      // memory and leave row dangling.
      const double setpoint = core::active_setpoint(config_, runtime_, std::fmax(end, deepest_), false).value();
      if (std::fabs(setpoint - setpoint_) > 1e-6) {
        add_row(core::StepType::SetpointSwitch, end, ceiling, label_of(*end_diluent), setpoint, true, loop_kind_);
        setpoint_ = setpoint;
      }
    }
  }

  // A level can lie above the present depth only after an earlier one took the diver down, so
  // level_index is at least 1 here and level_index - 1 is valid.
  void transit(std::size_t level_index, double target_m) {
    const bool stopped = ascend(config_, gases_, target_m, false, current_gas_, std::nullopt);
    if (stopped) {
      // Stops on the way up to a level are allowed, but the diver is told, since they lengthen the
      // dive before the level begins.
      push(plan::issue::TransitRequiredDecoStops{input_.levels[level_index - 1].depth_m, target_m, runtime_});
    }
  }

  bool failed_loop_applies(std::size_t level_index) const {
    // Indices count from 0: a failure from level 1 leaves level 0 on the planned loop.
    return fails_from_level_ && failure_ && level_index >= *fails_from_level_;
  }

  void hold_level(std::size_t i, double depth_m, bool by_transit, const std::optional<gas::ResolvedGas>& preferred) {
    const bool failed = failed_loop_applies(i);
    const input::PlanConfig& config = failed ? *failed_config_ : config_;
    const gas::ResolvedGas* oc = nullptr;
    if (!config_.ccr_mode) {
      // On open circuit the bottom ppO2 limit picks the gas. On the loop, or when no gas meets
      // that limit, the decompression limit does, with the gas the ascent ended on as the
      // preference.
      oc = core::best_oc_gas_at_depth(gases_, depth_m, surface_bar_, bpm_, settings_.max_ppo2_bottom_bar);
    }
    const gas::ResolvedGas s =
        oc ? *oc
           : core::deco_gas_for_switch(gases_, depth_m, surface_bar_, bpm_, settings_.max_ppo2_deco_bar,
                                       preferred ? &*preferred : nullptr);
    std::optional<gas::ResolvedGas> diluent;
    // After a failure the plug gas feeds the loop whatever the depth. Otherwise a level reached by
    // ascent prefers the diluent with least helium, and one reached by descent the diluent with
    // the deepest reach.
    if (failed && plug_gas_) {
      diluent = plug_gas_;
    } else if (const gas::ResolvedGas* best = diluent_at(
                   depth_m, by_transit ? core::DiluentPreference::LeastHelium : core::DiluentPreference::DeepestReach)) {
      diluent = *best;
    }
    const gas::ResolvedGas* loop_gas = diluent ? &*diluent : nullptr;
    // Depth is constant, so the pressures are worked out once at arrival and used for all minutes
    // of the level.
    const Inspired p = inspired(config, s, depth_m, runtime_, loop_gas, deepest_);
    // Levels are numbered from 1 in the warnings.
    const std::uint64_t level_number = i + 1;
    if (p.pp_o2 > config_.max_ppo2_bottom) {
      push(plan::issue::Ppo2BottomExceeded{p.pp_o2, config_.max_ppo2_bottom, depth_m, level_number, runtime_});
    }
    // This limit is fixed and does not follow the configured one, so a config that allows more
    // than 1.6 bar still gets the warning.
    if (p.pp_o2 > 1.6) push(plan::issue::Ppo2AbsoluteExceeded{p.pp_o2, runtime_});
    const gas::ResolvedGas& breathed = config_.ccr_mode && diluent ? *diluent : s;
    if (config_.ccr_mode && std::holds_alternative<input::LoopMode::Setpoint>(config.loop_mode.value)) {
      const auto setpoint = core::active_setpoint(config, runtime_, deepest_, false);
      const double loop_ppo2 =
          core::loop_partial_pressures(p.ambient, setpoint, breathed.fo2, breathed.fhe).pp_o2.value();
      // The loop cannot hold more oxygen than the ambient pressure, so the smaller of the two is
      // the measure: a 1.3 bar setpoint at 1.2 bar ambient is compared with 1.2. The tolerance
      // ignores rounding.
      if (loop_ppo2 > std::fmin(setpoint.value(), p.ambient) + 1e-9) {
        plan::add_plan_warning(warnings_, plan::issue::DiluentPpo2AboveSetpoint{loop_ppo2, depth_m, setpoint.value(),
                                                                               label_of(breathed), runtime_});
      }
    }
    // Later phases take this as the gas in use. On the loop the rows show the diluent instead.
    current_gas_ = s;
    // The first level on the failed loop marks the scenario start, on arrival at its depth. Later
    // levels leave it alone.
    if (failed && !scenario_start_) scenario_start_ = {runtime_, depth_m};
    const std::optional<core::LoopModeKind> loop_kind = core::row_loop_mode(config.loop_mode);
    const std::string label = label_of(breathed);
    double remaining = input_.levels[i].bottom_time_min;
    // A level of 2.5 min gives rows after 1, 1 and 0.5 min. A zero, negative or NaN time gives
    // none, though the pressure warnings above have been raised.
    while (remaining > 0.0) {
      if (stops_at_work_bound()) return;
      const double dt = std::fmin(remaining, 1.0);
      model_.step(state_.tissues, dt, p.pp_n2, p.pp_he, p.ambient);
      core::accumulate_oxygen_load(state_.oxygen, p.pp_o2, dt);
      runtime_ += dt;
      auto& row = add_row(core::StepType::Level, depth_m, row_ceiling_m(), label, p.pp_o2, config.ccr_mode, loop_kind);
      add_detail(row, p, depth_m, breathed);
      remaining -= dt;
    }
  }

  // ---- endings ------------------------------------------------------------------------------

  // Time at depth on the failed loop before the ascent.
  void fly_exit_time() {
    // Flown only for a failure that exits before ascending and has a plug gas; other scenarios go
    // straight to their ending.
    if (!failure_ || failure_->continuation != gas::LoopContinuation::ExitThenAscend || !plug_gas_) return;
    // A time that is not finite would never end; only a finite positive time is flown.
    if (!(std::isfinite(failure_->exit_time_min) && failure_->exit_time_min > 0.0)) return;
    if (!scenario_start_) scenario_start_ = {runtime_, depth_};
    const gas::ResolvedGas gas =
        core::deco_gas_for_switch(gases_, depth_, surface_bar_, bpm_, settings_.max_ppo2_deco_bar, current());
    // Uses the failed loop's config and the plug gas, so tissues and oxygen load follow the broken
    // loop during the exit.
    const Inspired p = inspired(*failed_config_, gas, depth_, runtime_, &*plug_gas_, deepest_);
    const std::optional<core::LoopModeKind> loop_kind = core::row_loop_mode(failed_config_->loop_mode);
    const std::string label = label_of(*plug_gas_);
    double remaining = failure_->exit_time_min;
    while (remaining > 0.0) {
      if (stops_at_work_bound()) return;
      const double dt = std::fmin(remaining, 1.0);
      model_.step(state_.tissues, dt, p.pp_n2, p.pp_he, p.ambient);
      core::accumulate_oxygen_load(state_.oxygen, p.pp_o2, dt);
      runtime_ += dt;
      auto& row = add_row(core::StepType::Level, depth_, row_ceiling_m(), label, p.pp_o2, true, loop_kind);
      add_detail(row, p, depth_, *plug_gas_);
      remaining -= dt;
    }
  }

  // A subset of the plan's gases breathed on open circuit from here on.
  core::ScenarioGasList open_circuit_gases(std::span<const std::size_t> indices) const {
    core::ScenarioGasList list =
        core::scenario_gas_list(config_, gases_, surface_bar_, bpm_, settings_.max_ppo2_deco_bar, indices);
    // These gases are breathed off the loop: planning their ascent as a loop would be wrong.
    list.config.ccr_mode = false;
    return list;
  }

  // Open-circuit bailout; false when the bailout keeps no gas.
  bool fly_bailout() {
    // An empty list is refused before anything is flown, so the caller can still report that
    // nothing is left to breathe.
    core::ScenarioGasList bailout = open_circuit_gases(bailout_->gas_indices);
    if (bailout.gases.empty()) return false;
    bool loop_ascent = false;
    std::optional<double> deepest_switch;
    // A gas without a switch depth counts as usable where the diver is. Only when all bailout
    // gases have one does the deepest switch depth limit where open circuit can begin.
    bool all_limited = true;
    for (const auto& gas : bailout.gases) {
      if (!gas.switch_depth_m) {
        all_limited = false;
      } else {
        deepest_switch = std::fmax(deepest_switch.value_or(*gas.switch_depth_m), *gas.switch_depth_m);
      }
    }
    // With gases for 21 m and 6 m and a bailout at 45 m, the diver first ascends on the loop to 21
    // m. The 0.01 m margin avoids an ascent for a mere rounding difference.
    if (all_limited && deepest_switch && depth_ > *deepest_switch + 0.01) {
      const double reach = *deepest_switch;
      push(plan::issue::BailoutGasNotBreathableBelow{depth_, reach, runtime_});
      // Marks the bailout point on the loop before the ascent changes the time; the later call
      // marks the change to the first bailout gas at the depth reached.
      core::append_segment(rows_, model_, state_, config_.loop_mode, config_.include_tissues, surface_bar_, bpm_,
                           state_.oxygen.cns_percent, state_.oxygen.otu, runtime_, depth_, nullptr);
      ascend(config_, gases_, reach, false, current_gas_, std::nullopt);
      // Takes the depth the ascent reached, not the one it aimed for.
      loop_assumed_to_m_ = plan::round_depth_up(depth_);
      const gas::ResolvedGas& first =
          core::deco_gas_for_switch(bailout.gases, depth_, surface_bar_, bpm_, settings_.max_ppo2_deco_bar, nullptr);
      core::append_segment(rows_, model_, state_, bailout.config.loop_mode, bailout.config.include_tissues,
                           surface_bar_, bpm_, state_.oxygen.cns_percent, state_.oxygen.otu, runtime_, depth_, &first);
      loop_ascent = true;
    }
    if (check_switches_) {
      // After the loop ascent the diver leaves the diluent with least helium, as when a level is
      // reached by ascent; without it, the diluent with the deepest reach.
      const gas::ResolvedGas* left = diluent_at(
          depth_, loop_ascent ? core::DiluentPreference::LeastHelium : core::DiluentPreference::DeepestReach);
      if (left) {
        const gas::ResolvedGas& taken =
            core::deco_gas_for_switch(bailout.gases, depth_, surface_bar_, bpm_, settings_.max_ppo2_deco_bar, nullptr);
        check_switch("bailout switch", *left, taken);
      }
    }
    // Starts the ascent with no gas in use, so the gas of the loop part is not carried into the
    // bailout list.
    std::optional<gas::ResolvedGas> none;
    final_ascent(bailout.config, bailout.gases, none, std::nullopt);
    // Moved only now, because the ascent was reading its config and gases. Once set, it tells
    // fill_gas_tables to count gas from the bailout.
    bailout_gases_ = std::move(bailout);
    return true;
  }

  // Ascent on the failed loop, handing off to open circuit when the scenario asks for it; false when the
  // hand-off keeps no gas.
  bool fly_failed_loop() {
    // Set before any return, so the gas tables stay empty even when the hand-off keeps no gas.
    loop_failure_ending_ = true;
    if (!failure_->handoff) {
      // Without a hand-off the whole ascent stays on the failed loop, with the plug gas as its
      // fixed diluent.
      final_ascent(*failed_config_, gases_, current_gas_, plug_gas_);
      return true;
    }
    core::ScenarioGasList handoff = open_circuit_gases(failure_->handoff->gas_indices);
    if (handoff.gases.empty()) return false;
    // The hand-off depth is held between the surface and the present depth: 60 m asked for at 45 m
    // becomes 45 m, and the diver changes to open circuit at once.
    const double handoff_m = std::fmax(0.0, std::fmin(failure_->handoff->depth_m, depth_));
    if (depth_ > handoff_m + 0.01) {
      push(plan::issue::LoopHandoffToOpenCircuit{handoff_m, runtime_});
      ascend(*failed_config_, gases_, handoff_m, false, current_gas_, plug_gas_);
    }
    if (check_switches_) {
      const gas::ResolvedGas& taken =
          core::deco_gas_for_switch(handoff.gases, depth_, surface_bar_, bpm_, settings_.max_ppo2_deco_bar, nullptr);
      // The diver leaves the plug gas, since that is what the failed loop was breathing, and not a
      // diluent chosen by depth.
      check_switch("handoff switch", *plug_gas_, taken);
    }
    std::optional<gas::ResolvedGas> none;
    final_ascent(handoff.config, handoff.gases, none, std::nullopt);
    return true;
  }

  // The counter-diffusion check of a bailout or hand-off switch at the current depth.
  void check_switch(std::string_view kind, const gas::ResolvedGas& from, const gas::ResolvedGas& to) {
    core::check_gas_switch_icd(warnings_, config_, kind, from.fo2, from.fhe, to.fo2, to.fhe, depth_,
                               switch_ceiling_m(), runtime_);
  }

  bool ascend(const input::PlanConfig& config, std::span<const gas::ResolvedGas> gases, double target_m, bool is_final,
              std::optional<gas::ResolvedGas>& current_gas, const std::optional<gas::ResolvedGas>& fixed_diluent) {
    // Once the dive has no schedule, no further ascent is tried. False then means only that no
    // stop was made.
    if (unresolvable_) return false;
    // The scheduler works on the planner's own members, so rows, clock and depth are already up to
    // date when callers read them after the ascent.
    return schedule_ascent(model_, state_.tissues, state_.oxygen, rows_, warnings_, config, surface_bar_, bpm_, gases,
                           runtime_, depth_, target_m, is_final, deepest_, setpoint_, current_gas, fixed_diluent,
                           check_switches_, unresolvable_);
  }

  void final_ascent(const input::PlanConfig& config, std::span<const gas::ResolvedGas> gases,
                    std::optional<gas::ResolvedGas>& current_gas, const std::optional<gas::ResolvedGas>& fixed_diluent) {
    ascend(config, gases, 0.0, true, current_gas, fixed_diluent);
  }

  // ---- outcome ------------------------------------------------------------------------------

  ScenarioRun<Tissues> assemble() {
    // Rows, warnings and state are moved into the result, so this may run only once. The gas
    // tables read rows_ and must be filled before that move.
    ScenarioRun<Tissues> result;
    plan::PlanSummary& summary = result.outcome.summary;
    summary.max_depth_m = deepest_;
    summary.total_runtime_min = std::round(runtime_);
    // Rounded after the subtraction, so it can differ from the difference of two rounded times:
    // 89.58 - 27.25 gives 62.
    summary.tts_min = std::round(runtime_ - bailout_at_min_);
    // Rows are in time order, so this is the first stop of the dive, which may have been made on
    // the way between two levels.
    for (const auto& row : rows_) {
      if (row.step_type == core::StepType::Stop) {
        summary.first_stop_depth_m = row.depth_m;
        break;
      }
    }
    summary.cns_percent = state_.oxygen.cns_percent;
    summary.otu = state_.oxygen.otu;
    fill_gas_tables(summary);
    result.figures.loop_assumed_to_m = loop_assumed_to_m_;
    result.figures.bailout_at_min = bailout_at_min_;
    result.figures.bailout_depth_m = plan::round_depth_up(bailout_depth_m_);
    // A gas-less bailout also gets here after run() has set the start; the fallback serves a
    // planner without one.
    result.figures.scenario_start_min = scenario_start_ ? scenario_start_->first : bailout_at_min_;
    result.figures.scenario_start_depth_m =
        plan::round_depth_up(scenario_start_ ? scenario_start_->second : bailout_depth_m_);
    result.figures.cns_percent = state_.oxygen.cns_percent;
    result.figures.otu = state_.oxygen.otu;
    result.outcome.steps = std::move(rows_);
    result.outcome.warnings = std::move(warnings_);
    result.final_state = std::move(state_);
    return result;
  }

  // Loop-failure scenarios keep their gas tables empty.
  void fill_gas_tables(plan::PlanSummary& summary) const {
    if (bailout_gases_) {
      // Rows at the moment of the bailout still belong to the loop part, and the tolerance keeps
      // rounding from cutting them off.
      const double cut = bailout_at_min_ + 1e-9;
      auto loop_end = std::ranges::upper_bound(rows_, cut, {}, &core::RuntimeRow::time_min);
      // Looks back from the end for the last row on the loop after the bailout point. If the diver
      // first ascended on the loop, the loop part is stretched to the end of that ascent; if there
      // is no such row, it ends at the bailout.
      for (auto it = rows_.end(); it != loop_end;) {
        --it;
        if (it->mode == core::CircuitMode::CC) {
          loop_end = std::next(it);
          break;
        }
      }
      const std::span<const core::RuntimeRow> loop_part(rows_.begin(), loop_end);
      const core::LoopGasPlan loop = core::loop_gas_plan(loop_part, gases_, config_, surface_bar_, bpm_);
      summary.gas_consumption = core::gas_use_rows(rows_, bailout_at_min_, bailout_gases_->gases,
                                                   bailout_gases_->plan_indices, surface_bar_, bpm_, config_, loop);
      summary.gas_ledger = core::assemble_gas_figures(config_, input_.levels, rows_, bailout_at_min_,
                                                      bailout_gases_->gases, bailout_gases_->plan_indices);
    } else if (!loop_failure_ending_) {
      // Reached by plans that had neither a bailout nor a loop-failure ending; all of the gases
      // are then counted over all rows.
      summary.gas_consumption = core::plan_gas_use(rows_, gases_, surface_bar_, bpm_, config_);
    }
  }

  ScenarioRun<Tissues> finish() {
    // Must come before assemble(), which moves warnings_ away.
    core::check_oxygen_exposure(state_.oxygen.cns_percent, state_.oxygen.otu, warnings_);
    // Taken out first and applied last, so that clearing the schedule acts on the finished result.
    std::optional<plan::UnresolvableReason> reason = std::move(unresolvable_);
    ScenarioRun<Tissues> result = assemble();
    if (reason) core::clear_schedule(result.outcome, std::move(*reason));
    return result;
  }

  // References, not copies: a copy of the planner reads the same model and input, so a change to
  // the input's levels is seen by both.
  const Model& model_;
  const input::PlanInput& input_;
  const input::PlanConfig& config_;
  const gas::ScenarioSpec* spec_;
  ModelState<Tissues> state_;
  // Oxygen load before the dive, reported when nothing can be flown.
  core::OxygenLoad start_oxygen_;
  double surface_bar_;
  double bpm_;
  double model_surface_bar_;
  std::vector<gas::ResolvedGas> gases_;
  AscentSettings settings_;
  // The last setpoint shown in a row; a descent step that finds another one adds a switch row.
  double setpoint_;
  std::optional<core::LoopModeKind> loop_kind_;
  double deepest_level_m_ = 0.0;
  bool check_switches_ = false;

  std::optional<std::size_t> ends_after_level_;
  std::optional<std::size_t> fails_from_level_;
  // Both point into the spec the caller owns. They stay null for a main plan.
  const gas::OpenCircuitBailout* bailout_ = nullptr;
  const gas::LoopFailure* failure_ = nullptr;
  std::optional<input::PlanConfig> failed_config_;
  std::optional<gas::ResolvedGas> plug_gas_;
  std::optional<core::ScenarioGasList> bailout_gases_;
  bool loop_failure_ending_ = false;

  // Runtime in minutes and depth in metres where the dive stands now.
  double runtime_ = 0.0;
  double depth_ = 0.0;
  // Greatest depth reached so far, unlike deepest_level_m_, which is known from the start.
  double deepest_ = 0.0;
  // Empty until the first gas is taken, which on the loop can be as late as the first level.
  std::optional<gas::ResolvedGas> current_gas_;
  std::vector<core::RuntimeRow> rows_;
  std::vector<plan::PlanWarning> warnings_;
  // Set when the dive can have no schedule. It is checked before an ascent and after each level.
  std::optional<plan::UnresolvableReason> unresolvable_;
  // Runtime and depth; the first phase to set it wins.
  std::optional<std::pair<double, double>> scenario_start_;
  double bailout_at_min_ = 0.0;
  double bailout_depth_m_ = 0.0;
  std::optional<double> loop_assumed_to_m_;

  // This and the two fields below serve the trial methods; run() does not touch them.
  bool trial_started_ = false;
  std::size_t levels_flown_ = 0;
  bool prefix_has_stop_ = false;
};

}  // namespace detail

// Plans one dive, or one bailout or loop-failure variant of it (`spec`), with `model` from the
// `start` state: descent, levels, the ending the scenario asks for and the final ascent. Never fails:
// a dive that cannot be planned comes back without steps, carrying its UnresolvableReason.
template <DecoModel Model>
ScenarioRun<typename Model::Tissues> plan_scenario(const Model& model, const input::PlanInput& input,
                                                   const std::optional<gas::ScenarioSpec>& spec,
                                                   ModelState<typename Model::Tissues> start) {
  // The planner lives only for this call, so the references it holds to the arguments remain valid
  // throughout.
  return detail::ScenarioPlanner<Model>(model, input, spec, std::move(start)).run();
}

}  // namespace benthorix::engine::planner
