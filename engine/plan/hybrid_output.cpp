#include "engine/plan/hybrid_output.hpp"

#include "engine/core/invariant.hpp"
#include "engine/plan/json_fields.hpp"

namespace benthorix::engine::plan {

std::string_view frontier_label_name(FrontierLabel label) {
  switch (label) {
    case FrontierLabel::Fast: return "Fast";
    case FrontierLabel::Balanced: return "Balanced";
    case FrontierLabel::Robust: return "Robust";
    case FrontierLabel::Conservative: return "Conservative";
  }
  core::invariant_failed("a FrontierLabel holds one of its four values");
}

std::string_view controlling_model_name(ControllingModel model) {
  switch (model) {
    case ControllingModel::Buhlmann: return "Buhlmann";
    case ControllingModel::Thalmann: return "Thalmann";
    case ControllingModel::Equal: return "Equal";
  }
  core::invariant_failed("a ControllingModel holds one of its three values");
}

void write_frontier_label_field(nlohmann::json& object, std::string_view key, FrontierLabel label) {
  object[std::string(key)] = frontier_label_name(label);
}

void write_controlling_model_field(nlohmann::json& object, std::string_view key, ControllingModel model) {
  object[std::string(key)] = controlling_model_name(model);
}

void write_solver_stats(nlohmann::json& object, const SolverStats& stats) {
  nlohmann::json out = nlohmann::json::object();
  out["runtimeMs"] = stats.runtime_ms;
  out["labelsCreated"] = stats.labels_created;
  out["labelsPruned"] = stats.labels_pruned;
  out["maxLabelsAtDepth"] = stats.max_labels_at_depth;
  out["frontierRuns"] = stats.frontier_runs;
  out["timeoutHit"] = stats.timeout_hit;
  object["solverStats"] = std::move(out);
}

void write_hybrid_timeline(nlohmann::json& object, const std::vector<HybridCeilingSample>& timeline) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& sample : timeline) {
    nlohmann::json item = nlohmann::json::object();
    item["timeMin"] = sample.time_min;
    item["depthM"] = sample.depth_m;
    item["bhlCeilingM"] = sample.bhl_ceiling_m;
    item["thalCeilingM"] = sample.thal_ceiling_m;
    write_controlling_model_field(item, "controlling", sample.controlling);
    array.push_back(std::move(item));
  }
  object["timeline"] = std::move(array);
}

nlohmann::json frontier_candidate_json(const FrontierCandidate& candidate) {
  nlohmann::json object = nlohmann::json::object();
  write_frontier_label_field(object, "label", candidate.label);
  object["lambda"] = candidate.lambda;
  object["totalRuntimeS"] = candidate.total_runtime_s;
  object["totalDecoS"] = candidate.total_deco_s;
  object["buhlmannRisk"] = candidate.buhlmann_risk;
  object["thalmannRisk"] = candidate.thalmann_risk;
  object["hybridRisk"] = candidate.hybrid_risk;
  object["totalPlRisk"] = candidate.total_pl_risk;
  object["buhlmannCeilingMaxM"] = candidate.buhlmann_ceiling_max_m;
  object["thalmannCeilingMaxM"] = candidate.thalmann_ceiling_max_m;
  object["maxModelDisagreementM"] = candidate.max_model_disagreement_m;
  nlohmann::json stops = nlohmann::json::array();
  for (const auto& stop : candidate.stops) {
    nlohmann::json item = nlohmann::json::object();
    item["depthM"] = stop.depth_m;
    item["durationS"] = stop.duration_s;
    item["gasLabel"] = stop.gas_label;
    item["buhlmannCeilingBeforeM"] = stop.buhlmann_ceiling_before_m;
    item["buhlmannCeilingAfterM"] = stop.buhlmann_ceiling_after_m;
    item["thalmannCeilingBeforeM"] = stop.thalmann_ceiling_before_m;
    item["thalmannCeilingAfterM"] = stop.thalmann_ceiling_after_m;
    write_controlling_model_field(item, "controllingModel", stop.controlling_model);
    stops.push_back(std::move(item));
  }
  object["stops"] = std::move(stops);
  return object;
}

nlohmann::json hybrid_output_json(const HybridOutput& output) {
  nlohmann::json object = nlohmann::json::object();
  write_frontier_label_field(object, "selectedLabel", output.selected_label);
  nlohmann::json frontier = nlohmann::json::array();
  for (const auto& candidate : output.frontier) frontier.push_back(frontier_candidate_json(candidate));
  object["frontier"] = std::move(frontier);
  object["buhlmannFinalRisk"] = output.buhlmann_final_risk;
  object["thalmannFinalRisk"] = output.thalmann_final_risk;
  object["hybridFinalRisk"] = output.hybrid_final_risk;
  object["maxModelDisagreementM"] = output.max_model_disagreement_m;
  object["meanModelDisagreementM"] = output.mean_model_disagreement_m;
  object["fractionBuhlmannControlled"] = output.fraction_buhlmann_controlled;
  object["fractionThalmannControlled"] = output.fraction_thalmann_controlled;
  object["fallbackUsed"] = output.fallback_used;
  write_optional_text_field(object, "fallbackReason", output.fallback_reason);
  write_solver_stats(object, output.solver_stats);
  write_hybrid_timeline(object, output.timeline);
  return object;
}

void write_hybrid_output(nlohmann::json& object, const HybridOutput& output) {
  object["hybridOutput"] = hybrid_output_json(output);
}

}  // namespace benthorix::engine::plan
