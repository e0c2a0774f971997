#include "engine/plan/gf_solver_output.hpp"

namespace benthorix::engine::plan {

void write_thalmann_variant_field(nlohmann::json& object, input::ThalmannVariant variant) {
  object["thalmannVariant"] = input::to_string(variant);
}

void write_ceiling_trace(nlohmann::json& object, std::span<const CeilingTraceSample> samples) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& sample : samples) {
    nlohmann::json item = nlohmann::json::object();
    item["timeMin"] = sample.time_min;
    item["depthM"] = sample.depth_m;
    item["bhlCeilingM"] = sample.bhl_ceiling_m;
    item["thalCeilingM"] = sample.thal_ceiling_m;
    item["divergenceM"] = sample.divergence_m;
    array.push_back(std::move(item));
  }
  object["timeline"] = std::move(array);
}

nlohmann::json gf_solver_output_json(const GfSolverOutput& output) {
  nlohmann::json object = nlohmann::json::object();
  object["fittedGfLow"] = output.fitted_gf_low;
  object["fittedGfHigh"] = output.fitted_gf_high;
  object["rawGfLow"] = output.raw_gf_low;
  object["rawGfHigh"] = output.raw_gf_high;
  object["rmseGfError"] = output.rmse_gf_error;
  object["samplesUsed"] = output.samples_used;
  object["samplesDiscarded"] = output.samples_discarded;
  write_thalmann_variant_field(object, output.thalmann_variant);
  core::write_runtime_rows(object, "thalmannSteps", output.thalmann_steps);
  write_plan_summary(object, "thalmannSummary", output.thalmann_summary);
  write_ceiling_trace(object, output.timeline);
  object["meanDivergenceM"] = output.mean_divergence_m;
  object["maxDivergenceM"] = output.max_divergence_m;
  object["ttsDifferenceMin"] = output.tts_difference_min;
  object["searchFitness"] = output.search_fitness;
  return object;
}

void write_gf_solver_output(nlohmann::json& object, const GfSolverOutput& output) {
  object["gfSolverOutput"] = gf_solver_output_json(output);
}

}  // namespace benthorix::engine::plan
