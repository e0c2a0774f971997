#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/input/plan_enumerations.hpp"
#include "engine/plan/plan_summary.hpp"

namespace benthorix::engine::plan {

// A row of the final plan against the Thalmann reference's ceiling at the same time.
struct CeilingTraceSample {
  double time_min = 0.0;
  double depth_m = 0.0;
  double bhl_ceiling_m = 0.0;
  double thal_ceiling_m = 0.0;
  double divergence_m = 0.0;  // |bhl − thal|
  bool operator==(const CeilingTraceSample&) const = default;
};

// What the gradient-factor solver adds to a plan (key "gfSolverOutput"); factors are fractions.
struct GfSolverOutput {
  double fitted_gf_low = 0.0;
  double fitted_gf_high = 0.0;
  double raw_gf_low = 0.0;
  double raw_gf_high = 0.0;
  double rmse_gf_error = 0.0;
  std::uint64_t samples_used = 0;
  std::uint64_t samples_discarded = 0;
  input::ThalmannVariant thalmann_variant = input::ThalmannVariant::VVal79;
  std::vector<core::RuntimeRow> thalmann_steps{};
  PlanSummary thalmann_summary{};
  std::vector<CeilingTraceSample> timeline{};
  double mean_divergence_m = 0.0;
  double max_divergence_m = 0.0;
  double tts_difference_min = 0.0;  // final plan minus reference
  double search_fitness = 0.0;
  bool operator==(const GfSolverOutput&) const = default;
};

// Adds "thalmannVariant" with the variant's name.
void write_thalmann_variant_field(nlohmann::json& object, input::ThalmannVariant variant);

// Adds "timeline" with the trace samples in order.
void write_ceiling_trace(nlohmann::json& object, std::span<const CeilingTraceSample> samples);

nlohmann::json gf_solver_output_json(const GfSolverOutput& output);

// Adds "gfSolverOutput" with the output's object.
void write_gf_solver_output(nlohmann::json& object, const GfSolverOutput& output);
void write_gf_solver_output(core::JsonTextFields& out, const GfSolverOutput& output);

}  // namespace benthorix::engine::plan
