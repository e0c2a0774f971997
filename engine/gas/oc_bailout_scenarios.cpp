/*
 * Plans the ways a closed-circuit dive can end on open-circuit gas, over a choice of bailout
 * points and gas sets. The loop dive is planned first because its runtime sets the limit for the
 * bailouts. bailout_points then lists the points with their gas sets, each pair is planned in that
 * order, and the plans within the limit get an id, a label and scoped warnings. Gas sets hold
 * indices into the plan's own gas list throughout, so ids and labels can be built from them
 * directly.
 */
#include "engine/gas/oc_bailout_scenarios.hpp"

#include <fmt/format.h>

#include <bit>
#include <variant>

#include "engine/gas/finish_scenario.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/plan/message_number.hpp"
#include "engine/plan/plan_issue.hpp"

namespace benthorix::engine::gas {
namespace {

// left_out is a position in `gases`, not a gas index: leaving out position 1 of {2, 3, 5} gives
// {2, 5}.
std::vector<std::size_t> all_but(std::span<const std::size_t> gases, std::size_t left_out) {
  std::vector<std::size_t> set;
  for (std::size_t i = 0; i < gases.size(); ++i) {
    if (i != left_out) set.push_back(gases[i]);
  }
  return set;
}

std::string gas_set_label(const input::PlanInput& input, std::span<const std::size_t> gas_set,
                          std::size_t bailout_gas_count) {
  // A plan with a single bailout gas shows its mix, such as "50%", instead of the general text.
  if (gas_set.size() == bailout_gas_count && bailout_gas_count != 1) return "All bailout gases";
  std::string label;
  for (const std::size_t index : gas_set) {
    if (!label.empty()) label += " + ";
    if (index < input.gases.size()) {
      const ResolvedGas gas = gas_from_planned(input.gases[index]);
      label += gas_label(gas.fo2, gas.fhe);
    }
  }
  return label;
}

std::string bailout_label(const input::PlanInput& input, const ScenarioPoint& point, std::span<const std::size_t> gas_set,
                          std::size_t bailout_gas_count) {
  std::string gases = gas_set_label(input, gas_set, bailout_gas_count);
  const auto* level_end = std::get_if<EndOfLevel>(&point);
  if (!level_end) return gases;
  // A level number outside the plan gives 0 m instead of reading past the end.
  const double depth_m = level_end->level < input.levels.size() ? input.levels[level_end->level].depth_m : 0.0;
  return fmt::format("From {} m - {}", plan::fixed_number(depth_m, 0), gases);
}

}  // namespace

// Copies id and label into the scope, so the scope does not depend on the caller's strings.
plan::WarningScope make_bailout_header(std::string_view id, std::string_view label, double at_min, double depth_m) {
  return plan::BailoutScope{
      .scenario_id = std::string(id), .label = std::string(label), .bailout_at_min = at_min, .bailout_depth_m = depth_m};
}

std::vector<std::size_t> bailout_gas_indices(std::span<const input::PlannedGas> gases) {
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < gases.size(); ++i) {
    const input::GasUseType use = gases[i].use_type;
    if (use == input::GasUseType::OcBailout || use == input::GasUseType::DiluentBailout) indices.push_back(i);
  }
  return indices;
}

// The order of points and sets is the planning order and so the order of the scenarios. With no
// bailout gas the points are still returned, with empty set lists.
std::vector<BailoutPoint> bailout_points(std::size_t level_count, std::span<const std::size_t> bailout_gases,
                                         std::vector<plan::PlanWarning>& warnings) {
  const std::size_t count = bailout_gases.size();
  const std::vector<std::size_t> all(bailout_gases.begin(), bailout_gases.end());

  BailoutPoint bottom{.point = EndOfBottom{}};
  // For one gas, "all" and "each alone" are the same set, so it is added once to avoid planning it
  // twice.
  if (count == 1) {
    bottom.gas_sets.push_back(all);
  } else if (count >= 2) {
    bottom.gas_sets.push_back(all);
    for (const std::size_t gas : bailout_gases) bottom.gas_sets.push_back({gas});
    // Each set costs a full plan, and the number of sets is 2^n - 1: 31 for five gases, 63 for
    // six.
    if (count <= kMaxCombinedBailoutGases) {
      // Bit i of the mask stands for bailout_gases[i]. The loop stops before the full mask and
      // skips single bits, since those sets are already in. Three gases leave masks 3, 5 and 6,
      // the three pairs; two gases leave none.
      const std::size_t full_mask = (std::size_t{1} << count) - 1;
      for (std::size_t mask = 1; mask < full_mask; ++mask) {
        if (std::popcount(mask) < 2) continue;
        std::vector<std::size_t> set;
        for (std::size_t i = 0; i < count; ++i) {
          if (mask & (std::size_t{1} << i)) set.push_back(bailout_gases[i]);
        }
        bottom.gas_sets.push_back(std::move(set));
      }
    } else {
      plan::push_plan_warning(warnings,
                              plan::report_issue(plan::issue::BailoutCombinationsOmitted{
                                                     .max_gases_combined = kMaxCombinedBailoutGases},
                                                 plan::PrimaryScope{}));
    }
  }

  std::vector<BailoutPoint> points;
  points.push_back(std::move(bottom));
  // Written as level + 1 < level_count because level_count - 1 would wrap around for a plan
  // without levels. The last level is left out, as its end is the end of the bottom.
  for (std::size_t level = 0; level + 1 < level_count; ++level) {
    BailoutPoint point{.point = EndOfLevel{.level = level}};
    if (count >= 1) point.gas_sets.push_back(all);
    if (count >= 2) {
      // Earlier levels get only the full set and the sets with one gas missing, so their number
      // grows linearly. Counting down drops the last gas first: {2, 3, 5} gives {2, 3}, {2, 5},
      // {3, 5}.
      for (std::size_t k = count; k-- > 0;) point.gas_sets.push_back(all_but(bailout_gases, k));
    }
    points.push_back(std::move(point));
  }
  return points;
}

