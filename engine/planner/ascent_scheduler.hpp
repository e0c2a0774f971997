/*
 * Schedules an ascent pass by pass until the target depth is reached. Each pass compares the next
 * depth on the stop grid with the ceiling of the tissues and then either moves up or holds a slice
 * of stop time. Both paths load tissues and oxygen first and append the row afterwards, so a row
 * shows the state at the end of its segment. The run works directly on the caller's variables,
 * while its own fields remember the first stop, the time at the present depth and the air-break
 * clock. Pass and work limits end an ascent that does not clear.
 */
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/counter_diffusion.hpp"
#include "engine/core/gas_choice.hpp"
#include "engine/core/gas_properties.hpp"
#include "engine/core/inspired_pressures.hpp"
#include "engine/core/invariant_reasons.hpp"
#include "engine/core/oxygen.hpp"
#include "engine/core/quantity.hpp"
#include "engine/core/runtime_row.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/input/plan_config.hpp"
#include "engine/plan/message_number.hpp"
#include "engine/plan/plan_issue.hpp"
#include "engine/plan/plan_warning.hpp"
#include "engine/plan/unresolvable_reason.hpp"
#include "engine/planner/air_break_clock.hpp"
#include "engine/planner/ascent_hooks.hpp"
#include "engine/planner/ascent_settings.hpp"
#include "engine/planner/deco_model.hpp"
#include "engine/planner/gradient_factor.hpp"
#include "engine/planner/never_clears.hpp"
#include "engine/planner/stop_grid.hpp"
#include "engine/planner/work_bounds.hpp"

namespace benthorix::engine::planner {

// An ascent gives up after this many passes (stop slices, safety stop and legs each count one).
inline constexpr std::uint32_t kAscentPassLimit = 50000;
// Passes that held less than this on average ran out on tiny steps, not on a ceiling that stays.
inline constexpr double kTinyPassMin = 0.5;

namespace detail {

// Inspired figures of one breathing arrangement, bar.
struct Breath {
  double pp_n2 = 0.0;
  double pp_he = 0.0;
  double pp_o2 = 0.0;
};

inline Breath breath_of(const core::InspiredPressures& p) {
  return {p.pp_n2.value(), p.pp_he.value(), p.pp_o2.value()};
}

// Gases are compared by label, so two mixes that read the same to the diver cause no switch.
inline bool same_gas(const gas::ResolvedGas& a, const gas::ResolvedGas& b) {
  return gas::has_same_label(a.fo2, a.fhe, b.fo2, b.fhe);
}

// The cases follow the order of the alternatives in the loop mode variant. The first one and open
// circuit leave the row without a loop mode.
inline std::optional<core::LoopModeKind> row_loop_mode(const input::LoopMode& mode) {
  switch (mode.value.index()) {
    case 1: return core::LoopModeKind::Manual;
    case 2: return core::LoopModeKind::SemiClosed;
    default: return std::nullopt;
  }
}

// One call of schedule_ascent: the working state and the steps of the procedure.
template <DecoModel Model>
class AscentRun {
 public:
  // The reference members write straight through to the caller, and diluent_ may point into gases
  // or fixed_diluent, so all of them must outlive the run.
  struct Args {
    const Model& model;
    typename Model::Tissues& tissues;
    core::OxygenLoad& oxygen;
    std::vector<core::RuntimeRow>& rows;
    std::vector<plan::PlanWarning>& warnings;
    const input::PlanConfig& config;
    double surface_bar;
    double bar_per_metre;
    std::span<const gas::ResolvedGas> gases;
    double& runtime_min;
    double& depth_m;
    double target_depth_m;
    bool is_final;
    double deepest_depth_m;
    double& setpoint_bar;
    std::optional<gas::ResolvedGas>& current_gas;
    const std::optional<gas::ResolvedGas>& fixed_diluent;
    bool check_switches;
    std::optional<plan::UnresolvableReason>& unresolvable;
  };

  explicit AscentRun(const Args& args)
      : a_(args),
        s_(ascent_settings(args.config)),
        is_ccr_(args.config.ccr_mode),
        circuit_(args.config.ccr_mode ? core::CircuitMode::CC : core::CircuitMode::OC),
        loop_mode_(row_loop_mode(args.config.loop_mode)) {}

