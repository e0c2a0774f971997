/*
 * Runs the contingency analysis of a dive plan and turns the result into JSON text. The task
 * validates the input, checks the level count, resolves the levels and then takes one of two
 * branches, closed circuit or open circuit, which fill different members of the same result
 * struct. One warnings list is passed through the gas calculations of a branch and ends up in the
 * result. The task returns unmarked plans; marking happens later, on the result that is about to
 * be written, so callers that need the marked figures must go through the marking step.
 */
#include "engine/plan/ccr_bailout.hpp"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/json_writer.hpp"
#include "engine/gas/contingency_scenarios.hpp"
#include "engine/gas/loss_of_deco_gas.hpp"
#include "engine/gas/oc_bailout_scenarios.hpp"
#include "engine/gas/overrun_table.hpp"
#include "engine/plan/json_fields.hpp"
#include "engine/plan/ndl_levels.hpp"
#include "engine/plan/plan_dive.hpp"
#include "engine/plan/plan_input_copies.hpp"
#include "engine/plan/plan_validation.hpp"
#include "engine/plan/run_plan.hpp"
#include "engine/plan/scenario_json.hpp"

namespace benthorix::engine::plan {
namespace {

// A later value replaces the pick unless the pick's is strictly greater: ties go to the later
// one, and a NaN never keeps the choice.
template <class Value>
const gas::LoopContingencyScenario& worst_of(std::span<const gas::LoopContingencyScenario> contingencies, Value value) {
  // The span must not be empty, because element 0 is the starting pick; the caller checks this.
  std::size_t pick = 0;
  for (std::size_t i = 1; i < contingencies.size(); ++i) {
    // The negated comparison is not the same as <=: with a NaN on either side the inner test is
    // false and the pick moves on. For 30, 30, 20 the pick goes to index 1 and stays there; for
    // NaN, 5, 4 it also ends at index 1.
    if (!(value(contingencies[pick]) > value(contingencies[i]))) pick = i;
  }
  return contingencies[pick];
}

double largest_high_bound(const gas::LoopContingencyScenario& contingency) {
  double largest = 0.0;
  // std::fmax returns the other operand when one is NaN, so an unusable figure cannot spoil the
  // maximum. Figures NaN and 20 give 20.
  for (const gas::GasFigure& figure : contingency.detail.gas_figures) largest = std::fmax(largest, figure.volume_high_l);
  return largest;
}

CcrBailoutResult closed_circuit_analysis(const input::PlanInput& plan, gas::OcBailoutSet bailouts,
                                         std::vector<PlanWarning> warnings) {
  // Only the scenarios vector is moved out of the bailout set. Its other members stay readable,
  // and the loop runtime is still needed for the overruns below.
  CcrBailoutResult result{.bailout_at_min = bailouts.bailout_at_min,
                          .bailout_depth_m = bailouts.bailout_depth_m,
                          .scenarios = std::move(bailouts.scenarios)};
  result.contingencies = gas::contingency_scenarios(plan, warnings);
  WorstContingencies worst = worst_contingencies(result.contingencies);
  result.worst_deco_scenario_id = std::move(worst.deco_id);
  result.worst_gas_scenario_id = std::move(worst.gas_id);
  result.overruns = gas::overrun_table(plan, bailouts.loop_runtime_min, warnings);
  // The list is moved only now, since both gas calculations above work on it.
  result.warnings = std::move(warnings);
  return result;
}

CcrBailoutResult open_circuit_analysis(const input::PlanInput& plan) {
  CcrBailoutResult result;
  // The lost-gas cases, the main plan and the overruns all start from the same resolved input.
  result.loss_of_deco = gas::loss_of_deco_gas(plan, gas::make_lost_gas_scope, false);
  // The run gets its own copy, because the input is still needed for the overrun table.
  const PlanOutcome main_plan = run_plan(clone_plan_input(plan));
  // The pair is {time, depth}, so the order inside std::tie matters: swapped members would still
  // compile, both being double.
  std::tie(result.bailout_at_min, result.bailout_depth_m) = deepest_row_point(main_plan.steps);
  result.overruns = gas::overrun_table(plan, main_plan.summary.total_runtime_min, result.warnings);
  return result;
}

void mark_bailouts(std::vector<gas::BailoutScenario>& scenarios) {
  for (auto& scenario : scenarios) mark_outcome(scenario.output);
}

void mark_lost_gas(std::vector<gas::LostGasScenario>& scenarios) {
  for (auto& scenario : scenarios) mark_outcome(scenario.output);
}

}  // namespace

nlohmann::json ccr_bailout_result_json(const CcrBailoutResult& result) {
  // The value starts as null and becomes an object at the first keyed assignment. The JSON
  // library's default object sorts its keys, so the order of these statements does not affect the
  // output.
  nlohmann::json object;
  object["bailoutAtMin"] = result.bailout_at_min;
  object["bailoutDepthM"] = result.bailout_depth_m;
  write_bailout_scenarios(object, "scenarios", result.scenarios);
  object["warnings"] = write_plan_warnings(result.warnings);
  write_loop_contingencies(object, result.contingencies);
  write_optional_text_field(object, "worstDecoScenarioId", result.worst_deco_scenario_id);
  write_optional_text_field(object, "worstGasScenarioId", result.worst_gas_scenario_id);
  write_lost_gas_scenarios(object, result.loss_of_deco);
  write_overrun_scenarios(object, result.overruns);
  return object;
}

WorstContingencies worst_contingencies(std::span<const gas::LoopContingencyScenario> contingencies) {
  // Guards the pick below, which reads the first element without checking.
  if (contingencies.empty()) return {};
  return WorstContingencies{
      .deco_id = worst_of(contingencies, [](const auto& c) { return c.output.summary.tts_min; }).id,
      .gas_id = worst_of(contingencies, largest_high_bound).id};
}

std::pair<double, double> deepest_row_point(std::span<const core::RuntimeRow> rows) {
  if (rows.empty()) return {0.0, 0.0};
  const core::RuntimeRow* pick = &rows[0];
  for (const core::RuntimeRow& row : rows.subspan(1)) {
    // The pick moves on unless it is deeper than the row by more than 1e-9 m. Rows of 30, 45, 45
    // and 21 m at 5, 8, 20 and 25 min give {20, 45}: the end of the stretch, not its start.
    if (!(pick->depth_m > row.depth_m + 1e-9)) pick = &row;
  }
  return {pick->time_min, pick->depth_m};
}

std::expected<CcrBailoutResult, std::string> ccr_bailout_blocking_task(input::PlanInput plan) {
  if (auto problem = validate_plan_input(plan)) return std::unexpected(std::move(problem->detail));
  // The count is taken from the levels as entered, before resolution, so an oversized plan is
  // refused without any planning. Exactly kMaxBailoutLevels is accepted.
  if (plan.levels.size() > kMaxBailoutLevels) {
    return std::unexpected(fmt::format(
        "Bailout planning takes at most {} levels. This plan has {}. Merge levels and plan again.", kMaxBailoutLevels,
        plan.levels.size()));
  }
  // The plan is moved away here; from this point only the resolved one may be read.
  auto resolved = resolve_ndl_levels_owned(std::move(plan));
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  if (!resolved->config.ccr_mode) return open_circuit_analysis(*resolved);

  std::vector<PlanWarning> warnings;
  auto bailouts = gas::oc_bailout_scenarios(*resolved, warnings, gas::make_bailout_header);
  // A refusal drops the warnings gathered so far, as the error carries just the message.
  if (!bailouts) return std::unexpected(std::move(bailouts.error()));
  return closed_circuit_analysis(*resolved, std::move(*bailouts), std::move(warnings));
}

void mark_ccr_bailout_result(CcrBailoutResult& result) {
  mark_bailouts(result.scenarios);
  for (auto& contingency : result.contingencies) mark_outcome(contingency.output);
  mark_lost_gas(result.loss_of_deco);
  // An overrun holds a plan of its own plus nested bailouts and lost-gas cases, so all three need
  // marking. A new nested plan in the result has to be added in this function too.
  for (auto& overrun : result.overruns) {
    mark_outcome(overrun.output);
    mark_bailouts(overrun.bailouts);
    mark_lost_gas(overrun.loss_of_deco);
  }
}

// Takes the result by value, so marking changes this copy and not one the caller keeps.
std::string ccr_bailout_answer_text(CcrBailoutResult result) {
  mark_ccr_bailout_result(result);
  return core::write_json(ccr_bailout_result_json(result));
}

}  // namespace benthorix::engine::plan
