#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/input/read_error.hpp"

namespace benthorix::engine::input {

// How the hybrid planners combine the two models' ceilings.
enum class CeilingPolicy : std::uint8_t { BuhlmannOnly = 0, ThalmannOnly = 1, MaxCeiling = 2, WeightedRisk = 3 };

inline constexpr std::array<std::string_view, 4> kCeilingPolicyNames{"BuhlmannOnly", "ThalmannOnly", "MaxCeiling",
                                                                     "WeightedRisk"};

constexpr std::string_view to_string(CeilingPolicy v) { return kCeilingPolicyNames[static_cast<std::size_t>(v)]; }

inline constexpr std::array<double, 7> kDefaultLambdaValues{0.0, 0.3, 1.0, 2.5, 6.0, 15.0, 40.0};

// Tuning of the frontier search; every field has a default.
struct FrontierConfig {
  std::uint32_t dwell_step_s = 30;
  std::uint32_t max_dwell_per_stop_s = 3600;
  std::uint64_t max_labels_per_depth = 150;
  double dominance_epsilon = 0.0001;
  std::uint64_t max_runtime_ms = 3000;
  std::vector<double> lambda_values{kDefaultLambdaValues.begin(), kDefaultLambdaValues.end()};
  double buhlmann_weight = 0.5;
  double thalmann_weight = 0.5;
  bool operator==(const FrontierConfig&) const = default;
};

// Settings of the two hybrid algorithms; every field has a default.
struct HybridPlanConfig {
  double buhlmann_weight = 0.5;
  double thalmann_weight = 0.5;
  CeilingPolicy ceiling_policy = CeilingPolicy::MaxCeiling;
  double buhlmann_conservatism_multiplier = 1.0;
  double thalmann_conservatism_multiplier = 1.0;
  std::optional<FrontierConfig> frontier_config;
  bool expose_model_disagreement = true;
  bool operator==(const HybridPlanConfig&) const = default;
};

// "hybridConfig" of the plan configuration: null is absent; every field has a default.
ReadResult<std::optional<HybridPlanConfig>> deserialize_hybrid_config(const nlohmann::json& value);

// "frontierConfig": null is absent; every field has a default.
ReadResult<std::optional<FrontierConfig>> deserialize_frontier_config(const nlohmann::json& value);

// A list of numbers, kept as given (no sorting, no limit).
ReadResult<std::vector<double>> deserialize_lambda_values(const nlohmann::json& value);

// A CeilingPolicy under the enumeration rule.
ReadResult<CeilingPolicy> deserialize_ceiling_policy(const nlohmann::json& value);

}  // namespace benthorix::engine::input