  // Returns whether a decompression stop was held. A safety stop does not count as one.
  bool run() {
    set_up();
    double& depth = a_.depth_m;
    for (;;) {
      // A NaN depth would fail the comparison with the target on each pass, so it ends the loop
      // explicitly.
      if (std::isnan(depth) || depth <= a_.target_depth_m + kDepthToleranceM) break;
      if (passes_ > kAscentPassLimit - 1) {
        give_up(depth);
        break;
      }
      if (is_past_work_bound(a_.runtime_min, a_.rows.size())) {
        // A reason set earlier is kept, since it names the first cause.
        if (!a_.unresolvable) a_.unresolvable = work_bound_reason(a_.runtime_min);
        break;
      }
      // Has to come before the steps of the pass, because inspired() and breathed() read the
      // diluent chosen here.
      choose_diluent(depth);
      ++passes_;
      // The stop leaves the depth unchanged, so the next pass starts from the same place. Clearing
      // safety_pending_ inside keeps it from being held twice.
      if (safety_due() && std::fabs(depth - safety_depth_m_) <= kDepthToleranceM) {
        hold_safety_stop(depth);
        continue;
      }
      double next = next_stop_depth(depth, a_.target_depth_m, a_.is_final, s_.stop_increment_m, s_.last_stop_m);
      // Shortens a leg that would pass the safety stop. With a stop at 5 m, a leg from 9 m to 3 m
      // ends at 5 m, while a leg to 6 m is left alone.
      if (safety_due() && depth > safety_depth_m_ + kDepthToleranceM && safety_depth_m_ - kDepthToleranceM > next) {
        next = safety_depth_m_;
      }
      // A leg that surfaces is judged by gf_high, and other legs by the factor at the present
      // depth.
      const double gf = next < kDepthToleranceM ? s_.gf_high : gf_at(depth);
      const double required = required_stop_depth(ceiling_m(gf), s_.stop_increment_m);
      // Under the committed policy the first stop is held even if the ceiling has receded on the
      // way up. With the first stop at 12 m and 6 m now required, moving from 12 m to 9 m is
      // refused until one slice has been held. It lapses when no stop is required any more.
      const bool committed = required > kDepthToleranceM &&
                             s_.first_stop_policy == input::FirstStopPolicy::Committed && !stop_made_;
      const double threshold = committed ? first_stop_m_ - kDepthToleranceM : -kDepthToleranceM;
      // Three conditions allow a move: the next depth respects the ceiling, the minimum stop time
      // has been served once stops have begun, and the committed first stop is not skipped. A NaN
      // next depth fails the comparisons and leads to a hold.
      const bool may_move = next >= required - kDepthToleranceM && !(stop_made_ && time_at_depth_ < s_.min_stop_min) &&
                            next >= threshold;
      if (may_move) {
        move_up(depth, next);
      } else {
        hold_stop(depth);
      }
    }
    return stop_made_;
  }

 private:
  // ---- pressures and ceilings -------------------------------------------------------------

  double ambient(double depth) const {
    return core::AmbientPressureBar::invariant(a_.surface_bar + depth * a_.bar_per_metre,
                                               core::reason::kAmbientFromDepth)
        .value();
  }

  double gf_at(double depth) const { return gradient_factor_at_depth(depth, first_stop_m_, s_.gf_low, s_.gf_high); }

  // C(g): the ceiling depth at gradient factor g, metres below the plan's surface. A pass asks
  // again for the ceiling its last row recorded, on the same tissues and factor: the last answer
  // is kept until the tissues change.
  double ceiling_m(double gf) const {
    // The version counter stands in for comparing tissues, so code that changes the tissues must
    // raise it or a stale ceiling is returned. A NaN factor never matches and is computed afresh.
    if (last_ceiling_.tissue_version == tissue_version_ && last_ceiling_.gf == gf) return last_ceiling_.depth_m;
    const double pressure = a_.model.ceiling_pressure(a_.tissues, gf, a_.surface_bar);
    // A ceiling pressure below the surface pressure means no ceiling, reported as 0 m.
    const double depth = std::fmax((pressure - a_.surface_bar) / a_.bar_per_metre, 0.0);
    const double checked = core::DepthMeters::invariant(depth, core::reason::kDepthKernel).value();
    last_ceiling_ = {tissue_version_, gf, checked};
    return checked;
  }

  const gas::ResolvedGas* diluent() const { return diluent_; }

