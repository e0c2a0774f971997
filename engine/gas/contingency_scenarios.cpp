/*
 * Plans what follows when the oxygen supply of a rebreather fails, over a set of failure levels,
 * plug gases, continuations and loop kinds. contingency_scenarios checks the input, fixes the
 * shared values in a Setting, builds and caps the task list, plans the undisturbed loop once for
 * its runtime and then runs plan_task on the tasks in order. plan_task either returns a finished
 * scenario or a message, which becomes a warning while the remaining tasks go on. The Setting must
 * be complete before the first task, since tasks read it and do not change it. At the end the
 * worst scenarios by ascent time and by gas are named in a summary warning.
 */
#include "engine/gas/contingency_scenarios.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <expected>
#include <limits>
#include <string>
#include <variant>

#include "engine/core/inspired_pressures.hpp"
#include "engine/core/water.hpp"
#include "engine/gas/contingency_gas_figures.hpp"
#include "engine/gas/finish_scenario.hpp"
#include "engine/gas/scrubber_duration_check.hpp"
#include "engine/gas/segment_span.hpp"
#include "engine/plan/message_number.hpp"
#include "engine/plan/ndl_levels.hpp"
#include "engine/plan/plan_input_copies.hpp"
#include "engine/plan/plan_issue.hpp"

namespace benthorix::engine::gas {
namespace {

using input::GasUseType;
using plan::fixed_number;
namespace issue = plan::issue;

// Slack in depth comparisons: a loop limit within 1 cm of the failure depth already counts as
// reaching it.
constexpr double kDepthToleranceM = 0.01;
// Stops closer than this to a depth already listed get no flush cadence entry of their own.
constexpr double kStopToleranceM = 0.05;
// The least grid for rounding the hand-off depth; it also keeps a zero stop increment from
// becoming a divisor.
constexpr double kMinimumStopGridM = 0.1;
// These two replace settings that are missing, not finite or not above zero, and equal the
// defaults of DegradedLoop.
constexpr double kDefaultLoopVolumeL = 6.0;
constexpr double kDefaultMetabolicO2LPerMin = 1.0;

bool is_positive_finite(double value) { return std::isfinite(value) && value > 0.0; }

// A depth rounded up to 0.1 m for the detail: 0 when at most 1e-6.
double detail_depth(double depth_m) { return depth_m <= 1e-6 ? 0.0 : std::ceil(10.0 * depth_m - 1e-9) / 10.0; }

// The working values of one call, fixed before any task.
struct Setting {
  double surface_bar = 0.0;
  double bar_per_metre = 0.0;
  double metabolic_o2_l_per_min = kDefaultMetabolicO2LPerMin;
  double loop_volume_l = kDefaultLoopVolumeL;
  double target_bar = 0.0;
  double deco_limit_bar = 0.0;
  std::vector<ResolvedGas> gases{};
  // Inert split of the first diluent in the gas list; absent when the plan has no diluent.
  std::optional<input::InertSplit> diluent_split{};
  std::vector<std::size_t> oc_gases{};
  // Deepest depth at which some open-circuit gas is breathable: infinite when one of them has no
  // depth limit, absent when there are no such gases.
  std::optional<double> oc_reach_m{};
  std::optional<double> exit_time_min{};  // the exit time in use, when the exit group is enumerated
  // Filled by the undisturbed loop plan before the tasks run; at 0 the runtime comparison is
  // skipped.
  double loop_runtime_min = 0.0;

  double pressure(double depth_m) const {
    return core::ambient_pressure_at_depth(depth_m, surface_bar, bar_per_metre).value();
  }
};

// The degraded loop of one task: its loop mode and its ppO2 at a depth.
struct TaskLoop {
  // The mode goes to the planner while scr_model serves the checks made here; plan_task sets both
  // from one model so that they describe the same loop.
  input::LoopMode mode{};
  std::optional<input::ScrModel> scr_model{};

