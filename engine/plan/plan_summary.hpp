#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/plan/ccr_gas_budget.hpp"
#include "engine/plan/gas_ledger.hpp"
#include "engine/plan/gas_use_row.hpp"
#include "engine/plan/gas_waypoint_row.hpp"
#include "engine/plan/unresolvable_reason.hpp"

namespace benthorix::engine::core {
class JsonTextFields;
}  // namespace benthorix::engine::core

namespace benthorix::engine::plan {

// Totals and gas tables of one plan.
struct PlanSummary {
  double max_depth_m = 0.0;
  double total_runtime_min = 0.0;
  double tts_min = 0.0;
  std::optional<double> first_stop_depth_m{};  // null when the plan has no stop
  double cns_percent = 0.0;
  double otu = 0.0;
  std::vector<GasUseRow> gas_consumption{};
  std::vector<GasWaypointRow> level_gas_ledger{};
  std::vector<GasLedgerEntry> gas_ledger{};
  std::optional<CcrGasBudget> ccr_gas_plan{};          // left out when absent
  std::optional<UnresolvableReason> unresolvable{};    // left out when absent
  bool operator==(const PlanSummary&) const = default;
};

nlohmann::json plan_summary_json(const PlanSummary& summary);

// Adds `key` ("summary", "thalmannSummary") with the summary's object.
void write_plan_summary(nlohmann::json& object, std::string_view key, const PlanSummary& summary);
void write_plan_summary(core::JsonTextFields& out, std::string_view key, const PlanSummary& summary);

}  // namespace benthorix::engine::plan