  // Takes the diluent explicitly for change_diluent(), which breathes the new one before diluent_
  // is updated.
  Breath inspired(const gas::ResolvedGas& gas, double depth, double runtime, bool deco,
                  const gas::ResolvedGas* diluent) const {
    return breath_of(core::inspired_inert_pressures(a_.config, gas, ambient(depth), runtime, diluent,
                                                    a_.deepest_depth_m, deco));
  }
  Breath inspired(const gas::ResolvedGas& gas, double depth, double runtime, bool deco) const {
    return inspired(gas, depth, runtime, deco, diluent());
  }

  // Reads the current run time, so the answer can change between two slices of the same stop.
  double scheduled_setpoint(bool deco) const {
    return core::active_setpoint(a_.config, a_.runtime_min, a_.deepest_depth_m, deco).value();
  }

  // ---- gas choice ---------------------------------------------------------------------------

  const gas::ResolvedGas& deco_gas(double depth, const gas::ResolvedGas* reference) const {
    return core::deco_gas_for_switch(a_.gases, depth, a_.surface_bar, a_.bar_per_metre, s_.max_ppo2_deco_bar,
                                     reference);
  }

  // The gas at a depth: on a final or closed-circuit ascent the best decompression gas, otherwise
  // the best bottom or travel gas with the decompression choice as the fallback. The result
  // refers into the gas list or to `reference`.
  const gas::ResolvedGas& gas_at(double depth, const gas::ResolvedGas* reference) const {
    // If no bottom or travel gas suits the depth, control falls through to the decompression
    // choice, so there is an answer in either case.
    if (!(a_.is_final || is_ccr_)) {
      if (const gas::ResolvedGas* gas = core::best_oc_gas_at_depth(a_.gases, depth, a_.surface_bar,
                                                                   a_.bar_per_metre, s_.max_ppo2_bottom_bar)) {
        return *gas;
      }
    }
    return deco_gas(depth, reference);
  }

  const gas::ResolvedGas* current() const { return a_.current_gas ? &*a_.current_gas : nullptr; }

  // A fixed diluent wins over the search. It is stored on open circuit too, which is why
  // breathed() also tests is_ccr_.
  void choose_diluent(double depth) {
    if (is_ccr_ && !a_.fixed_diluent) {
      diluent_ = core::best_diluent_at_depth(a_.gases, depth, a_.surface_bar, a_.bar_per_metre,
                                             core::DiluentPreference::LeastHelium);
    } else {
      diluent_ = a_.fixed_diluent ? &*a_.fixed_diluent : nullptr;
    }
  }

  // The record a segment breathes: the loop's diluent when there is one, else the gas.
  const gas::ResolvedGas& breathed(const gas::ResolvedGas& gas) const {
    return is_ccr_ && diluent_ ? *diluent_ : gas;
  }

  // ---- rows ------------------------------------------------------------------------------

  core::RuntimeRow& add_row(core::StepType type, double depth, double ceiling, const gas::ResolvedGas& gas,
                            double ppo2, core::CircuitMode mode) {
    core::RuntimeRow& row = a_.rows.emplace_back();
    row.time_min = a_.runtime_min;
    row.depth_m = depth;
    row.ceiling_m = ceiling;
    row.gas = labels_(gas.fo2, gas.fhe);
    row.ppo2 = ppo2;
    row.mode = mode;
    row.step_type = type;
    row.cns_percent = a_.oxygen.cns_percent;
    row.otu = a_.oxygen.otu;
    if (a_.config.include_tissues) {
      row.tissues = a_.model.tissue_report(a_.tissues, ambient(std::fmax(depth, 0.0)), a_.surface_bar);
    }
    row.loop_mode = loop_mode_;
    return row;
  }

  // Kept apart from add_row() because the rows that take no time, a setpoint change and a switch
  // between stops, carry no gas detail.
  void add_detail(core::RuntimeRow& row, const Breath& breath, double depth, const gas::ResolvedGas& gas) const {
    row.gas_detail = core::gas_properties_at_depth(
        breath.pp_n2, breath.pp_he, core::AmbientPressureBar::invariant(ambient(depth), core::reason::kAmbientFromDepth),
        gas.fo2, gas.fhe, depth, a_.surface_bar, a_.bar_per_metre);
  }

  // ---- warnings ----------------------------------------------------------------------------

  void report(plan::PlanIssue issue) {
    plan::push_plan_warning(a_.warnings, plan::report_issue(std::move(issue), plan::PrimaryScope{}));
  }

