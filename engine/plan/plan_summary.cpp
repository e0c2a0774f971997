#include "engine/plan/plan_summary.hpp"

#include <string>

#include "engine/plan/json_fields.hpp"

namespace benthorix::engine::plan {

nlohmann::json plan_summary_json(const PlanSummary& summary) {
  nlohmann::json object = nlohmann::json::object();
  object["maxDepthM"] = summary.max_depth_m;
  object["totalRuntimeMin"] = summary.total_runtime_min;
  object["ttsMin"] = summary.tts_min;
  write_optional_number_field(object, "firstStopDepthM", summary.first_stop_depth_m);
  object["cnsPercent"] = summary.cns_percent;
  object["otu"] = summary.otu;
  write_gas_consumption(object, summary.gas_consumption);
  write_level_gas_ledger(object, summary.level_gas_ledger);
  write_gas_ledger(object, summary.gas_ledger);
  if (summary.ccr_gas_plan) write_ccr_gas_plan(object, *summary.ccr_gas_plan);
  if (summary.unresolvable) write_unresolvable(object, *summary.unresolvable);
  return object;
}

void write_plan_summary(nlohmann::json& object, std::string_view key, const PlanSummary& summary) {
  object[std::string(key)] = plan_summary_json(summary);
}

}  // namespace benthorix::engine::plan