  double ppo2(const Setting& s, double fo2, double depth_m) const {
    const double ambient_bar = s.pressure(depth_m);
    // A semi-closed calculation that fails reads as 0 bar, which the checks that follow treat as
    // hypoxic.
    if (scr_model) return core::scr_loop_ppo2(*scr_model, fo2, ambient_bar).value_or(0.0);
    const double product = fo2 * ambient_bar;
    // A manual loop holds the target as long as the mix can supply it and otherwise has what the
    // mix gives: air with a 0.7 bar target gives 0.21 * 1.31 = 0.28 bar at 3 m.
    return std::isnan(product) ? s.target_bar : std::fmin(s.target_bar, product);
  }
};

// The configuration holds the diver's settings; the model also needs metabolism and loop volume.
// ConstantFlow takes no volume. std::visit needs an overload for every alternative, so a new kind
// of model fails to compile until it is handled here.
input::ScrModel scr_model_of(const input::ScrModelConfig& config, double metabolic_l_per_min, double loop_volume_l) {
  struct Visitor {
    double m;
    double v;
    input::ScrModel operator()(const input::ScrModelConfig::MaintainFloor& c) const {
      return {input::ScrModel::MaintainFloor{
          .floor_ppo2_bar = c.floor_ppo2_bar, .metabolic_o2_l_per_min = m, .loop_volume_l = v}};
    }
    input::ScrModel operator()(const input::ScrModelConfig::FixedInterval& c) const {
      return {input::ScrModel::FixedInterval{
          .interval_min = c.interval_min, .metabolic_o2_l_per_min = m, .loop_volume_l = v}};
    }
    input::ScrModel operator()(const input::ScrModelConfig::ConstantFlow& c) const {
      return {input::ScrModel::ConstantFlow{.flow_l_per_min = c.flow_l_per_min, .metabolic_o2_l_per_min = m}};
    }
  };
  return std::visit(Visitor{metabolic_l_per_min, loop_volume_l}, config.value);
}

// The first failure of the semi-closed model on this gas, or nullopt.
std::optional<std::string> scr_model_problem(const input::ScrModelConfig& config, double fo2, const Setting& s) {
  const double m = s.metabolic_o2_l_per_min;
  if (m <= 0.0) return "Metabolic oxygen consumption must be positive";
  if (const auto* floor = std::get_if<input::ScrModelConfig::MaintainFloor>(&config.value)) {
    if (floor->floor_ppo2_bar < kHypoxiaThresholdBar) {
      return fmt::format("A {} bar semi-closed floor is below the {} bar hypoxia threshold",
                         fixed_number(floor->floor_ppo2_bar, 2), fixed_number(kHypoxiaThresholdBar, 2));
    }
  } else if (const auto* fixed = std::get_if<input::ScrModelConfig::FixedInterval>(&config.value)) {
    if (fixed->interval_min <= 0.0) return "Flush interval must be positive";
  } else if (const auto* flow = std::get_if<input::ScrModelConfig::ConstantFlow>(&config.value)) {
    const double q = flow->flow_l_per_min;
    // Has to come before the loop fraction below, whose divisor is q - m.
    if (q <= m) {
      return fmt::format(
          "A {} L/min flow does not exceed the diver's own {} L/min oxygen consumption - the loop has no steady state",
          fixed_number(q, 1), fixed_number(m, 1));
    }
    // Oxygen supplied minus oxygen used, over the flow that is left: 8 L/min of 32% with 1 L/min
    // used gives (2.56 - 1) / 7 = 22.3%.
    const double loop_fo2 = (fo2 * q - m) / (q - m);
    if (loop_fo2 <= 0.0) {
      return fmt::format("A {} L/min flow off this diluent leaves no oxygen in the loop", fixed_number(q, 1));
    }
    // Judged at the surface because a constant fraction gives its lowest ppO2 where the pressure
    // is lowest.
    if (loop_fo2 * s.surface_bar < kHypoxiaThresholdBar) {
      const double minimum_fo2 = kHypoxiaThresholdBar / s.surface_bar;
      // More flow brings the loop fraction closer to the supplied one but cannot lift it above. A
      // mix at or below the minimum is therefore beyond rescue, and leaving here keeps the divisor
      // of the minimum flow positive.
      if (fo2 <= minimum_fo2) {
        return fmt::format("This diluent is leaner than the {} bar surface minimum - no metered flow makes it breathable",
                           fixed_number(kHypoxiaThresholdBar, 2));
      }
      // The flow named in the message solves (fo2 * q - m) / (q - m) = minimum_fo2 for q. With
      // 0.16 bar at 1.01325 bar the minimum is 0.158, so 21% oxygen at 1 L/min used needs about
      // 16.2 L/min.
      return fmt::format(
          "A {} L/min flow off this diluent gives {} bar at the surface - hypoxic. Holding {} bar needs {} L/min, "
          "which no CCR diluent cylinder can sustain",
          fixed_number(q, 1), fixed_number(loop_fo2 * s.surface_bar, 3), fixed_number(kHypoxiaThresholdBar, 2),
          fixed_number((1.0 - minimum_fo2) * m / (fo2 - minimum_fo2), 2));
    }
  }
  return std::nullopt;
}

std::string cannot_flush(std::string_view gas_name, double depth_m, double flush_ppo2_bar) {
  return fmt::format("{} cannot be flushed on the loop at {} m - a flush there is {} bar. No semi-closed scenario was "
                     "planned for it.",
                     gas_name, fixed_number(depth_m, 0), fixed_number(flush_ppo2_bar, 1));
}

// First part of the scenario id, which also carries the continuation, level and gas index, as in
// scr:abort:l1:g0.
std::string_view id_prefix(ContingencyKind kind) { return kind == ContingencyKind::SemiClosed ? "scr" : "o2fail"; }
std::string_view kind_text(ContingencyKind kind) {
  return kind == ContingencyKind::SemiClosed ? "semi-closed on" : "manual on";
}
std::string_view continuation_word(LoopContinuation continuation) {
  switch (continuation) {
    case LoopContinuation::AbortAscend:
      return "abort";
    case LoopContinuation::CompleteProfile:
      return "finish";
    case LoopContinuation::ExitThenAscend:
      return "exit";
  }
  // Reached only by a value outside the enumerators; the switch names each of the three cases.
  return "abort";
}

std::string contingency_label(const ContingencyTask& task, const input::PlanInput& input, const Setting& s,
                              std::string_view gas_name) {
  // The label names the task's own level. For CompleteProfile plan_task judges the loop at the
  // deepest level from there on, so the two depths can differ.
  const double depth_m = task.level < input.levels.size() ? input.levels[task.level].depth_m : 0.0;
  switch (task.continuation) {
    case LoopContinuation::AbortAscend:
      return fmt::format("O₂ fails at {} m, end of the level - {} {}", fixed_number(depth_m, 0),
                         kind_text(task.kind), gas_name);
    case LoopContinuation::CompleteProfile:
      return fmt::format("O₂ fails at {} m, start of the level - {} {}", fixed_number(depth_m, 0),
                         kind_text(task.kind), gas_name);
    case LoopContinuation::ExitThenAscend:
      return fmt::format("O₂ fails at {} m - {} min exit, {} {}", fixed_number(depth_m, 0),
                         fixed_number(s.exit_time_min.value_or(0.0), 0), kind_text(task.kind), gas_name);
  }
  return {};
}

void report(std::vector<plan::PlanWarning>& warnings, plan::PlanIssue found) {
  plan::push_plan_warning(warnings, plan::report_issue(std::move(found), plan::PrimaryScope{}));
}

// The choice of the worst: a later value replaces the pick unless the pick's is strictly greater,
// so ties go to the later one and a NaN never keeps it.
template <class Value>
std::size_t worst_index(std::span<const LoopContingencyScenario> scenarios, Value value) {
  // The caller must pass at least one scenario, since an empty list would still give index 0.
  // Values 50, 70, 70 pick index 2.
  std::size_t pick = 0;
  for (std::size_t i = 1; i < scenarios.size(); ++i) {
    if (!(value(scenarios[pick]) > value(scenarios[i]))) pick = i;
  }
  return pick;
}

// One task planned, or the reason it was not.
std::expected<LoopContingencyScenario, std::string> plan_task(const ContingencyTask& task,
                                                              const input::PlanInput& input, const Setting& s,
                                                              const ScenarioModelPlanner& planner) {
  // E1: the plug gas.
  if (task.gas >= s.gases.size()) return std::unexpected(std::string("loop gas index out of range"));
  const ResolvedGas& plug = s.gases[task.gas];
  const double fo2 = plug.fo2;
  const double fhe = plug.fhe;
  const std::string gas_name = gas_label(fo2, fhe);
  // Relies on the caller having checked that contingency_config is present. The pointer is null
  // when no semi-closed settings were given.
  const auto* scr_settings = input.config.contingency_config->semi_closed ? &*input.config.contingency_config->semi_closed
                                                                          : nullptr;

  // E2: failure depth.
  double failure_depth_m = task.level < input.levels.size() ? input.levels[task.level].depth_m : 0.0;
  // A diver who finishes the profile may still go deeper, so the deepest remaining level counts.
  // Starting from NaN works because std::fmax ignores it; if no usable depth is found the NaN
  // remains and is turned into 0.
  if (task.continuation == LoopContinuation::CompleteProfile) {
    failure_depth_m = NAN;
    for (std::size_t i = task.level; i < input.levels.size(); ++i)
      failure_depth_m = std::fmax(failure_depth_m, input.levels[i].depth_m);
    if (std::isnan(failure_depth_m)) failure_depth_m = 0.0;
  }
  const double failure_bar = s.pressure(failure_depth_m);
  // ppO2 right after the whole loop is replaced with the plug gas: air at 30 m gives 0.21 * 4.03 =
  // 0.85 bar.
  const double flush_ppo2_bar = fo2 * failure_bar;

  // E3: the loop mode.
  TaskLoop loop;
  if (task.kind == ContingencyKind::ManualLoop) {
    loop.mode.value = input::LoopMode::Manual{.target_ppo2_bar = s.target_bar, .inert_fallback = s.diluent_split};
  } else {
    if (!scr_settings) {
      // The flush limit is reported ahead of the missing settings when both apply.
      if (flush_ppo2_bar > kFlushLimitBar) return std::unexpected(cannot_flush(gas_name, failure_depth_m, flush_ppo2_bar));
      return std::unexpected(std::string("semi-closed requested without a configuration"));
    }
    // A metered flow does not replace the loop at once, so the flush limit is no reason to refuse
    // it.
    const bool is_flushed = !std::holds_alternative<input::ScrModelConfig::ConstantFlow>(scr_settings->model.value);
    if (is_flushed && flush_ppo2_bar > kFlushLimitBar)
      return std::unexpected(cannot_flush(gas_name, failure_depth_m, flush_ppo2_bar));
    // Must pass before the model is used: the division by q - m in the derived mix further down
    // depends on this check.
    if (auto problem = scr_model_problem(scr_settings->model, fo2, s))
      return std::unexpected(fmt::format("Semi-closed on {}: {}", gas_name, *problem));
    loop.scr_model = scr_model_of(scr_settings->model, s.metabolic_o2_l_per_min, s.loop_volume_l);
    loop.mode.value = input::LoopMode::SemiClosed{.model = *loop.scr_model, .inert_fallback = s.diluent_split};
  }

  // E4: crossover, where the plug gas stops holding the target.
  std::optional<double> crossover_m;
  if (fo2 > 0.0) {
    // Depth at which fo2 times the ambient pressure less water vapour equals the target. Clamping
    // to 0 means the mix holds the target up to the surface, and then no crossover is recorded.
    const double c = std::fmax((s.target_bar / fo2 + kWaterVapourBar - s.surface_bar) / s.bar_per_metre, 0.0);
    if (c > 0.0) crossover_m = c;
  }

  // E5: hypoxia depth.
  std::optional<double> hypoxia_m;
  // Written as a negated comparison so that a NaN counts as hypoxic. A loop that is breathable at
  // the surface gets no hypoxia depth.
  if (!(loop.ppo2(s, fo2, 0.0) >= kHypoxiaThresholdBar)) {
    // Still hypoxic at the deepest depth searched: there is nothing to bracket, so that depth
    // stands as the limit.
    if (loop.ppo2(s, fo2, kHypoxiaSearchDepthM) < kHypoxiaThresholdBar) {
      hypoxia_m = kHypoxiaSearchDepthM;
    } else {
      double lo = 0.0;
      double hi = kHypoxiaSearchDepthM;
      // Bisection that keeps lo hypoxic and hi breathable, which relies on the ppO2 not falling
      // with depth. hi is returned, so the remaining error lies on the deeper, breathable side.
      for (int i = 0; i < kHypoxiaSearchHalvings; ++i) {
        const double mid = (lo + hi) / 2.0;
        if (loop.ppo2(s, fo2, mid) >= kHypoxiaThresholdBar) {
          hi = mid;
        } else {
          lo = mid;
        }
      }
      hypoxia_m = hi;
    }
  }

  // E6: hand-off depth of a flushed loop.
  const double decline_bar_per_min = s.loop_volume_l > 0.0 ? (1.0 - fo2) * s.metabolic_o2_l_per_min / s.loop_volume_l : 0.0;
  std::optional<double> flushed_handoff_m;
  // Finds the pressure below which a flush no longer buys enough time. A metered flow leaves the
  // pair empty and gets no limit from this step.
  if (loop.scr_model && fo2 > 0.0) {
    std::optional<std::pair<double, double>> ab;
    // The first value is the ppO2 a fresh flush must exceed, the second the decline for which half
    // a minute of margin is added.
    if (const auto* floor = std::get_if<input::ScrModel::MaintainFloor>(&loop.scr_model->value)) {
      ab = {floor->floor_ppo2_bar, decline_bar_per_min};
    } else if (const auto* fixed = std::get_if<input::ScrModel::FixedInterval>(&loop.scr_model->value)) {
      // A fresh flush must hold at least the oxygen that one whole interval uses up.
      ab = {decline_bar_per_min * fixed->interval_min, 0.0};
    }
    if (ab) {
      double p = ab->first / fo2;
      // The half minute matches the shortest interval the flush cadence reports. For air, a 0.5
      // bar floor and a decline of 0.1317 bar/min this gives (0.5 + 0.0658) / 0.21 = 2.69 bar,
      // about 16.7 m.
      if (ab->second > 0.0) p = std::fmax(p, (ab->first + 0.5 * ab->second) / fo2);
      const double h = std::fmax((p - s.surface_bar) / s.bar_per_metre, 0.0);
      if (h > 0.0) flushed_handoff_m = h;
    }
  }

  // E7: loop limit and hand-off.
  double handoff_m = 0.0;
  // Without a limit there is no hand-off and handoff_m stays 0: the loop is breathed to the
  // surface.
  std::optional<LoopHandoff> handoff;
  std::optional<double> handoff_detail_m;
  if (hypoxia_m || flushed_handoff_m) {
    // The deeper of the two limits binds, since on the way up it is met first.
    const double limit_m = std::fmax(hypoxia_m.value_or(0.0), flushed_handoff_m.value_or(0.0));
    // A loop that fails at or below the depth where it is needed cannot even start the ascent.
    if (failure_depth_m - kDepthToleranceM <= limit_m) {
      return std::unexpected(fmt::format("On {} the loop does not work at {} m: it stops holding shallower than {} m, "
                                         "which is at or below the failure depth. This scenario was not planned.",
                                         gas_name, fixed_number(failure_depth_m, 0), fixed_number(limit_m, 1)));
    }
    // At least one open-circuit gas must be breathable at the limit. The negated comparison also
    // refuses when the comparison involves a NaN.
    if (!s.oc_reach_m || !(limit_m - kDepthToleranceM <= *s.oc_reach_m)) {
      return std::unexpected(fmt::format("On {} the loop stops working at {} m and no open-circuit gas is breathable "
                                         "there - this scenario has no way to the surface and was not planned.",
                                         gas_name, fixed_number(limit_m, 1)));
    }
    const double grid_m = input.config.stop_increment_m <= kMinimumStopGridM ? kMinimumStopGridM
                                                                             : input.config.stop_increment_m;
    // Rounded up to the next stop depth so the diver leaves the loop before the limit: 16.7 m on a
    // 3 m grid gives 18 m. The cap keeps the hand-off from lying deeper than the failure.
    handoff_m = std::fmin(std::ceil(limit_m / grid_m) * grid_m, failure_depth_m);
    handoff_detail_m = handoff_m <= 1e-6 ? 0.0 : std::ceil(10.0 * handoff_m - 1e-9) / 10.0;
    handoff = LoopHandoff{.gas_indices = s.oc_gases, .depth_m = handoff_m};
  }

  std::vector<plan::PlanWarning> scenario_warnings;
  // E8: the crossover warning of a manual loop.
  if (task.kind == ContingencyKind::ManualLoop && crossover_m && handoff_m + kDepthToleranceM < *crossover_m) {
    // Raised when the crossover is deeper than the hand-off, so that part of the ascent on the
    // loop runs where additions cannot hold the target.
    report(scenario_warnings, issue::ContingencyLoopOpenCircuitBelow{
                                  .depth_m = *crossover_m, .setpoint_bar = s.target_bar, .gas_label = gas_name});
  }

  // E9: plan.
  const ScenarioSpec spec{
      .point = task.continuation == LoopContinuation::CompleteProfile ? ScenarioPoint(StartOfLevel{.level = task.level})
                                                                      : ScenarioPoint(EndOfLevel{.level = task.level}),
      .mode = LoopFailure{.continuation = task.continuation,
                          .exit_time_min = s.exit_time_min.value_or(0.0),
                          .loop_mode = loop.mode,
                          .handoff = handoff,
                          .plug_gas_index = task.gas}};
  // The refusals above need no plan, so the planner runs only for tasks that passed them. The
  // start time and depth are taken from its result because the task knows just the level.
  planner::ModelPlan planned = planner(input, spec);
  const double at_min = planned.figures.scenario_start_min;
  const double at_depth_m = planned.figures.scenario_start_depth_m;

  // E10: the lowest loop ppO2.
  const double min_ppo2_bar = loop.ppo2(s, fo2, handoff_m);
  // The hand-off, or the surface when there is none, is the shallowest depth breathed on the loop
  // and so has its lowest ppO2.
  if (min_ppo2_bar < kHypoxiaThresholdBar) {
    return std::unexpected(fmt::format("On {} the loop reaches {} bar at {} m - below the {} bar hypoxia threshold. "
                                       "This scenario was not planned.",
                                       gas_name, fixed_number(min_ppo2_bar, 2), fixed_number(handoff_m, 1),
                                       fixed_number(kHypoxiaThresholdBar, 2)));
  }
  ContingencyDetail detail{.crossover_depth_m = crossover_m ? std::optional(detail_depth(*crossover_m)) : std::nullopt,
                           .handoff_depth_m = handoff_detail_m,
                           .handoff_gas_indices = handoff ? handoff->gas_indices : std::vector<std::size_t>{},
                           .max_flush_ppo2_bar = flush_ppo2_bar,
                           .min_ppo2_bar = min_ppo2_bar,
                           .hypoxia_depth_m = hypoxia_m ? std::optional(detail_depth(*hypoxia_m)) : std::nullopt};

  // E11: the scenario's warnings, in their fixed order.
  const plan::PlanOutcome& outcome = planned.outcome;
  // At most one of the two low-oxygen warnings is given, the more severe first. Its time is the
  // first crossing of the threshold in the planned rows, or the failure time if none is found.
  if (min_ppo2_bar < kHypoxicLoopBar) {
    report(scenario_warnings, issue::ContingencyHypoxicLoop{.loop_ppo2_bar = min_ppo2_bar,
                                                            .depth_m = handoff_m,
                                                            .gas_label = gas_name,
                                                            .time_min = first_time_below(outcome.steps, at_min,
                                                                                         kHypoxicLoopBar)});
  } else if (min_ppo2_bar < kNearHypoxicLoopBar) {
    report(scenario_warnings, issue::ContingencyNearHypoxicLoop{.loop_ppo2_bar = min_ppo2_bar,
                                                                .depth_m = handoff_m,
                                                                .gas_label = gas_name,
                                                                .time_min = first_time_below(outcome.steps, at_min,
                                                                                             kNearHypoxicLoopBar)});
  }
  // Flushed semi-closed loops above the limit were refused earlier, so this concerns manual and
  // metered loops.
  if (flush_ppo2_bar > kFlushLimitBar) {
    report(scenario_warnings, issue::ContingencyFlushPpo2Excessive{.gas_label = gas_name,
                                                                   .depth_m = failure_depth_m,
                                                                   .flush_ppo2_bar = flush_ppo2_bar,
                                                                   .held_ppo2_bar = s.target_bar,
                                                                   .time_min = at_min});
  }
  report(scenario_warnings, issue::ContingencyToxicityLowerBound{
                                .gas_label = gas_name, .depth_m = failure_depth_m, .flush_ppo2_bar = flush_ppo2_bar,
                                .time_min = at_min});
  // Rounding can make the nitrogen remainder slightly negative, hence the clamp. A plug gas
  // without inert gas needs no assumption about how the loop's inert share changes.
  const double plug_inert = std::fmax(1.0 - fo2 - fhe, 0.0) + fhe;
  if (s.diluent_split && plug_inert > 0.0 && std::fabs(s.diluent_split->he_percent - fhe * 100.0) > kHeliumGapPercent) {
    report(scenario_warnings, issue::ContingencyLoopConversionAssumed{.gas_label = gas_name,
                                                                      .diluent_he_percent = s.diluent_split->he_percent,
                                                                      .plug_he_percent = fhe * 100.0,
                                                                      .time_min = at_min});
  }
  report(scenario_warnings, issue::ContingencyModelScope{.time_min = at_min});
  const double runtime_min = outcome.summary.total_runtime_min;
  // The first test guards the division and skips the comparison when no loop runtime is known.
  if (s.loop_runtime_min > 0.0 && runtime_min > kContingencyRuntimeMultiple * s.loop_runtime_min) {
    report(scenario_warnings, issue::ContingencyRuntimeMultiple{.runtime_multiple = runtime_min / s.loop_runtime_min,
                                                                .scenario_runtime_min = runtime_min,
                                                                .loop_runtime_min = s.loop_runtime_min});
  }
  plan::append_plan_warnings(scenario_warnings, check_scrubber_duration(input.config.ccr_mode,
                                                                        input.config.scrubber_duration_min, runtime_min));

  // E12: the loop figures of a semi-closed loop.
  if (loop.scr_model) {
    if (const auto* fixed = std::get_if<input::ScrModel::FixedInterval>(&loop.scr_model->value)) {
      // The ppO2 falls in a straight line between flushes, so the mean is the peak minus half the
      // drop. Air at 30 m flushed every 4 minutes gives 0.846 - 0.5 * 0.1317 * 4 = 0.58 bar.
      detail.cycle_mean_ppo2_bar =
          std::fmax(fo2 * failure_bar - 0.5 * decline_bar_per_min * fixed->interval_min, 0.0);
    } else if (const auto* floor = std::get_if<input::ScrModel::MaintainFloor>(&loop.scr_model->value)) {
      // Here the drop ends at the floor, so the mean is midway between peak and floor: 0.846 and
      // 0.5 bar give 0.67. Without an excess or a decline there is no cycle and the mean stays
      // empty.
      const double excess_bar = fo2 * failure_bar - floor->floor_ppo2_bar;
      if (excess_bar > 0.0 && decline_bar_per_min > 0.0) {
        detail.cycle_mean_ppo2_bar =
            std::fmax(fo2 * failure_bar - 0.5 * decline_bar_per_min * (excess_bar / decline_bar_per_min), 0.0);
      }
      // The failure depth is entered first, so it has a cadence entry even when the plan has no
      // stops.
      std::vector<double> depths{failure_depth_m};
      for (const core::RuntimeRow& row : outcome.steps) {
        if (row.step_type != core::StepType::Stop) continue;
        // Compared with all depths taken so far, not just the last, so two rows for one stop give
        // one entry.
        const bool is_new = std::ranges::all_of(
            depths, [&row](double taken) { return std::fabs(row.depth_m - taken) >= kStopToleranceM; });
        if (is_new) depths.push_back(row.depth_m);
      }
      std::ranges::sort(depths, std::ranges::greater{});
      for (const double depth_m : depths) {
        FlushCadenceEntry entry{.depth_m = depth_m};
        const double depth_excess_bar = fo2 * s.pressure(depth_m) - floor->floor_ppo2_bar;
        if (decline_bar_per_min > 0.0 && depth_excess_bar > 0.0) {
          // Rounded down to a hundredth of a minute so the interval is not overstated: 2.628
          // becomes 2.62. Intervals under half a minute are left empty, which marks the depth as
          // too demanding to flush by hand.
          const double interval_min = std::floor(100.0 * depth_excess_bar / decline_bar_per_min) / 100.0;
          if (interval_min >= 0.5) entry.max_interval_min = interval_min;
        }
        detail.flush_cadence.push_back(entry);
      }
    } else if (const auto* flow = std::get_if<input::ScrModel::ConstantFlow>(&loop.scr_model->value)) {
      const double q = flow->flow_l_per_min;
      const double m = s.metabolic_o2_l_per_min;
      // Same balance as in scr_model_problem, which has already made sure that q exceeds m.
      const double loop_fo2 = (fo2 * q - m) / (q - m);
      detail.derived_o2_percent = loop_fo2 * 100.0;
      const double nitrogen = std::fmax(1.0 - fo2 - fhe, 0.0);
      const double inert = nitrogen + fhe;
      const double inert_share = std::fmax(1.0 - loop_fo2, 0.0);
      // The loop's inert share is divided in the proportion of the supplied gas. For 32% nitrox at
      // 8 L/min the loop holds 22.3% oxygen, so the other 77.7% is all nitrogen. A supply without
      // inert gas yields zeros instead of a division by zero.
      detail.derived_mix = inert > 0.0 ? DerivedMix{.n2_percent = inert_share * nitrogen / inert * 100.0,
                                                    .he_percent = inert_share * fhe / inert * 100.0}
                                       : DerivedMix{};
    }
  }

  // E13: gas figures, the plug gas first, then the failed oxygen cylinder.
  const DegradedLoop degraded{.kind = task.kind,
                              .semi_closed = scr_settings ? std::optional(*scr_settings) : std::nullopt,
                              .target_ppo2_bar = s.target_bar,
                              .metabolic_o2_l_per_min = s.metabolic_o2_l_per_min,
                              .loop_volume_l = s.loop_volume_l,
                              .manual_add_waste_factor = input.config.contingency_config->manual_add_waste_factor,
                              .surface_bar = s.surface_bar,
                              .bar_per_metre = s.bar_per_metre};
  // The semi-closed settings are passed even for a manual task; plug_gas_figure looks at the kind
  // first and leaves them unread.
  detail.gas_figures.push_back(plug_gas_figure(input, outcome.steps, task.gas, fo2, fhe, degraded));
  for (std::size_t i = 0; i < s.gases.size(); ++i) {
    // The plug gas already has its figure, so it is passed over, and the break below limits the
    // list to the first other oxygen cylinder.
    if (s.gases[i].use_type != GasUseType::CcrOxygen || i == task.gas) continue;
    detail.gas_figures.push_back(
        oxygen_cylinder_figure(i, s.gases[i].fo2, s.gases[i].fhe, at_min, s.metabolic_o2_l_per_min));
    break;
  }

  // E14: the record.
  LoopContingencyScenario scenario{
      .id = fmt::format("{}:{}:l{}:g{}", id_prefix(task.kind), continuation_word(task.continuation), task.level,
                        task.gas),
      .label = contingency_label(task, input, s, gas_name),
      .kind = task.kind,
      .continuation = task.continuation,
      .plug_gas_index = task.gas,
      .exit_time_min = task.continuation == LoopContinuation::ExitThenAscend ? s.exit_time_min : std::nullopt,
      .at_min = at_min,
      .at_depth_m = at_depth_m,
      .detail = std::move(detail),
      .output = std::move(planned.outcome)};
  // The scenario's own warnings come first and the planner's follow. The outcome reference above
  // points at an object that has been moved from by now, so read scenario.output from here on.
  plan::append_plan_warnings(scenario_warnings, std::move(scenario.output.warnings));
  scenario.output.warnings = std::move(scenario_warnings);
  // Called after both sets of warnings are joined, so that it receives the complete list.
  finish_scenario(scenario.output, plan::ContingencyScope{.scenario_id = scenario.id, .label = scenario.label}, true);
  return scenario;
}

}  // namespace

// The order is part of the result, since the cap drops tasks by position and the scenarios come
// out in the same order: exits, then completed profiles, then aborts, with manual before
// semi-closed for each gas. Two levels and one diluent with semi-closed settings and all three
// groups give 12 tasks.
std::vector<ContingencyTask> contingency_tasks(const input::PlanInput& input, std::span<const std::size_t> loop_gases,
                                               bool has_exit_group) {
  const input::ContingencyConfig* config = input.config.contingency_config ? &*input.config.contingency_config : nullptr;
  const bool has_semi_closed = config && config->semi_closed;
  const std::size_t level_count = input.levels.size();
  std::vector<ContingencyTask> tasks;
  const auto add_level = [&](std::size_t level, LoopContinuation continuation) {
    for (const std::size_t gas : loop_gases) {
      tasks.push_back({.level = level, .gas = gas, .continuation = continuation, .kind = ContingencyKind::ManualLoop});
      // Gases other than diluents are flown manually only. The index test is needed because
      // loop_gases comes from the caller.
      if (has_semi_closed && gas < input.gases.size() && input::is_diluent(input.gases[gas].use_type)) {
        tasks.push_back({.level = level, .gas = gas, .continuation = continuation, .kind = ContingencyKind::SemiClosed});
      }
    }
  };
  if (has_exit_group) {
    // Testing before the decrement lets an unsigned index count down to 0 without wrapping, also
    // when there are no levels.
    for (std::size_t level = level_count; level-- > 0;) add_level(level, LoopContinuation::ExitThenAscend);
  }
  // Without a configuration this group is included by default.
  if (!config || config->include_complete_profile) {
    for (std::size_t level = 0; level < level_count; ++level) add_level(level, LoopContinuation::CompleteProfile);
  }
  for (std::size_t level = level_count; level-- > 0;) add_level(level, LoopContinuation::AbortAscend);
  return tasks;
}

// Tasks at the first and last level claim the room first and the levels between share what is
// left; within both classes the earlier tasks win and the order is kept. Of 9 tasks with 6 at the
// ends, a cap of 8 keeps those 6 and the first 2 others, while a cap of 4 keeps the first 4 at the
// ends.
std::vector<ContingencyTask> cap_contingency_tasks(std::span<const ContingencyTask> tasks, std::size_t level_count,
                                                   std::size_t cap) {
  if (tasks.size() <= cap) return {tasks.begin(), tasks.end()};
  // Every group runs over all levels, so its first and last failure points are the first and the
  // last level.
  const auto is_end_point = [level_count](const ContingencyTask& task) {
    return task.level == 0 || task.level + 1 == level_count;
  };
  const std::size_t end_points = static_cast<std::size_t>(std::ranges::count_if(tasks, is_end_point));
  std::size_t end_room = std::min(end_points, cap);
  std::size_t other_room = cap - end_room;
  std::vector<ContingencyTask> kept;
  for (const ContingencyTask& task : tasks) {
    if (is_end_point(task)) {
      if (end_room == 0) continue;
      --end_room;
    } else {
      if (other_room == 0) continue;
      --other_room;
    }
    kept.push_back(task);
  }
  return kept;
}

// Works on copies, so the narrowed limits do not leak into the gases of the other calculations.
// Indices out of range are dropped, so positions in the result need not match those in indices.
std::vector<ResolvedGas> oc_gas_view(std::span<const std::size_t> indices, std::span<const ResolvedGas> gases,
                                     double surface_bar, double bar_per_metre, double deco_limit_bar) {
  std::vector<ResolvedGas> view;
  for (const std::size_t index : indices) {
    if (index >= gases.size()) continue;
    ResolvedGas gas = gases[index];
    // The stricter of the deco limit and the gas's own limit, where an open-circuit limit takes
    // precedence over the general one.
    const double limit_bar = std::fmin(deco_limit_bar, gas.limits_oc.max_ppo2.value_or(gas.max_ppo2));
    gas.max_ppo2 = limit_bar;
    std::optional<double> switch_m = gas.switch_depth_m;
    // Gathers depth limits from several sources and keeps the shallowest; with no source the depth
    // stays empty, meaning unlimited.
    const auto take = [&switch_m](double depth_m) { switch_m = switch_m ? std::fmin(*switch_m, depth_m) : depth_m; };
    if (gas.limits_oc.switch_depth_m) take(*gas.limits_oc.switch_depth_m);
    // An oxygen share outside 0 to 1, or NaN, yields no depth of its own. A share of 0 leaves the
    // infinite depth, which is not taken either.
    if (gas.fo2 >= 0.0 && gas.fo2 <= 1.0) {
      double mod_m = std::numeric_limits<double>::infinity();
      if (gas.fo2 > 0.0) {
        // Deepest depth within the limit, rounded down to whole metres. At 1.6 bar, 50% oxygen
        // allows 3.2 bar, or 21.75 m at sea level, which becomes 21 m. The tiny addition keeps a
        // depth that is a whole metre but for rounding error from losing one.
        mod_m = std::fmax((limit_bar / gas.fo2 - surface_bar) / bar_per_metre, 0.0);
        if (mod_m > 0.0 && std::isfinite(mod_m)) mod_m = std::floor(mod_m + 1e-9);
      }
      if (std::isfinite(mod_m)) take(mod_m);
    }
    gas.switch_depth_m = switch_m;
    view.push_back(std::move(gas));
  }
  return view;
}

// Looks through closed-circuit segments that end at or after t0_min and returns the first time the
// ppO2 is under the threshold, clamped to t0_min. Without such a segment the answer is t0_min
// itself, so the caller cannot tell that case apart.
double first_time_below(std::span<const core::RuntimeRow> rows, double t0_min, double threshold_bar) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SegmentSpan span = segment_span(rows, i);
    if (!span.is_closed_circuit || !(span.end_time_min >= t0_min - 1e-9)) continue;
    if (!span.start_ppo2 || !span.end_ppo2) continue;
    const double start = *span.start_ppo2;
    const double end = *span.end_ppo2;
    if (std::isfinite(start) && start < threshold_bar) return std::fmax(t0_min, span.start_time_min);
    if (std::isfinite(end) && end < threshold_bar) {
      // The ppO2 is taken as linear within a segment: falling from 0.30 to 0.20 bar in 10 minutes,
      // it passes 0.24 after 6. A segment with almost no change would divide by nearly zero, so
      // its end is used instead.
      const double fraction =
          std::fabs(end - start) <= 1e-12 ? 1.0 : std::clamp((threshold_bar - start) / (end - start), 0.0, 1.0);
      return std::fmax(t0_min, span.start_time_min + (span.end_time_min - span.start_time_min) * fraction);
    }
  }
  return t0_min;
}