  // The time is a parameter because move_up() checks a switch before the leg to it has been run.
  // Exactly 1.6 bar raises no warning.
  void check_switch_ppo2(const gas::ResolvedGas& gas, double depth, double ppo2, double time) {
    if (ppo2 > 1.6) {
      report(plan::issue::GasSwitchPpo2Exceeded{gas::gas_label(gas.fo2, gas.fhe), depth, ppo2, time});
    }
  }

  void check_switch_icd(const gas::ResolvedGas& from, const gas::ResolvedGas& to, double depth, double ceiling) {
    if (!a_.check_switches) return;
    // A ceiling of 0.1 m or less is passed on as none.
    core::check_gas_switch_icd(a_.warnings, a_.config, "gas switch", from.fo2, from.fhe, to.fo2, to.fhe, depth,
                               ceiling > 0.1 ? std::optional<double>(ceiling) : std::nullopt, a_.runtime_min);
  }

  // ---- the steps -------------------------------------------------------------------------

  void advance(double minutes, const Breath& breath, double depth) {
    a_.model.step(a_.tissues, minutes, breath.pp_n2, breath.pp_he, ambient(depth));
    ++tissue_version_;
    core::accumulate_oxygen_load(a_.oxygen, breath.pp_o2, minutes);
    a_.runtime_min += minutes;
  }

  void set_up() {
    start_runtime_min_ = a_.runtime_min;
    const double depth = a_.depth_m;
    // Must precede the first use of gf_at(), which interpolates from this depth. It is fixed here
    // from the starting tissues at gf_low and does not follow the ceiling later.
    first_stop_m_ = first_stop_depth(
        a_.model.ceiling_depth(a_.tissues, s_.gf_low, a_.surface_bar, a_.bar_per_metre), s_.stop_increment_m);
    if (a_.is_final && a_.config.safety_stop) {
      const auto& stop = *a_.config.safety_stop;
      // The stop needs a finite positive depth and duration, and the ascent must start deeper than
      // it. Starting at 5 m with a 5 m stop leaves it inactive.
      safety_active_ = std::isfinite(stop.depth_m) && stop.depth_m > 0.0 && std::isfinite(stop.duration_min) &&
                       stop.duration_min > 0.0 && depth > stop.depth_m + kDepthToleranceM;
      safety_depth_m_ = stop.depth_m;
      safety_duration_min_ = stop.duration_min;
    }
    safety_pending_ = a_.is_final;
    if (a_.current_gas && !is_ccr_) initial_switch(depth);
    set_up_air_breaks();
  }

  // Puts an open-circuit diver on the right gas before the first leg and charges one minute for
  // it. The counter-diffusion check uses the ceiling before that minute, while the row records the
  // one after it.
  void initial_switch(double depth) {
    const gas::ResolvedGas& next = gas_at(depth, current());
    if (same_gas(next, *a_.current_gas)) return;
    const Breath breath = inspired(next, depth, a_.runtime_min, false);
    check_switch_ppo2(next, depth, breath.pp_o2, a_.runtime_min);
    check_switch_icd(*a_.current_gas, next, depth, ceiling_m(gf_at(depth)));
    advance(1.0, breath, depth);
    time_at_depth_ = 1.0;
    auto& row = add_row(core::StepType::GasSwitch, depth, ceiling_m(gf_at(depth)), next, breath.pp_o2,
                        core::CircuitMode::OC);
    add_detail(row, breath, depth, next);
    a_.current_gas = next;
  }

  // Each early return leaves air breaks off for the whole ascent, after a warning if they were
  // requested.
  void set_up_air_breaks() {
    const auto& config = a_.config.air_breaks;
    if (!config || !config->enabled) return;
    // This bound is what allows break_breath() to index the gas list directly.
    if (config->break_gas_index && *config->break_gas_index >= a_.gases.size()) {
      report(plan::issue::AirBreakGasIndexOutOfRange{*config->break_gas_index, a_.gases.size()});
      return;
    }
    // Written as negated comparisons so that NaN durations are rejected too.
    if (!(config->deco_interval_min > 0.0) || !(config->break_duration_min > 0.0)) {
      report(plan::issue::AirBreakDurationsNotPositive{});
      return;
    }
    if (!config->break_gas_index && !is_ccr_) {
      report(plan::issue::AirBreakNeedsBreakGas{});
      // Models that do not refuse here still get their stops cut at the clock's phase ends, but
      // break_breath() answers nullopt and the pieces stay on the stop gas.
      if (kHooks.oc_air_breaks_need_break_gas) return;
    }
    air_breaks_active_ = true;
  }

