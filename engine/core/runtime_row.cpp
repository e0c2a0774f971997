/*
 * Turns schedule rows into JSON and their enum values into fixed strings. Each record's members
 * are listed in one template that writes to whichever field sink it is handed, so the JSON tree
 * and the answer text share one definition of a row. The public functions only choose the sink: a
 * JsonTreeFields over an nlohmann object, or the caller's JsonTextFields. A new member has to go
 * in at its key's byte position.
 */
#include "engine/core/runtime_row.hpp"

#include "engine/core/invariant.hpp"
#include "engine/core/json_writer.hpp"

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
  // Reached only by a value outside the enumerators, such as one cast from an integer. With no
  // default label, a compiler can warn when a new enumerator has no case.
  invariant_failed("a StepType holds one of its seven values");
}

// Every value other than CC gives "OC", so a third mode would need its own case here.
std::string_view circuit_mode_name(CircuitMode mode) { return mode == CircuitMode::CC ? "CC" : "OC"; }

std::string_view loop_mode_kind_name(LoopModeKind kind) {
  switch (kind) {
    case LoopModeKind::Setpoint: return "setpoint";
    case LoopModeKind::Manual: return "manual";
    case LoopModeKind::SemiClosed: return "semiClosed";
  }
  invariant_failed("a LoopModeKind holds one of its three values");
}

namespace {

// The member lists, in key byte order (see JsonTreeFields).
template <class Fields>
void gas_detail_fields(Fields& out, const GasDetail& detail) {
  out.field("densityGl", detail.density_gl.value());
  out.field("endM", detail.end_m.value());
  out.field("fhePercent", detail.fhe_percent);
  out.field("fn2Percent", detail.fn2_percent);
  out.field("fo2Percent", detail.fo2_percent);
  out.field("ppHeBar", detail.pp_he_bar);
  out.field("ppN2Bar", detail.pp_n2_bar);
}

template <class Fields>
void runtime_row_fields(Fields& out, const RuntimeRow& row) {
  out.field("ceilingM", row.ceiling_m);
  out.field("cnsPercent", row.cns_percent);
  out.field("depthM", row.depth_m);
  out.field("gas", row.gas);
  // "gasDetail" follows "gas" because a key that is a prefix of another sorts first.
  if (row.gas_detail) out.object("gasDetail", [&](auto& detail) { gas_detail_fields(detail, *row.gas_detail); });
  if (row.limit_used_percent) out.field("limitUsedPercent", *row.limit_used_percent);
  if (row.loop_mode) out.field("loopMode", loop_mode_kind_name(*row.loop_mode));
  out.field("mode", circuit_mode_name(row.mode));
  out.field("otu", row.otu);
  // The optional itself is passed, not its value, so the key is written even when it is empty.
  out.field("ppo2", row.ppo2);
  out.field("stepType", step_type_name(row.step_type));
  out.field("timeMin", row.time_min);
  // Tests whether the list is present, not whether it has items: a present but empty list still
  // writes "tissues":[].
  if (row.tissues) {
    out.objects("tissues", *row.tissues,
                [](auto& report, const planner::CompartmentReport& item) { planner::compartment_report_fields(report, item); });
  }
}

}  // namespace

nlohmann::json gas_detail_json(const GasDetail& detail) {
  nlohmann::json object = nlohmann::json::object();
  JsonTreeFields out(object);
  gas_detail_fields(out, detail);
  return object;
}

nlohmann::json runtime_row_json(const RuntimeRow& row) {
  nlohmann::json object = nlohmann::json::object();
  JsonTreeFields out(object);
  runtime_row_fields(out, row);
  return object;
}

void write_runtime_rows(nlohmann::json& object, std::string_view key, std::span<const RuntimeRow> rows) {
  JsonTreeFields out(object);
  out.objects(key, rows, [](auto& row, const RuntimeRow& item) { runtime_row_fields(row, item); });
}

void write_runtime_rows(JsonTextFields& out, std::string_view key, std::span<const RuntimeRow> rows) {
  // The row sink's type is deduced, so this lambda matches the tree overload's.
  out.objects(key, rows, [](auto& row, const RuntimeRow& item) { runtime_row_fields(row, item); });
}

}  // namespace benthorix::engine::core
