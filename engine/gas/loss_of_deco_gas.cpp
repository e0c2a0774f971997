/*
 * Plans the dive again for each way of losing deco gas and returns the outcomes as scenarios. The
 * input is first validated and its levels resolved; then the sets of lost gases are combined with
 * the points where the loss happens. Each combination gets a reduced copy of the input, which is
 * planned, has its gas indices mapped back to the full list, and is compared with the unchanged
 * dive's time to surface. Scenario ids are built from the same sets and points, so a single case
 * can be found and planned again from its id alone.
 */
#include "engine/gas/loss_of_deco_gas.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <variant>

#include "engine/gas/finish_scenario.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/plan/message_number.hpp"
#include "engine/plan/ndl_levels.hpp"
#include "engine/plan/plan_input_copies.hpp"
#include "engine/plan/plan_validation.hpp"
#include "engine/plan/run_plan.hpp"

namespace benthorix::engine::gas {
namespace {

// The input's levels resolved, or nullopt when it is invalid, its levels cannot be resolved, it
// is a closed-circuit plan or it has no deco gas.
std::optional<input::PlanInput> lost_gas_input(const input::PlanInput& input) {
  // Validation comes first, so levels are resolved only for an input that passed it. Every refusal
  // here happens before any dive is planned.
  if (plan::validate_plan_input(input)) return std::nullopt;
  auto resolved = plan::resolve_ndl_levels_owned(plan::clone_plan_input(input));
  if (!resolved) return std::nullopt;
  if (resolved->config.ccr_mode) return std::nullopt;
  if (deco_gas_indices(resolved->gases).empty()) return std::nullopt;
  return std::move(*resolved);
}

// Warnings with these codes are removed from a case's outcome. A case that takes away every deco
// gas would otherwise be told that it has none.
bool is_case_note(plan::WarningCode code) {
  using C = plan::WarningCode;
  return code == C::GasSetNoDecoGas || code == C::LevelTimeZero || code == C::DecoGasNeverBreathed;
}

// Position p of the kept list names input gas kept[p]; an index past the list stays as it is.
std::size_t input_index(std::span<const std::size_t> kept, std::size_t position) {
  return position < kept.size() ? kept[position] : position;
}

// A case is planned on a shortened gas list, so its outcome counts positions in that list. With
// four gases and gas 1 lost, kept is {0, 2, 3} and position 1 becomes gas 2. Run it once per
// outcome: a second pass would turn that 2 into 3.
void renumber_gases(plan::PlanOutcome& outcome, std::span<const std::size_t> kept) {
  for (plan::GasUseRow& row : outcome.summary.gas_consumption) {
    if (row.gas_index) row.gas_index = input_index(kept, *row.gas_index);
    for (std::size_t& index : row.gas_indices) index = input_index(kept, index);
  }
  for (plan::GasLedgerEntry& entry : outcome.summary.gas_ledger) {
    for (std::size_t& index : entry.gas_indices) index = input_index(kept, index);
  }
}

std::string lost_gas_label(const input::PlanInput& input, std::span<const std::size_t> lost_set,
                           std::size_t deco_gas_count, const ScenarioPoint& point) {
  std::string text;
  // A plan's only deco gas is named even though it is all there is; the general wording needs at
  // least two. The scenario id makes the same distinction.
  if (lost_set.size() == deco_gas_count && deco_gas_count > 1) {
    text = "Without any deco gas";
  } else {
    std::string gases;
    for (const std::size_t index : lost_set) {
      if (!gases.empty()) gases += " + ";
      if (index < input.gases.size()) {
        const ResolvedGas gas = gas_from_planned(input.gases[index]);
        gases += gas_label(gas.fo2, gas.fhe);
      }
    }
    text = "Without " + gases;
  }
  const auto* level_end = std::get_if<EndOfLevel>(&point);
  if (!level_end) return text;
  // The depth comes from the full input, and a level outside its list is shown as 0 m.
  const double depth_m = level_end->level < input.levels.size() ? input.levels[level_end->level].depth_m : 0.0;
  return fmt::format("Turning at {} m - {}", plan::fixed_number(depth_m, 0), text);
}

}  // namespace

plan::WarningScope make_lost_gas_scope(std::string_view id, std::string_view label) {
  return plan::LossOfDecoScope{.scenario_id = std::string(id), .label = std::string(label)};
}

std::vector<std::size_t> deco_gas_indices(std::span<const input::PlannedGas> gases) {
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < gases.size(); ++i) {
    const input::GasUseType use = gases[i].use_type;
    // Bailout gases count as deco gases here, so a plan carrying only bailout still gets cases.
    if (use == input::GasUseType::DecoGas || use == input::GasUseType::OcBailout) indices.push_back(i);
  }
  return indices;
}