  // Once a decompression stop has been held, the safety stop is dropped.
  bool safety_due() const { return safety_active_ && safety_pending_ && !stop_made_; }

  // Holds the full duration in one segment. stop_made_ and time_at_depth_ stay untouched, so later
  // legs and minimum stop times behave as if no stop had been made.
  void hold_safety_stop(double depth) {
    const gas::ResolvedGas& gas = gas_at(depth, current());
    const Breath breath = inspired(gas, depth, a_.runtime_min, false);
    advance(safety_duration_min_, breath, depth);
    const gas::ResolvedGas& record = breathed(gas);
    auto& row = add_row(core::StepType::SafetyStop, depth, ceiling_m(gf_at(depth)), record, breath.pp_o2, circuit_);
    add_detail(row, breath, depth, record);
    a_.current_gas = gas;
    safety_pending_ = false;
  }

  // The breathing of a break at a stop: the break gas on open circuit, or the loop at the break
  // setpoint. nullopt when a break breathes as the stop itself.
  struct BreakBreath {
    Breath breath;
    // Points into the gas list or at the record of the stop, neither of which changes while the
    // slice is being held.
    const gas::ResolvedGas* gas;
    core::CircuitMode mode;
  };

  // Needs configured air breaks, which the existence of clock_ guarantees at the call. Without a
  // break gas, a loop falls back to the scheduled setpoint outside decompression when no break
  // setpoint is given.
  std::optional<BreakBreath> break_breath(double depth, const gas::ResolvedGas& record) const {
    const auto& config = *a_.config.air_breaks;
    const double amb = ambient(depth);
    if (config.break_gas_index) {
      const gas::ResolvedGas& gas = a_.gases[*config.break_gas_index];
      return BreakBreath{breath_of(core::alveolar_partial_pressures(gas.fo2, gas.fhe, amb)), &gas,
                         core::CircuitMode::OC};
    }
    if (!is_ccr_) return std::nullopt;
    const double setpoint = clamp_setpoint(config.break_setpoint_bar ? *config.break_setpoint_bar
                                                                      : scheduled_setpoint(false));
    const auto setpoint_bar = core::CcrSetpointBar::invariant(setpoint, core::reason::kSetpointEnvelope);
    return BreakBreath{breath_of(core::loop_partial_pressures(amb, setpoint_bar, record.fo2, record.fhe)), &record,
                       core::CircuitMode::CC};
  }

  // The result has to lie in the range that CcrSetpointBar checks. Infinite and NaN values take
  // the default rather than a limit.
  static double clamp_setpoint(double setpoint) {
    if (!std::isfinite(setpoint)) return core::kDefaultSetpointBar;
    return std::fmin(std::fmax(setpoint, core::kSetpointFloorBar), core::kSetpointCeilingBar);
  }

  // Either trigger is enough, and with neither configured the breaks never start. It decides the
  // start alone: once the clock exists it keeps running.
  bool air_breaks_trigger() const {
    const auto& config = *a_.config.air_breaks;
    return (config.cns_trigger_percent && a_.oxygen.cns_percent >= *config.cns_trigger_percent) ||
           (config.runtime_trigger_min && a_.runtime_min >= *config.runtime_trigger_min);
  }

