/*
 * Writes a plan's totals and gas tables as a JSON object, either into a tree or straight into a
 * text buffer. One templated member list serves both routes, so they cannot drift apart in
 * content. A new member must go in at its key's alphabetical place, because the text route writes
 * in call order.
 */
#include "engine/plan/plan_summary.hpp"

#include <string>

#include "engine/core/json_writer.hpp"

namespace benthorix::engine::plan {
namespace {

// The member list, in key byte order (see core::JsonTreeFields).
template <class Fields>
void plan_summary_fields(Fields& out, const PlanSummary& summary) {
  // Tested first, so an absent budget leaves no key behind.
  if (summary.ccr_gas_plan) out.tree("ccrGasPlan", ccr_gas_budget_json(*summary.ccr_gas_plan));
  out.field("cnsPercent", summary.cns_percent);
  // Not tested for presence, unlike the optional parts around it: the key stays and its value is
  // null when there is no stop.
  out.field("firstStopDepthM", summary.first_stop_depth_m);
  write_gas_consumption(out.target(), summary.gas_consumption);
  write_gas_ledger(out.target(), summary.gas_ledger);
  write_level_gas_ledger(out.target(), summary.level_gas_ledger);
  out.field("maxDepthM", summary.max_depth_m);
  out.field("otu", summary.otu);
  out.field("totalRuntimeMin", summary.total_runtime_min);
  out.field("ttsMin", summary.tts_min);
  if (summary.unresolvable) out.tree("unresolvable", unresolvable_reason_json(*summary.unresolvable));
}

}  // namespace

nlohmann::json plan_summary_json(const PlanSummary& summary) {
  nlohmann::json object = nlohmann::json::object();
  core::JsonTreeFields out(object);
  plan_summary_fields(out, summary);
  return object;
}

void write_plan_summary(nlohmann::json& object, std::string_view key, const PlanSummary& summary) {
  // Assignment by key replaces a member of that name if the object already has one.
  object[std::string(key)] = plan_summary_json(summary);
}

void write_plan_summary(core::JsonTextFields& out, std::string_view key, const PlanSummary& summary) {
  // The callback's parameter is generic so that the nested field writer can go to the same member
  // list as the tree.
  out.object(key, [&](auto& members) { plan_summary_fields(members, summary); });
}

}  // namespace benthorix::engine::plan
