/*
 * Turns a scenario id back into a plan and returns the compartment figures of its rows.
 * scenario_tissues validates the input, resolves its levels on a copy and switches the tissue
 * output on, then sends the id one of three ways: overrun by prefix, bailout for a closed circuit,
 * lost gas otherwise. An overrun id with a tail changes the dive and goes through scenario_tissues
 * again with the tail, so the changed dive meets the same checks before the nested case is
 * planned.
 */
#include "engine/gas/scenario_tissues.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <optional>

#include "engine/gas/loss_of_deco_gas.hpp"
#include "engine/gas/oc_bailout_scenarios.hpp"
#include "engine/gas/overrun_table.hpp"
#include "engine/gas/scenario_model.hpp"
#include "engine/plan/ndl_levels.hpp"
#include "engine/plan/plan_input_copies.hpp"
#include "engine/plan/plan_issue.hpp"
#include "engine/plan/plan_validation.hpp"
#include "engine/plan/run_plan.hpp"

namespace benthorix::engine::gas {
namespace {

constexpr std::string_view kOverrunPrefix = "ovr:";

std::string not_found(std::string_view id) {
  return fmt::format("No scenario '{}' in this plan's cylinder-loss set", id);
}

// The whole text as a decimal number, or nullopt.
std::optional<double> read_number(std::string_view text) {
  // from_chars stops at the first character it can't use, so the end test is what refuses "10m";
  // an empty text is already an error.
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The tail is a view into the parsed id and must not outlive it. "ovr:5x0/" has an empty tail,
// which still counts as a nested id, unlike no tail.
struct OverrunId {
  double extra_time_min = 0.0;
  double extra_depth_m = 0.0;
  std::optional<std::string_view> tail{};
};

// "{t}x{d}" optionally followed by "/{tail}". Both numbers finite and neither below 0 (−0 is
// not), and at least one above 0: an overrun never plans a shorter or shallower dive.
std::optional<OverrunId> parse_overrun_id(std::string_view rest) {
  OverrunId id;
  std::string_view head = rest;
  // Only the first slash splits: "10x0/lod:g1" gives the head "10x0" and the tail "lod:g1".
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
    head = rest.substr(0, slash);
    id.tail = rest.substr(slash + 1);
  }
  const auto x = head.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto time = read_number(head.substr(0, x));
  const auto depth = read_number(head.substr(x + 1));
  // from_chars also reads "inf" and "nan", and a NaN would slip through the comparisons below
  // because each of them is false for it.
  if (!time || !depth || !std::isfinite(*time) || !std::isfinite(*depth)) return std::nullopt;
  if (*time < 0.0 || *depth < 0.0) return std::nullopt;
  if (*time <= 0.0 && *depth <= 0.0) return std::nullopt;
  id.extra_time_min = *time;
  id.extra_depth_m = *depth;
  return id;
}

// Expects an id that starts with the overrun prefix, which it cuts off unchecked.
std::expected<ScenarioTissues, std::string> overrun_tissues(const input::PlanInput& input, std::string_view id) {
  const auto parsed = parse_overrun_id(id.substr(kOverrunPrefix.size()));
  if (!parsed) return std::unexpected(not_found(id));
  auto changed = overrun_input(input, parsed->extra_time_min, parsed->extra_depth_m);
  if (!changed) return std::unexpected(not_found(id));
  if (!parsed->tail) {
    const plan::PlanOutcome outcome = plan::run_plan(std::move(*changed));
    return tissue_steps_from_rows(std::string(id), outcome.steps);
  }
  // An overrun has no overruns of its own.
  if (parsed->tail->starts_with(kOverrunPrefix)) return std::unexpected(not_found(id));
  // This goes only one level deep, as a tail that is itself an overrun was refused above. An error
  // from here names the tail, not the full id.
  auto nested = scenario_tissues(*changed, *parsed->tail);
  if (nested) rename_tissue_steps(*nested, std::string(id));
  return nested;
}

std::expected<ScenarioTissues, std::string> bailout_tissues(const input::PlanInput& input, std::string_view id) {
  const std::vector<std::size_t> bailout_gases = bailout_gas_indices(input.gases);
  if (bailout_gases.empty()) return std::unexpected(plan::issue_message(plan::issue::BailoutNoOcCapableGas{}));
  if (!is_scenario_algorithm(input.config.algorithm))
    return std::unexpected(plan::issue_message(plan::issue::BailoutAlgorithmUnsupported{}));
  // bailout_points needs a list for its warnings; the tissue view has no place for them.
  std::vector<plan::PlanWarning> dropped;
  for (const BailoutPoint& point : bailout_points(input.levels.size(), bailout_gases, dropped)) {
    for (const std::vector<std::size_t>& gas_set : point.gas_sets) {
      // The id is rebuilt for each point and gas set and compared as text, so nothing is planned
      // before the match. Ids must therefore come from this same function, with the same number of
      // bailout gases.
      if (bailout_scenario_id(point.point, gas_set, bailout_gases.size()) != id) continue;
      const ScenarioSpec spec{.point = point.point, .mode = OpenCircuitBailout{.gas_indices = gas_set}};
      const planner::ModelPlan planned = plan_with_scenario_model(input, spec);
      return tissue_steps_from_rows(std::string(id), planned.outcome.steps);
    }
  }
  return std::unexpected(not_found(id));
}

}  // namespace

ScenarioTissues tissue_steps_from_rows(std::string scenario_id, std::span<const core::RuntimeRow> rows) {
  ScenarioTissues tissues{.scenario_id = std::move(scenario_id)};
  for (const core::RuntimeRow& row : rows) {
    if (!row.tissues || row.tissues->empty()) continue;
    tissues.steps.push_back(TissueSnapshot{.time_min = row.time_min, .depth_m = row.depth_m, .tissues = *row.tissues});
  }
  return tissues;
}

void rename_tissue_steps(ScenarioTissues& tissues, std::string scenario_id) {
  tissues.scenario_id = std::move(scenario_id);
}

std::expected<ScenarioTissues, std::string> scenario_tissues(const input::PlanInput& input, std::string_view id) {
  if (auto problem = plan::validate_plan_input(input)) return std::unexpected(std::move(problem->detail));
  auto resolved = plan::resolve_ndl_levels_owned(plan::clone_plan_input(input));
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  input::PlanInput copy = std::move(*resolved);
  // Has to be set before the branches below, since they plan from this copy and the snapshots are
  // read from the tissues of its rows.
  copy.config.include_tissues = true;

  if (id.starts_with(kOverrunPrefix)) return overrun_tissues(copy, id);
  if (copy.config.ccr_mode) return bailout_tissues(copy, id);
  auto lost = find_lost_gas_scenario(copy, id);
  if (!lost) return std::unexpected(not_found(id));
  return tissue_steps_from_rows(std::string(id), lost->output.steps);
}

}  // namespace benthorix::engine::gas