  // Holds one slice of stop time and leaves the question of moving on to the next pass.
  void hold_stop(double depth) {
    a_.current_gas = gas_at(depth, current());
    const gas::ResolvedGas& stop_gas = *a_.current_gas;
    const gas::ResolvedGas& record = breathed(stop_gas);
    if (is_ccr_) {
      const double setpoint = scheduled_setpoint(true);
      // A changed setpoint gets its own row, which takes no time. The tolerance avoids rows for
      // rounding noise.
      if (std::fabs(setpoint - a_.setpoint_bar) > 1e-6) {
        add_row(core::StepType::SetpointSwitch, depth, ceiling_m(gf_at(depth)), record, setpoint,
                core::CircuitMode::CC);
        a_.setpoint_bar = setpoint;
      }
    }
    // The first slice tops up the time already counted at this depth, and later ones are full
    // minimums. After a 0.3-minute leg between stops, a 1-minute minimum gives a 0.7-minute slice,
    // so the travel counts towards the stop.
    const double slice = time_at_depth_ < s_.min_stop_min ? std::fmax(s_.min_stop_min - time_at_depth_, 0.0)
                                                          : s_.min_stop_min;
    // Taken once at the start of the slice and reused for its pieces that are not breaks.
    const Breath breath = inspired(stop_gas, depth, a_.runtime_min, true);
    // With a minimum stop of zero nothing is breathed and no row is written, yet the pass still
    // counts and the stop is marked as made.
    if (slice > 1e-9) {
      if (is_ccr_ && a_.config.loop_mode.value.index() == 0) check_diluent_ppo2(depth, record);
      if (air_breaks_active_ && !clock_ && air_breaks_trigger()) {
        clock_.emplace(a_.config.air_breaks->deco_interval_min, a_.config.air_breaks->break_duration_min);
      }
      const std::optional<BreakBreath> on_break = clock_ ? break_breath(depth, record) : std::nullopt;
      double remaining = slice;
      // Each piece becomes a row of its own. With 18 of 20 minutes of a period gone, a 5-minute
      // slice gives 2 minutes on the stop gas and 3 on the break.
      while (remaining > 1e-9) {
        double piece = remaining;
        bool is_break = false;
        if (clock_) {
          piece = clock_->next_piece(remaining);
          // A phase counts as a break only when there is something different to breathe.
          is_break = clock_->on_break() && on_break;
        }
        const Breath& piece_breath = is_break ? on_break->breath : breath;
        advance(piece, piece_breath, depth);
        const gas::ResolvedGas& row_gas = is_break ? *on_break->gas : record;
        auto& row = add_row(core::StepType::Stop, depth, ceiling_m(gf_at(depth)), row_gas, piece_breath.pp_o2,
                            is_break ? on_break->mode : circuit_);
        add_detail(row, piece_breath, depth, is_break && !kHooks.break_rows_detail_break_gas ? record : row_gas);
        // Comes after the piece has been recorded, so that the clock's next answer starts from the
        // end of this piece.
        if (clock_) clock_->advance(piece);
        remaining -= piece;
      }
    }
    time_at_depth_ += slice;
    // From here on gf and rate choices, the minimum stop time and gas switches follow the rules
    // for an ascent with stops.
    stop_made_ = true;
  }

  void check_diluent_ppo2(double depth, const gas::ResolvedGas& record) {
    const double setpoint = scheduled_setpoint(true);
    const double amb = ambient(depth);
    const auto loop = core::loop_partial_pressures(
        amb, core::CcrSetpointBar::invariant(setpoint, core::reason::kSetpointEnvelope), record.fo2, record.fhe);
    // The loop should hold the setpoint, or ambient pressure where that is lower. A higher value
    // means that the diluent alone brings too much oxygen for the setpoint.
    if (loop.pp_o2.value() > std::fmin(setpoint, amb) + 1e-9) {
      plan::add_plan_warning(a_.warnings,
                             plan::issue::DiluentPpo2AboveSetpoint{loop.pp_o2.value(), depth, setpoint,
                                                                   gas::gas_label(record.fo2, record.fhe),
                                                                   a_.runtime_min});
    }
  }