std::vector<std::vector<std::size_t>> lost_gas_sets(std::span<const std::size_t> deco_gases) {
  std::vector<std::vector<std::size_t>> sets;
  if (deco_gases.empty()) return sets;
  // With a single gas the joint set would equal the set of that gas alone and plan the same case
  // twice. Three gases give four sets, as pairs are not formed.
  if (deco_gases.size() >= 2) sets.emplace_back(deco_gases.begin(), deco_gases.end());
  for (const std::size_t gas : deco_gases) sets.push_back({gas});
  return sets;
}

std::vector<ScenarioPoint> lost_gas_points(std::size_t level_count, bool bottom_only) {
  std::vector<ScenarioPoint> points{EndOfBottom{}};
  if (bottom_only) return points;
  // The last level is left out because its end is the end of the bottom, already in the list.
  // Adding 1 on the left avoids the wrap-around that level_count - 1 would have at zero.
  for (std::size_t level = 0; level + 1 < level_count; ++level) points.emplace_back(EndOfLevel{.level = level});
  return points;
}

// Indices refer to the full gas list, so losing gas 2 at the end of level 0 gives "lod:l0:g2".
// Lookup compares these strings exactly, so a change of format makes ids handed out earlier
// unfindable.
std::string lost_gas_scenario_id(std::span<const std::size_t> lost_set, std::size_t deco_gas_count,
                                 const ScenarioPoint& point) {
  std::string gases;
  if (lost_set.size() == deco_gas_count && deco_gas_count > 1) {
    gases = "all";
  } else {
    for (const std::size_t index : lost_set) {
      if (!gases.empty()) gases += '+';
      gases += fmt::format("g{}", index);
    }
  }
  if (const auto* level_end = std::get_if<EndOfLevel>(&point)) return fmt::format("lod:l{}:{}", level_end->level, gases);
  return "lod:" + gases;
}

std::optional<plan::issue::LossOfDecoTtsMultiple> long_ascent_issue(double tts_min, double planned_tts_min,
                                                                    double last_stop_depth_m) {
  // Counting the planned time as at least 1 min avoids a division by zero and huge multiples for
  // dives that surface almost directly.
  const double multiple = tts_min / std::fmax(planned_tts_min, 1.0);
  // Planned 30 min against 120 min is reported: 4 times as long and 90 min more. Planned 10
  // against 50 is not, because 5 times as long is only 40 min more. From 360 min on, the planned
  // time no longer matters.
  const bool is_too_long = tts_min >= kLostGasTtsLimitMin ||
                           (multiple >= kLostGasTtsMultiple && tts_min - planned_tts_min >= kLostGasTtsExtraMin);
  if (!is_too_long) return std::nullopt;
  return plan::issue::LossOfDecoTtsMultiple{.tts_min = tts_min,
                                            .multiple = multiple,
                                            .planned_tts_min = planned_tts_min,
                                            .last_stop_depth_m = last_stop_depth_m};
}

LostGasBaseline lost_gas_baseline(const input::PlanInput& input) {
  // Planning consumes its input, so it gets a clone and the caller's input stays usable for the
  // cases.
  const plan::PlanOutcome outcome = plan::run_plan(plan::clone_plan_input(input));
  return LostGasBaseline{.is_resolvable = !outcome.summary.unresolvable, .tts_min = outcome.summary.tts_min};
}

std::vector<std::size_t> kept_gas_indices(std::size_t gas_count, std::span<const std::size_t> lost_set) {
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < gas_count; ++i) {
    if (std::ranges::find(lost_set, i) == lost_set.end()) kept.push_back(i);
  }
  return kept;
}

input::PlanInput lost_gas_case_input(const input::PlanInput& input, std::span<const std::size_t> lost_set,
                                     const ScenarioPoint& point) {
  const std::vector<std::size_t> kept = kept_gas_indices(input.gases.size(), lost_set);
  input::PlanInput changed = plan::clone_plan_input(input);
  // The earlier dives of a series keep the configuration they were given: their air breaks name
  // gases of their own lists, which this case does not renumber.
  changed.preceding_dives = plan::copy_preceding_dives_with_config(input);
  changed.gases.clear();
  // The gases must follow the order of kept, because mapping the outcome back relies on position p
  // being gas kept[p].
  for (const std::size_t index : kept) changed.gases.push_back(input.gases[index]);
  if (const auto* level_end = std::get_if<EndOfLevel>(&point)) {
    // Turning at the end of level n keeps n + 1 levels. The check lets the list only shrink, never
    // grow with empty levels.
    if (level_end->level + 1 < changed.levels.size()) changed.levels.resize(level_end->level + 1);
  }
  // The break gas is an index into the list just shortened. With kept {0, 2, 3}, break gas 2
  // becomes 1; if it is the lost gas, the air breaks go altogether. Breaks without a gas index
  // stay as they are.
  if (auto& breaks = changed.config.air_breaks; breaks && breaks->break_gas_index) {
    const auto position = std::ranges::find(kept, *breaks->break_gas_index);
    if (position == kept.end()) {
      breaks.reset();
    } else {
      breaks->break_gas_index = static_cast<std::size_t>(position - kept.begin());
    }
  }
  return changed;
}

