/*
 * Turns the solver's figures into JSON, as a tree or as text, from one shared list of members. The
 * field templates take whichever writer they are given, so both forms carry the same keys; the
 * public functions differ in where the object goes: returned, stored under its key in a parent, or
 * passed to a text writer. The reference's rows and summary are written by helpers of their own
 * through the writer's target.
 */
#include "engine/plan/gf_solver_output.hpp"

#include "engine/core/json_writer.hpp"

namespace benthorix::engine::plan {
namespace {

// The member lists, in key byte order (see core::JsonTreeFields).
template <class Fields>
void ceiling_trace_fields(Fields& out, std::span<const CeilingTraceSample> samples) {
  out.objects("timeline", samples, [](auto& item, const CeilingTraceSample& sample) {
    item.field("bhlCeilingM", sample.bhl_ceiling_m);
    item.field("depthM", sample.depth_m);
    item.field("divergenceM", sample.divergence_m);
    item.field("thalCeilingM", sample.thal_ceiling_m);
    item.field("timeMin", sample.time_min);
  });
}

// A member added here reaches the tree and the text output together. It has to go in at its key's
// place in byte order, as thalmannSteps, thalmannSummary, thalmannVariant and timeline do.
template <class Fields>
void gf_solver_output_fields(Fields& out, const GfSolverOutput& output) {
  out.field("fittedGfHigh", output.fitted_gf_high);
  out.field("fittedGfLow", output.fitted_gf_low);
  out.field("maxDivergenceM", output.max_divergence_m);
  out.field("meanDivergenceM", output.mean_divergence_m);
  out.field("rawGfHigh", output.raw_gf_high);
  out.field("rawGfLow", output.raw_gf_low);
  out.field("rmseGfError", output.rmse_gf_error);
  out.field("samplesDiscarded", output.samples_discarded);
  out.field("samplesUsed", output.samples_used);
  out.field("searchFitness", output.search_fitness);
  core::write_runtime_rows(out.target(), "thalmannSteps", output.thalmann_steps);
  write_plan_summary(out.target(), "thalmannSummary", output.thalmann_summary);
  out.field("thalmannVariant", input::to_string(output.thalmann_variant));
  ceiling_trace_fields(out, output.timeline);
  out.field("ttsDifferenceMin", output.tts_difference_min);
}

}  // namespace

void write_thalmann_variant_field(nlohmann::json& object, input::ThalmannVariant variant) {
  object["thalmannVariant"] = input::to_string(variant);
}

void write_ceiling_trace(nlohmann::json& object, std::span<const CeilingTraceSample> samples) {
  core::JsonTreeFields out(object);
  ceiling_trace_fields(out, samples);
}

nlohmann::json gf_solver_output_json(const GfSolverOutput& output) {
  nlohmann::json object = nlohmann::json::object();
  core::JsonTreeFields out(object);
  gf_solver_output_fields(out, output);
  return object;
}

void write_gf_solver_output(nlohmann::json& object, const GfSolverOutput& output) {
  object["gfSolverOutput"] = gf_solver_output_json(output);
}

// The lambda's parameter is generic because the type of the nested writer is set by object and not
// named here.
void write_gf_solver_output(core::JsonTextFields& out, const GfSolverOutput& output) {
  out.object("gfSolverOutput", [&](auto& members) { gf_solver_output_fields(members, output); });
}

}  // namespace benthorix::engine::plan
