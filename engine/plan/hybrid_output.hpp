#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace benthorix::engine::core {
class JsonTextFields;
}

namespace benthorix::engine::plan {

// Label of a candidate schedule of the hybrid search.
enum class FrontierLabel : std::uint8_t { Fast, Balanced, Robust, Conservative };

// The model whose ceiling controls a stop or a timeline sample.
enum class ControllingModel : std::uint8_t { Buhlmann, Thalmann, Equal };

// "Fast", "Balanced", "Robust", "Conservative".
std::string_view frontier_label_name(FrontierLabel label);
// "Buhlmann", "Thalmann", "Equal".
std::string_view controlling_model_name(ControllingModel model);

struct FrontierStop {
  double depth_m = 0.0;
  double duration_s = 0.0;
  std::string gas_label{};
  double buhlmann_ceiling_before_m = 0.0;
  double buhlmann_ceiling_after_m = 0.0;
  double thalmann_ceiling_before_m = 0.0;
  double thalmann_ceiling_after_m = 0.0;
  ControllingModel controlling_model = ControllingModel::Buhlmann;
  bool operator==(const FrontierStop&) const = default;
};

struct FrontierCandidate {
  FrontierLabel label = FrontierLabel::Fast;
  double lambda = 0.0;  // trade-off weight the candidate was searched with
  double total_runtime_s = 0.0;
  double total_deco_s = 0.0;
  double buhlmann_risk = 0.0;
  double thalmann_risk = 0.0;
  double hybrid_risk = 0.0;
  double total_pl_risk = 0.0;
  double buhlmann_ceiling_max_m = 0.0;
  double thalmann_ceiling_max_m = 0.0;
  double max_model_disagreement_m = 0.0;
  std::vector<FrontierStop> stops{};
  bool operator==(const FrontierCandidate&) const = default;
};

struct SolverStats {
  std::uint64_t runtime_ms = 0;
  std::uint64_t labels_created = 0;
  std::uint64_t labels_pruned = 0;
  std::uint64_t max_labels_at_depth = 0;
  std::uint64_t frontier_runs = 0;
  bool timeout_hit = false;
  bool operator==(const SolverStats&) const = default;
};

// Both models' ceilings at one point of the hybrid schedule.
struct HybridCeilingSample {
  double time_min = 0.0;
  double depth_m = 0.0;
  double bhl_ceiling_m = 0.0;
  double thal_ceiling_m = 0.0;
  ControllingModel controlling = ControllingModel::Buhlmann;
  bool operator==(const HybridCeilingSample&) const = default;
};

// What the hybrid solvers add to a plan (key "hybridOutput").
struct HybridOutput {
  FrontierLabel selected_label = FrontierLabel::Fast;
  std::vector<FrontierCandidate> frontier{};
  double buhlmann_final_risk = 0.0;
  double thalmann_final_risk = 0.0;
  double hybrid_final_risk = 0.0;
  double max_model_disagreement_m = 0.0;
  double mean_model_disagreement_m = 0.0;
  double fraction_buhlmann_controlled = 0.0;
  double fraction_thalmann_controlled = 0.0;
  bool fallback_used = false;
  std::optional<std::string> fallback_reason{};
  SolverStats solver_stats{};
  std::vector<HybridCeilingSample> timeline{};
  bool operator==(const HybridOutput&) const = default;
};

nlohmann::json hybrid_output_json(const HybridOutput& output);

// Adds "hybridOutput" with the output's object, to a tree or straight to an answer's text.
void write_hybrid_output(nlohmann::json& object, const HybridOutput& output);
void write_hybrid_output(core::JsonTextFields& out, const HybridOutput& output);

}  // namespace benthorix::engine::plan
