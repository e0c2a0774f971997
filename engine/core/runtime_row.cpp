#include "engine/core/runtime_row.hpp"

#include "engine/core/invariant.hpp"

namespace benthorix::engine::core {

std::string_view step_type_name(StepType type) {
  switch (type) {
    case StepType::Descent: return "Descent";
    case StepType::Level: return "Level";
    case StepType::Stop: return "Stop";
    case StepType::Ascent: return "Ascent";
    case StepType::GasSwitch: return "GasSwitch";
    case StepType::SetpointSwitch: return "SetpointSwitch";
    case StepType::SafetyStop: return "SafetyStop";
  }
  invariant_failed("a StepType holds one of its seven values");
}

std::string_view circuit_mode_name(CircuitMode mode) { return mode == CircuitMode::CC ? "CC" : "OC"; }

std::string_view loop_mode_kind_name(LoopModeKind kind) {
  switch (kind) {
    case LoopModeKind::Setpoint: return "setpoint";
    case LoopModeKind::Manual: return "manual";
    case LoopModeKind::SemiClosed: return "semiClosed";
  }
  invariant_failed("a LoopModeKind holds one of its three values");
}

nlohmann::json gas_detail_json(const GasDetail& detail) {
  nlohmann::json object = nlohmann::json::object();
  object["ppN2Bar"] = detail.pp_n2_bar;
  object["ppHeBar"] = detail.pp_he_bar;
  object["fo2Percent"] = detail.fo2_percent;
  object["fn2Percent"] = detail.fn2_percent;
  object["fhePercent"] = detail.fhe_percent;
  object["densityGl"] = detail.density_gl.value();
  object["endM"] = detail.end_m.value();
  return object;
}

nlohmann::json runtime_row_json(const RuntimeRow& row) {
  nlohmann::json object = nlohmann::json::object();
  object["timeMin"] = row.time_min;
  object["depthM"] = row.depth_m;
  object["ceilingM"] = row.ceiling_m;
  object["gas"] = row.gas;
  object["ppo2"] = row.ppo2 ? nlohmann::json(*row.ppo2) : nlohmann::json(nullptr);
  object["mode"] = circuit_mode_name(row.mode);
  object["stepType"] = step_type_name(row.step_type);
  object["cnsPercent"] = row.cns_percent;
  object["otu"] = row.otu;
  if (row.tissues) object["tissues"] = planner::compartment_reports_json(*row.tissues);
  if (row.gas_detail) object["gasDetail"] = gas_detail_json(*row.gas_detail);
  if (row.loop_mode) object["loopMode"] = loop_mode_kind_name(*row.loop_mode);
  if (row.limit_used_percent) object["limitUsedPercent"] = *row.limit_used_percent;
  return object;
}

void write_runtime_rows(nlohmann::json& object, std::string_view key, std::span<const RuntimeRow> rows) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& row : rows) array.push_back(runtime_row_json(row));
  object[std::string(key)] = std::move(array);
}

}  // namespace benthorix::engine::core