LostGasScenario plan_lost_gas_scenario(const input::PlanInput& input, std::size_t deco_gas_count,
                                       std::span<const std::size_t> lost_set, const ScenarioPoint& point,
                                       const LostGasScopeMaker& scope, const LostGasBaseline& baseline) {
  // The same list that the case input is built from; it is needed again to map the outcome back
  // and to record which gases the scenario kept.
  std::vector<std::size_t> kept = kept_gas_indices(input.gases.size(), lost_set);
  input::PlanInput changed = lost_gas_case_input(input, lost_set, point);
  plan::PlanOutcome outcome = plan::run_plan(std::move(changed));
  std::erase_if(outcome.warnings, [](const plan::PlanWarning& warning) { return is_case_note(warning.code); });
  renumber_gases(outcome, kept);
  // Times to surface can be compared only when both the case and the unchanged dive could be
  // planned. The warning is added after the case notes are removed and before the scenario is
  // finished, and its primary scope is provisional.
  if (!outcome.summary.unresolvable && baseline.is_resolvable) {
    if (auto issue = long_ascent_issue(outcome.summary.tts_min, baseline.tts_min, input.config.last_stop_depth_m)) {
      plan::push_plan_warning(outcome.warnings, plan::report_issue(std::move(*issue), plan::PrimaryScope{}));
    }
  }

  LostGasScenario scenario{.output = std::move(outcome),
                           .id = lost_gas_scenario_id(lost_set, deco_gas_count, point),
                           .label = lost_gas_label(input, lost_set, deco_gas_count, point),
                           .lost_gas_indices = std::vector<std::size_t>(lost_set.begin(), lost_set.end()),
                           .gas_indices = std::move(kept)};
  // This comes last because the scope is made from the finished id and label, and the warnings it
  // applies to must all be in the outcome by now.
  finish_scenario(scenario.output, scope(scenario.id, scenario.label), true);
  return scenario;
}

std::vector<LostGasScenario> loss_of_deco_gas(const input::PlanInput& input, const LostGasScopeMaker& scope,
                                              bool bottom_only) {
  std::vector<LostGasScenario> scenarios;
  const auto resolved = lost_gas_input(input);
  if (!resolved) return scenarios;
  const std::vector<std::size_t> deco_gases = deco_gas_indices(resolved->gases);
  const auto sets = lost_gas_sets(deco_gases);
  // The unchanged dive is planned once and shared by all cases. Three levels and two deco gases
  // make 3 points × 3 sets, so 9 cases and 10 planned dives; with bottom_only it is 3 cases and 4
  // dives.
  const LostGasBaseline baseline = lost_gas_baseline(*resolved);
  for (const ScenarioPoint& point : lost_gas_points(resolved->levels.size(), bottom_only)) {
    for (const auto& set : sets) {
      scenarios.push_back(plan_lost_gas_scenario(*resolved, deco_gases.size(), set, point, scope, baseline));
    }
  }
  return scenarios;
}

std::optional<LostGasScenario> find_lost_gas_scenario(const input::PlanInput& input, std::string_view id) {
  const auto resolved = lost_gas_input(input);
  if (!resolved) return std::nullopt;
  const std::vector<std::size_t> deco_gases = deco_gas_indices(resolved->gases);
  const auto sets = lost_gas_sets(deco_gases);
  // All points are searched, so ids from the end of a level are found as well as those from the
  // bottom.
  for (const ScenarioPoint& point : lost_gas_points(resolved->levels.size(), false)) {
    for (const auto& set : sets) {
      // Comparing ids costs no planning. Only the matching case is planned, together with its
      // baseline, and an id that fits no combination falls through to nullopt.
      if (lost_gas_scenario_id(set, deco_gases.size(), point) != id) continue;
      return plan_lost_gas_scenario(*resolved, deco_gases.size(), set, point, make_lost_gas_scope,
                                    lost_gas_baseline(*resolved));
    }
  }
  return std::nullopt;
}

}  // namespace benthorix::engine::gas