  // Moves one leg up in a fixed order: shorten for a diluent change, pick the rate, load the
  // tissues, then switch gas or diluent at the new depth. The depth is written last, because the
  // steps before it still need the starting depth.
  void move_up(double& depth, double next) {
    bool diluent_change = false;
    if (is_ccr_ && !a_.fixed_diluent && next > 0.0) {
      if (const auto change = core::diluent_change_depths(a_.gases, depth, next, a_.surface_bar, a_.bar_per_metre)) {
        const double cut = grid_depth_at_or_above(*change, s_.stop_increment_m);
        // The cut may end the leg early but never carries it shallower than the depth already
        // allowed by the ceiling.
        const double moved = std::isnan(next) ? cut : std::fmax(cut, next);
        if (std::fabs(moved - next) > kDepthToleranceM) next = moved;
        diluent_change = true;
      }
    }
    // With a first stop at 12 m and a last stop at 6 m, a leg from 21 m uses the first rate and
    // one from 12 m the rate between stops. A final leg from 6 m uses the surface rate.
    double rate = s_.rate_to_first_stop_m_per_min;
    if (a_.is_final && depth <= s_.last_stop_m + kDepthToleranceM) {
      rate = s_.rate_to_surface_m_per_min;
    } else if (stop_made_ || (depth <= first_stop_m_ + kDepthToleranceM && first_stop_m_ > 0.0)) {
      rate = s_.rate_between_stops_m_per_min;
    }
    const double leg_min = (depth - next) / rate;
    // Leg time counts towards the stop that follows. It is set back to zero below if no stop has
    // been held yet.
    time_at_depth_ = leg_min;

    // For a leg to the surface the gas is chosen at the target depth, not below zero.
    const double arrival = next > 0.0 ? next : std::fmax(a_.target_depth_m, 0.0);
    // Copies: the choosers may answer with the current gas, which this leg replaces.
    const gas::ResolvedGas leg_gas = gas_at(depth, current());
    const gas::ResolvedGas& arrival_gas = gas_at(arrival, &leg_gas);
    // Gas does not change on reaching the surface, and on a loop the diluent change takes its
    // place.
    const bool needs_switch = !is_ccr_ && next > 0.0 && !same_gas(arrival_gas, leg_gas);
    if (needs_switch) {
      const Breath after = inspired(arrival_gas, next, a_.runtime_min, stop_made_);
      // The warning carries the arrival time, although the leg is run only further down.
      check_switch_ppo2(arrival_gas, next, after.pp_o2, a_.runtime_min + leg_min);
    }
    const double gf_next = gf_at(next);
    // A leg without measurable or finite duration writes no row and loads no tissues.
    if (leg_min >= 1e-9 && std::isfinite(leg_min)) {
      const Breath start = inspired(leg_gas, depth, a_.runtime_min, stop_made_);
      const Breath end = inspired(leg_gas, next, a_.runtime_min + leg_min, stop_made_);
      // Both end pressures are passed so that the model can treat the inert gas pressure as
      // changing along the leg.
      a_.model.integrate_segment(a_.tissues, leg_min, SegmentPressures{start.pp_n2, start.pp_he, ambient(depth)},
                                 SegmentPressures{end.pp_n2, end.pp_he, ambient(next)});
      ++tissue_version_;
      // Oxygen is charged at the average of both ends: 1.4 falling to 1.2 bar counts as 1.3. The
      // row shows this average, while its gas detail describes the arrival.
      const double mean_ppo2 = (start.pp_o2 + end.pp_o2) / 2.0;
      core::accumulate_oxygen_load(a_.oxygen, mean_ppo2, leg_min);
      a_.runtime_min += leg_min;
      const gas::ResolvedGas& record = breathed(leg_gas);
      auto& row = add_row(core::StepType::Ascent, next, ceiling_m(gf_next), record, mean_ppo2, circuit_);
      add_detail(row, end, next, record);
    }
    if (!stop_made_) time_at_depth_ = 0.0;
    if (needs_switch) {
      const double ceiling = ceiling_m(gf_next);
      check_switch_icd(leg_gas, arrival_gas, next, ceiling);
      // Between stops the switch is taken as part of the coming stop and costs no time. Before the
      // first stop it costs one minute at the new depth, which then counts towards a stop held
      // there.
      if (stop_made_) {
        const Breath after = inspired(arrival_gas, next, a_.runtime_min, true);
        add_row(core::StepType::GasSwitch, next, ceiling, arrival_gas, after.pp_o2, core::CircuitMode::OC);
      } else {
        const Breath after = inspired(arrival_gas, next, a_.runtime_min, false);
        advance(1.0, after, next);
        auto& row = add_row(core::StepType::GasSwitch, next, ceiling_m(gf_next), arrival_gas, after.pp_o2,
                            core::CircuitMode::OC);
        add_detail(row, after, next, arrival_gas);
        time_at_depth_ = 1.0;
      }
    }
    // arrival_gas may refer to the local leg_gas, so it is stored before this function returns.
    a_.current_gas = arrival_gas;
    // Follows the assignment above, because change_diluent() uses the current gas as its
    // reference.
    if (diluent_change) change_diluent(next, gf_next);
    // A depth that is not finite becomes the surface, which ends the loop instead of spreading.
    depth = std::isfinite(next) ? std::fmax(next, 0.0) : 0.0;
  }