std::string bailout_scenario_id(const ScenarioPoint& point, std::span<const std::size_t> gas_set,
                                std::size_t bailout_gas_count) {
  std::string gases;
  // The same set can have different ids depending on the plan: {2, 3} is "all" of two gases but
  // "g2+g3" of three. A lone gas keeps its number.
  if (gas_set.size() == bailout_gas_count && bailout_gas_count > 1) {
    gases = "all";
  } else {
    for (const std::size_t index : gas_set) {
      if (!gases.empty()) gases += '+';
      gases += fmt::format("g{}", index);
    }
  }
  if (const auto* level_end = std::get_if<EndOfLevel>(&point)) return fmt::format("l{}:{}", level_end->level, gases);
  return gases;
}

std::expected<OcBailoutSet, std::string> oc_bailout_scenarios(const input::PlanInput& input,
                                                              std::vector<plan::PlanWarning>& warnings,
                                                              const ScenarioHeaderMaker& header,
                                                              const ScenarioModelPlanner& planner) {
  // Both refusals come before any planning or warning, so a failed call leaves `warnings` as it
  // was.
  const std::vector<std::size_t> bailout_gases = bailout_gas_indices(input.gases);
  if (bailout_gases.empty()) return std::unexpected(plan::issue_message(plan::issue::BailoutNoOcCapableGas{}));
  if (!is_scenario_algorithm(input.config.algorithm))
    return std::unexpected(plan::issue_message(plan::issue::BailoutAlgorithmUnsupported{}));
  // This is a notice, not a refusal; planning goes on.
  if (input.config.algorithm == input::DecoAlgorithm::VpmB)
    plan::push_plan_warning(warnings, plan::report_issue(plan::issue::VpmNotImplemented{}, plan::PrimaryScope{}));

  // An empty planner tests as false and is replaced by the built-in model.
  const ScenarioModelPlanner& plan_one = planner ? planner : ScenarioModelPlanner(plan_with_scenario_model);
  OcBailoutSet result;
  // No spec means the plain loop dive without a bailout.
  result.loop_runtime_min = plan_one(input, std::nullopt).outcome.summary.total_runtime_min;
  const double runtime_limit_min = kBailoutRuntimeMultiple * result.loop_runtime_min;
  // A loop plan without a runtime (it could not be resolved) sets no limit: every bailout keeps
  // its own outcome.
  const bool has_runtime_limit = result.loop_runtime_min > 0.0;

  std::uint64_t omitted = 0;
  for (const BailoutPoint& point : bailout_points(input.levels.size(), bailout_gases, warnings)) {
    for (const std::vector<std::size_t>& gas_set : point.gas_sets) {
      const ScenarioSpec spec{.point = point.point, .mode = OpenCircuitBailout{.gas_indices = gas_set}};
      planner::ModelPlan planned = plan_one(input, spec);
      const planner::ScenarioFigures& figures = planned.figures;
      // Recorded before the runtime check, so a plan that is dropped below still counts. Each
      // end-of-bottom plan overwrites the one before, and plans from earlier levels leave the
      // values alone.
      if (std::holds_alternative<EndOfBottom>(point.point)) {
        result.bailout_at_min = figures.bailout_at_min;
        result.bailout_depth_m = figures.bailout_depth_m;
      }
      // Strictly greater: with a 60 min loop plan a bailout of exactly 300 min stays.
      if (has_runtime_limit && planned.outcome.summary.total_runtime_min > runtime_limit_min) {
        ++omitted;
        continue;
      }
      // Only the outcome is moved out of `planned`; `figures` refers to another member of it and
      // can still be read here.
      BailoutScenario scenario{.loop_assumed_to_m = figures.loop_assumed_to_m,
                               .output = std::move(planned.outcome),
                               .id = bailout_scenario_id(point.point, gas_set, bailout_gases.size()),
                               .label = bailout_label(input, point.point, gas_set, bailout_gases.size()),
                               .gas_indices = gas_set,
                               .bailout_at_min = figures.bailout_at_min,
                               .bailout_depth_m = figures.bailout_depth_m};
      // Has to come after id, label, time and depth are filled in, because the header builds the
      // warning scope from them.
      finish_scenario(scenario.output,
                      header(scenario.id, scenario.label, scenario.bailout_at_min, scenario.bailout_depth_m), true);
      result.scenarios.push_back(std::move(scenario));
    }
  }
  // Dropped plans are counted and reported in one warning, not one each.
  if (omitted > 0) {
    plan::push_plan_warning(warnings, plan::report_issue(plan::issue::BailoutScenariosOmittedRuntime{
                                                             .omitted = omitted,
                                                             .runtime_multiple = kBailoutRuntimeMultiple,
                                                             .loop_runtime_min = result.loop_runtime_min},
                                                         plan::PrimaryScope{}));
  }
  return result;
}

}  // namespace benthorix::engine::gas
