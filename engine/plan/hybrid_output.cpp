/*
 * Turns a HybridOutput into JSON in two forms, a nlohmann tree and directly written text, from a
 * single set of member lists. Each list is a function template over its field writer, so both
 * forms share the same keys and values. The list for the whole output is the root, and it reaches
 * the stats, candidates, stops and samples through nested writers handed to lambdas. Enumerations
 * go out as names, and the output itself is only read.
 */
#include "engine/plan/hybrid_output.hpp"

#include "engine/core/invariant.hpp"
#include "engine/core/json_writer.hpp"

namespace benthorix::engine::plan {

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// newly added label.
std::string_view frontier_label_name(FrontierLabel label) {
  switch (label) {
    case FrontierLabel::Fast: return "Fast";
    case FrontierLabel::Balanced: return "Balanced";
    case FrontierLabel::Robust: return "Robust";
    case FrontierLabel::Conservative: return "Conservative";
  }
  // Reached only by a value outside the enumerators, for instance one cast from the integer 9.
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

namespace {

// The member lists, each in key byte order (see core::JsonTreeFields), for the tree and the text.
template <class Fields>
void solver_stats_fields(Fields& out, const SolverStats& stats) {
  // Key order, not declaration order: runtime_ms comes first in the struct but fifth here. A new
  // member belongs at its sorted place, because a tree sorts its keys by itself while text is
  // written as the calls come.
  out.field("frontierRuns", stats.frontier_runs);
  out.field("labelsCreated", stats.labels_created);
  out.field("labelsPruned", stats.labels_pruned);
  out.field("maxLabelsAtDepth", stats.max_labels_at_depth);
  out.field("runtimeMs", stats.runtime_ms);
  out.field("timeoutHit", stats.timeout_hit);
}

template <class Fields>
void ceiling_sample_fields(Fields& out, const HybridCeilingSample& sample) {
  out.field("bhlCeilingM", sample.bhl_ceiling_m);
  out.field("controlling", controlling_model_name(sample.controlling));
  out.field("depthM", sample.depth_m);
  out.field("thalCeilingM", sample.thal_ceiling_m);
  out.field("timeMin", sample.time_min);
}

template <class Fields>
void frontier_stop_fields(Fields& out, const FrontierStop& stop) {
  out.field("buhlmannCeilingAfterM", stop.buhlmann_ceiling_after_m);
  out.field("buhlmannCeilingBeforeM", stop.buhlmann_ceiling_before_m);
  out.field("controllingModel", controlling_model_name(stop.controlling_model));
  out.field("depthM", stop.depth_m);
  out.field("durationS", stop.duration_s);
  out.field("gasLabel", stop.gas_label);
  out.field("thalmannCeilingAfterM", stop.thalmann_ceiling_after_m);
  out.field("thalmannCeilingBeforeM", stop.thalmann_ceiling_before_m);
}

template <class Fields>
void frontier_candidate_fields(Fields& out, const FrontierCandidate& candidate) {
  out.field("buhlmannCeilingMaxM", candidate.buhlmann_ceiling_max_m);
  out.field("buhlmannRisk", candidate.buhlmann_risk);
  out.field("hybridRisk", candidate.hybrid_risk);
  out.field("label", frontier_label_name(candidate.label));
  out.field("lambda", candidate.lambda);
  out.field("maxModelDisagreementM", candidate.max_model_disagreement_m);
  // The lambda takes auto& because the nested writer's type depends on which form is being
  // written. Stops keep the order of the vector.
  out.objects("stops", candidate.stops,
              [](auto& members, const FrontierStop& stop) { frontier_stop_fields(members, stop); });
  out.field("thalmannCeilingMaxM", candidate.thalmann_ceiling_max_m);
  out.field("thalmannRisk", candidate.thalmann_risk);
  out.field("totalDecoS", candidate.total_deco_s);
  out.field("totalPlRisk", candidate.total_pl_risk);
  out.field("totalRuntimeS", candidate.total_runtime_s);
}

template <class Fields>
void hybrid_output_fields(Fields& out, const HybridOutput& output) {
  out.field("buhlmannFinalRisk", output.buhlmann_final_risk);
  out.field("fallbackReason", output.fallback_reason);
  out.field("fallbackUsed", output.fallback_used);
  out.field("fractionBuhlmannControlled", output.fraction_buhlmann_controlled);
  out.field("fractionThalmannControlled", output.fraction_thalmann_controlled);
  out.objects("frontier", output.frontier,
              [](auto& members, const FrontierCandidate& candidate) { frontier_candidate_fields(members, candidate); });
  out.field("hybridFinalRisk", output.hybrid_final_risk);
  out.field("maxModelDisagreementM", output.max_model_disagreement_m);
  out.field("meanModelDisagreementM", output.mean_model_disagreement_m);
  // Written even when frontier is empty, so a default output names Fast here without holding a
  // candidate of that label.
  out.field("selectedLabel", frontier_label_name(output.selected_label));
  out.object("solverStats", [&](auto& members) { solver_stats_fields(members, output.solver_stats); });
  out.field("thalmannFinalRisk", output.thalmann_final_risk);
  out.objects("timeline", output.timeline,
              [](auto& members, const HybridCeilingSample& sample) { ceiling_sample_fields(members, sample); });
}

}  // namespace

// Starts from an explicit empty object, which the writer fills in place before it is returned.
nlohmann::json hybrid_output_json(const HybridOutput& output) {
  nlohmann::json object = nlohmann::json::object();
  core::JsonTreeFields out(object);
  hybrid_output_fields(out, output);
  return object;
}

// Assignment through operator[] replaces an earlier value under this key and leaves the other keys
// alone. A null object becomes an object first, while an array or a scalar makes nlohmann throw.
void write_hybrid_output(nlohmann::json& object, const HybridOutput& output) {
  object["hybridOutput"] = hybrid_output_json(output);
}

// Runs the same member list on the nested writer, so no tree is built on the way to the text.
void write_hybrid_output(core::JsonTextFields& out, const HybridOutput& output) {
  out.object("hybridOutput", [&](auto& members) { hybrid_output_fields(members, output); });
}

}  // namespace benthorix::engine::plan
