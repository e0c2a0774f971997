/*
 * Builds JSON trees from the scenario records of a dive plan. The write functions add one key to
 * an object the caller owns; those for lists pass their span through write_records, which calls a
 * per-record builder and collects the results in an array. The builders call back into the write
 * functions for nested parts, so an overrun carries its own bailout and lost-gas lists. Nothing is
 * kept between calls, and a record is only read.
 */
#include "engine/plan/scenario_json.hpp"

#include <string>

#include "engine/plan/json_fields.hpp"
#include "engine/planner/compartment_report.hpp"

namespace benthorix::engine::plan {
namespace {

// Calls `write` once per record, in span order, and stores the results under `key`. Record is
// deduced from the span, so one helper serves every record type here.
template <class Record, class Write>
void write_records(nlohmann::json& object, std::string_view key, std::span<const Record> records, Write write) {
  // Starting from an explicit array makes an empty span come out as []; a default-built json value
  // would be null instead.
  nlohmann::json array = nlohmann::json::array();
  for (const Record& record : records) array.push_back(write(record));
  // Assigning replaces whatever the key held before. If `object` is still a default-built null,
  // the first key turns it into an object.
  object[std::string(key)] = std::move(array);
}

nlohmann::json flush_cadence_json(const gas::FlushCadenceEntry& entry) {
  nlohmann::json object;
  // The order of these assignments does not show in the output, since nlohmann::json keeps object
  // keys sorted: depthM comes before maxIntervalMin either way.
  object["depthM"] = entry.depth_m;
  object["maxIntervalMin"] = optional_json(entry.max_interval_min);
  return object;
}

// An absent mix becomes JSON null rather than an empty object, so the caller can assign the result
// without a test and its key stays present.
nlohmann::json derived_mix_json(const std::optional<gas::DerivedMix>& mix) {
  if (!mix) return nullptr;
  nlohmann::json object;
  object["n2Percent"] = mix->n2_percent;
  object["hePercent"] = mix->he_percent;
  return object;
}

}  // namespace

void write_plan_output(nlohmann::json& object, const PlanOutcome& outcome) {
  object["output"] = write_plan_outcome(outcome);
}

void write_bailout_scenarios(nlohmann::json& object, std::string_view key,
                             std::span<const gas::BailoutScenario> scenarios) {
  write_records(object, key, scenarios, bailout_scenario_json);
}

void write_loop_contingencies(nlohmann::json& object, std::span<const gas::LoopContingencyScenario> scenarios) {
  write_records(object, "contingencies", scenarios, loop_contingency_json);
}

void write_lost_gas_scenarios(nlohmann::json& object, std::span<const gas::LostGasScenario> scenarios) {
  write_records(object, "lossOfDeco", scenarios, lost_gas_scenario_json);
}

void write_overrun_scenarios(nlohmann::json& object, std::span<const gas::OverrunScenario> scenarios) {
  write_records(object, "overruns", scenarios, overrun_scenario_json);
}

nlohmann::json bailout_scenario_json(const gas::BailoutScenario& scenario) {
  nlohmann::json object;
  object["id"] = scenario.id;
  object["label"] = scenario.label;
  // An empty index list is still written, as [], so a reader can tell an empty list from an absent
  // option, which is null.
  write_index_list_field(object, "gasIndices", scenario.gas_indices);
  object["bailoutAtMin"] = scenario.bailout_at_min;
  object["bailoutDepthM"] = scenario.bailout_depth_m;
  write_optional_number_field(object, "loopAssumedToM", scenario.loop_assumed_to_m);
  write_plan_output(object, scenario.output);
  return object;
}

nlohmann::json lost_gas_scenario_json(const gas::LostGasScenario& scenario) {
  nlohmann::json object;
  object["id"] = scenario.id;
  object["label"] = scenario.label;
  write_index_list_field(object, "lostGasIndices", scenario.lost_gas_indices);
  write_index_list_field(object, "gasIndices", scenario.gas_indices);
  write_plan_output(object, scenario.output);
  return object;
}

nlohmann::json overrun_scenario_json(const gas::OverrunScenario& scenario) {
  nlohmann::json object;
  object["id"] = scenario.id;
  object["label"] = scenario.label;
  object["extraTimeMin"] = scenario.extra_time_min;
  object["extraDepthM"] = scenario.extra_depth_m;
  write_plan_output(object, scenario.output);
  // The nesting stops here: the bailout and lost-gas builders write a plan output but no further
  // scenario lists, so the tree has a fixed depth. Both lists are written even when empty.
  write_bailout_scenarios(object, "bailouts", scenario.bailouts);
  write_lost_gas_scenarios(object, scenario.loss_of_deco);
  return object;
}

nlohmann::json loop_contingency_json(const gas::LoopContingencyScenario& scenario) {
  nlohmann::json object;
  object["id"] = scenario.id;
  object["label"] = scenario.label;
  // The enumerations go out as text, for example "manualLoop", so their numeric values do not
  // reach the JSON.
  object["kind"] = gas::contingency_kind_name(scenario.kind);
  object["continuation"] = gas::loop_continuation_name(scenario.continuation);
  object["plugGasIndex"] = scenario.plug_gas_index;
  write_optional_number_field(object, "exitTimeMin", scenario.exit_time_min);
  object["atMin"] = scenario.at_min;
  object["atDepthM"] = scenario.at_depth_m;
  object["detail"] = contingency_detail_json(scenario.detail);
  write_plan_output(object, scenario.output);
  return object;
}

nlohmann::json contingency_detail_json(const gas::ContingencyDetail& detail) {
  nlohmann::json object;
  write_optional_number_field(object, "crossoverDepthM", detail.crossover_depth_m);
  write_optional_number_field(object, "handoffDepthM", detail.handoff_depth_m);
  write_index_list_field(object, "handoffGasIndices", detail.handoff_gas_indices);
  object["maxFlushPpo2Bar"] = detail.max_flush_ppo2_bar;
  object["minPpo2Bar"] = detail.min_ppo2_bar;
  write_optional_number_field(object, "hypoxiaDepthM", detail.hypoxia_depth_m);
  write_optional_number_field(object, "cycleMeanPpo2Bar", detail.cycle_mean_ppo2_bar);
  // The span is spelled out because template deduction does not convert a container to a span;
  // passing the member directly would not match write_records.
  write_records(object, "flushCadence", std::span<const gas::FlushCadenceEntry>(detail.flush_cadence),
                flush_cadence_json);
  object["derivedMix"] = derived_mix_json(detail.derived_mix);
  write_optional_number_field(object, "derivedO2Percent", detail.derived_o2_percent);
  write_records(object, "gasFigures", std::span<const gas::GasFigure>(detail.gas_figures), gas_figure_json);
  return object;
}

nlohmann::json gas_figure_json(const gas::GasFigure& figure) {
  nlohmann::json object;
  object["gas"] = figure.gas;
  // The index is optional, so index 0 and no index must stay distinct: the first is written as 0,
  // the second as null.
  write_optional_index_field(object, "gasIndex", figure.gas_index);
  object["volumeLiters"] = figure.volume_liters;
  object["volumeLowL"] = figure.volume_low_l;
  object["volumeHighL"] = figure.volume_high_l;
  object["confidence"] = gas::gas_figure_confidence_name(figure.confidence);
  object["caption"] = figure.caption;
  write_verdict_field(object, figure.verdict);
  return object;
}

nlohmann::json scenario_tissues_json(const gas::ScenarioTissues& tissues) {
  // Built as an array from the start, so a scenario without snapshots gives "steps":[] and not
  // null.
  nlohmann::json steps = nlohmann::json::array();
  for (const gas::TissueSnapshot& snapshot : tissues.steps) {
    nlohmann::json step;
    step["timeMin"] = snapshot.time_min;
    step["depthM"] = snapshot.depth_m;
    step["tissues"] = planner::compartment_reports_json(snapshot.tissues);
    // The step is moved because its tissues subtree can be large; it is rebuilt empty on the next
    // pass.
    steps.push_back(std::move(step));
  }
  nlohmann::json object;
  object["scenarioId"] = tissues.scenario_id;
  object["steps"] = std::move(steps);
  return object;
}

}  // namespace benthorix::engine::plan