  // Breathes the new diluent for one minute. diluent_ itself is refreshed by choose_diluent() at
  // the next pass, and the minute is added to the leg time already counted towards a stop.
  void change_diluent(double depth, double gf) {
    const gas::ResolvedGas* fresh = core::best_diluent_at_depth(a_.gases, depth, a_.surface_bar, a_.bar_per_metre,
                                                                core::DiluentPreference::LeastHelium);
    if (!fresh) return;
    const gas::ResolvedGas& gas = deco_gas(depth, current());
    const Breath breath = inspired(gas, depth, a_.runtime_min, stop_made_, fresh);
    advance(1.0, breath, depth);
    time_at_depth_ += 1.0;
    auto& row = add_row(core::StepType::GasSwitch, depth, ceiling_m(gf), *fresh, breath.pp_o2, core::CircuitMode::CC);
    add_detail(row, breath, depth, *fresh);
  }

  // The warning is given even when a reason is already set, but that reason is not overwritten.
  void give_up(double depth) {
    report(plan::issue::DecompressionDoesNotClear{depth});
    if (a_.unresolvable) return;
    // Stop slices of no time at all are no steps of the diver's: only held time makes a step small.
    const bool tiny_steps =
        s_.min_stop_min > 0.0 && a_.runtime_min - start_runtime_min_ < kAscentPassLimit * kTinyPassMin;
    a_.unresolvable = tiny_steps ? pass_limit_reason(depth, kAscentPassLimit, s_.min_stop_min, s_.stop_increment_m)
                                 : deco_never_clears_reason(depth);
  }

  static constexpr AscentHooks kHooks = ascent_hooks_of<Model>();

  Args a_;
  AscentSettings s_;
  bool is_ccr_;
  core::CircuitMode circuit_;
  std::optional<core::LoopModeKind> loop_mode_;
  double first_stop_m_ = 0.0;
  // Minutes counted towards the minimum stop at the present depth, including the leg that led
  // there once stops have begun.
  double time_at_depth_ = 0.0;
  bool stop_made_ = false;
  bool safety_active_ = false;
  bool safety_pending_ = false;
  double safety_depth_m_ = 0.0;
  double safety_duration_min_ = 0.0;
  bool air_breaks_active_ = false;
  // Empty until a trigger is met, then kept for the rest of the ascent so that periods continue
  // from stop to stop.
  std::optional<AirBreakClock> clock_;
  const gas::ResolvedGas* diluent_ = nullptr;  // the diluent of the pass
  std::uint32_t passes_ = 0;
  double start_runtime_min_ = 0.0;
  // Counts the changes this run makes to the tissues; the last ceiling answered and what it was for.
  struct LastCeiling {
    // The highest possible version cannot equal the counter's starting value of 0, so the first
    // request is computed.
    std::uint64_t tissue_version = ~std::uint64_t{0};
    double gf = 0.0;
    double depth_m = 0.0;
  };
  std::uint64_t tissue_version_ = 0;
  mutable LastCeiling last_ceiling_{};
  gas::GasLabelCache labels_;
};

}  // namespace detail

// Plans the ascent from `depth_m` to `target_depth_m` (the surface on the final ascent) with
// `model`, appending one row per segment and the warnings it raises. Tissues, oxygen load,
// runtime, depth, setpoint and current gas advance in place; the tissues are never copied.
// Returns whether a decompression stop was held. When decompression does not clear within the
// pass limit it warns, records DecoNeverClears unless a reason is already set, and returns with
// the rows written so far.
template <DecoModel Model>
bool schedule_ascent(const Model& model, typename Model::Tissues& tissues, core::OxygenLoad& oxygen,
                     std::vector<core::RuntimeRow>& rows, std::vector<plan::PlanWarning>& warnings,
                     const input::PlanConfig& config, double surface_bar, double bar_per_metre,
                     std::span<const gas::ResolvedGas> gases, double& runtime_min, double& depth_m,
                     double target_depth_m, bool is_final, double deepest_depth_m, double& setpoint_bar,
                     std::optional<gas::ResolvedGas>& current_gas, const std::optional<gas::ResolvedGas>& fixed_diluent,
                     bool check_switches, std::optional<plan::UnresolvableReason>& unresolvable) {
  // The arguments fill Args by position. Neighbouring doubles such as surface_bar and
  // bar_per_metre would swap without a compile error, so the order must match the struct.
  detail::AscentRun<Model> run({model, tissues, oxygen, rows, warnings, config, surface_bar, bar_per_metre, gases,
                                runtime_min, depth_m, target_depth_m, is_final, deepest_depth_m, setpoint_bar,
                                current_gas, fixed_diluent, check_switches, unresolvable});
  return run.run();
}

}  // namespace benthorix::engine::planner