// Adds its findings to the caller's warnings and returns the scenarios that could be planned, in
// task order. A refusal of the whole run gives an empty list.
std::vector<LoopContingencyScenario> contingency_scenarios(const input::PlanInput& input,
                                                           std::vector<plan::PlanWarning>& warnings,
                                                           const ScenarioModelPlanner& planner) {
  std::vector<LoopContingencyScenario> scenarios;
  // A: preconditions, each a silent empty result.
  auto resolved = plan::resolve_ndl_levels_owned(plan::clone_plan_input(input));
  if (!resolved) return scenarios;
  // A reference into resolved, which must outlive it. From here on the resolved copy is used in
  // place of input, so the levels seen by tasks and planner agree.
  const input::PlanInput& plan_input = *resolved;
  const auto& config = plan_input.config.contingency_config;
  if (!config || !config->enabled) return scenarios;
  if (!is_scenario_algorithm(plan_input.config.algorithm)) return scenarios;
  if (plan_input.levels.empty()) return scenarios;

  // B: the working values.
  Setting s;
  s.surface_bar = core::surface_pressure_at_altitude(plan_input.config.altitude_m);
  s.bar_per_metre = core::bar_per_metre(plan_input.config.water_type);
  // Task gas indices are used on both s.gases and plan_input.gases, so the two lists must keep the
  // same order and length.
  s.gases = gases_from_planned(clamp_gas_switch_depths(plan_input.gases, s.surface_bar, s.bar_per_metre));
  for (const ResolvedGas& gas : s.gases) {
    if (!input::is_diluent(gas.use_type)) continue;
    // Only the first diluent counts, as the break shows. The clamp absorbs a remainder that
    // rounding has pushed below zero.
    s.diluent_split =
        input::InertSplit{.n2_percent = std::clamp(1.0 - gas.fo2 - gas.fhe, 0.0, 1.0) * 100.0, .he_percent = gas.fhe * 100.0};
    break;
  }
  s.target_bar = config->manual_target_ppo2_bar;
  // NaN needs its own test because it would pass the comparison. The whole run stops here, since a
  // target below the minimum affects every manual task.
  if (!std::isfinite(s.target_bar) || s.target_bar < kMinimumHandFlownTargetBar) {
    report(warnings, issue::ContingencyTargetBelowMinimum{.target_bar = s.target_bar,
                                                          .minimum_bar = kMinimumHandFlownTargetBar});
    return scenarios;
  }
  // The contingency's own rate goes ahead of the plan's whenever it is set. If it is unusable the
  // default of 1 L/min applies, not the plan's rate.
  const std::optional<double> metabolic =
      config->metabolic_o2_l_per_min ? config->metabolic_o2_l_per_min : plan_input.config.ccr_metabolic_o2_l_per_min;
  s.metabolic_o2_l_per_min = metabolic && is_positive_finite(*metabolic) ? *metabolic : kDefaultMetabolicO2LPerMin;
  s.loop_volume_l = is_positive_finite(config->loop_volume_l) ? config->loop_volume_l : kDefaultLoopVolumeL;
  s.deco_limit_bar = clamp_max_ppo2(plan_input.config.max_ppo2_deco);

  std::vector<std::size_t> loop_gases;
  // An empty list stands for every gas with one of four uses. An explicit list is taken as given,
  // in its own order and without a check of the use; only indices out of range are dropped.
  if (config->loop_gas_indices.empty()) {
    for (std::size_t i = 0; i < s.gases.size(); ++i) {
      const GasUseType use = s.gases[i].use_type;
      if (use == GasUseType::OcBailout || use == GasUseType::CcrDiluent || use == GasUseType::DiluentBailout ||
          use == GasUseType::CcrOxygen)
        loop_gases.push_back(i);
    }
  } else {
    for (const std::size_t index : config->loop_gas_indices) {
      if (index < s.gases.size()) loop_gases.push_back(index);
    }
  }
  if (loop_gases.empty()) {
    report(warnings, issue::ContingencyNoLoopGas{});
    return scenarios;
  }
  for (std::size_t i = 0; i < s.gases.size(); ++i) {
    const GasUseType use = s.gases[i].use_type;
    if (use == GasUseType::OcBailout || use == GasUseType::DiluentBailout) s.oc_gases.push_back(i);
  }
  if (!s.oc_gases.empty()) {
    // A gas without a switch depth is breathable at any depth.
    double reach_m = -std::numeric_limits<double>::infinity();
    // The deepest limit wins because one breathable gas is enough for a hand-off. Starting from
    // minus infinity lets the first depth replace it.
    for (const ResolvedGas& gas : oc_gas_view(s.oc_gases, s.gases, s.surface_bar, s.bar_per_metre, s.deco_limit_bar)) {
      if (!gas.switch_depth_m) {
        reach_m = std::numeric_limits<double>::infinity();
        break;
      }
      reach_m = std::fmax(reach_m, *gas.switch_depth_m);
    }
    s.oc_reach_m = reach_m;
  }

  // C: the tasks, capped before anything is planned.
  if (config->exit_time_min && std::isfinite(*config->exit_time_min) && *config->exit_time_min >= 0.0) {
    // The exit group is enumerated as soon as this holds a value, so an exit time of 0 still
    // produces exit tasks. Negative and non-finite times leave it empty.
    s.exit_time_min = std::fmin(*config->exit_time_min, kMaxExitTimeMin);
    if (*s.exit_time_min == 0.0) s.exit_time_min = 0.0;  // -0 is no exit time, not "-0 min"
  }
  const std::vector<ContingencyTask> all_tasks = contingency_tasks(plan_input, loop_gases, s.exit_time_min.has_value());
  const std::vector<ContingencyTask> tasks = cap_contingency_tasks(all_tasks, plan_input.levels.size());
  if (tasks.size() < all_tasks.size()) {
    // The warning counts the dropped tasks, so the user can tell that the set is incomplete.
    report(warnings, issue::ContingencyScenariosCapped{.omitted = all_tasks.size() - tasks.size(),
                                                       .cap = kMaxContingencyTasks});
  }

  // D: the loop plan, once.
  const ScenarioModelPlanner& plan_one = planner ? planner : ScenarioModelPlanner(plan_with_scenario_model);
  // Planned with no scenario, for its runtime alone. It has to precede the tasks because plan_task
  // compares each scenario's runtime with this value.
  s.loop_runtime_min = plan_one(plan_input, std::nullopt).outcome.summary.total_runtime_min;

  // E: every task in order.
  for (const ContingencyTask& task : tasks) {
    auto scenario = plan_task(task, plan_input, s, plan_one);
    if (!scenario) {
      // One refused task does not end the run; its message is kept as a warning and the next task
      // follows.
      report(warnings, issue::ContingencyScenarioFailed{.message = std::move(scenario.error())});
      continue;
    }
    scenarios.push_back(std::move(*scenario));
  }

  // G: the set summary.
  if (!scenarios.empty()) {
    report(warnings, issue::ContingencyWorstCaseGuidance{});
    // The ranking by ascent time and the one by gas are independent and may name different
    // scenarios. worst_index needs a non-empty list, which the enclosing test ensures.
    const std::size_t deco = worst_index(scenarios, [](const LoopContingencyScenario& c) {
      return c.output.summary.tts_min;
    });
    const std::size_t gas = worst_index(scenarios, [](const LoopContingencyScenario& c) {
      // The highest bound of any gas in the scenario is compared, not the sum over its gases.
      return gas_figure_upper_bound(c.detail.gas_figures);
    });
    report(warnings, issue::ContingencyWorstCaseSummary{
                         .deco_case_label = scenarios[deco].label,
                         .deco_case_tts_min = scenarios[deco].output.summary.tts_min,
                         .loop_runtime_min = s.loop_runtime_min,
                         .gas_case_label = scenarios[gas].label,
                         .gas_case_volume_l = gas_figure_upper_bound(scenarios[gas].detail.gas_figures)});
  }
  return scenarios;
}

}  // namespace benthorix::engine::gas
