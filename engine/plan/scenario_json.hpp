#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "engine/gas/contingency_detail.hpp"
#include "engine/gas/gas_figure.hpp"
#include "engine/gas/loop_contingency_scenario.hpp"
#include "engine/gas/scenario_records.hpp"
#include "engine/gas/scenario_tissues.hpp"
#include "engine/plan/plan_outcome.hpp"

// JSON of the scenario records. Every member is always written, keys in byte order; an absent
// option is null, and a non-finite number becomes null when the tree is written as text.
namespace benthorix::engine::plan {

// Adds "output" holding the scenario's plan as write_plan_outcome makes it.
void write_plan_output(nlohmann::json& object, const PlanOutcome& outcome);

// Adds `key` with the bailout scenarios in order ("scenarios" for the result, "bailouts" in an
// overrun).
void write_bailout_scenarios(nlohmann::json& object, std::string_view key,
                             std::span<const gas::BailoutScenario> scenarios);

// Add "contingencies", "lossOfDeco" and "overruns" with their records in order.
void write_loop_contingencies(nlohmann::json& object, std::span<const gas::LoopContingencyScenario> scenarios);
void write_lost_gas_scenarios(nlohmann::json& object, std::span<const gas::LostGasScenario> scenarios);
void write_overrun_scenarios(nlohmann::json& object, std::span<const gas::OverrunScenario> scenarios);

nlohmann::json bailout_scenario_json(const gas::BailoutScenario& scenario);
nlohmann::json lost_gas_scenario_json(const gas::LostGasScenario& scenario);
nlohmann::json overrun_scenario_json(const gas::OverrunScenario& scenario);
nlohmann::json loop_contingency_json(const gas::LoopContingencyScenario& scenario);
nlohmann::json contingency_detail_json(const gas::ContingencyDetail& detail);
nlohmann::json gas_figure_json(const gas::GasFigure& figure);

// {"scenarioId", "steps"}: one {"depthM", "timeMin", "tissues"} per snapshot, in order.
nlohmann::json scenario_tissues_json(const gas::ScenarioTissues& tissues);

}  // namespace benthorix::engine::plan
