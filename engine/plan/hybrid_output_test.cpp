#include "engine/plan/hybrid_output.hpp"

#include <gtest/gtest.h>

#include "engine/core/json_writer.hpp"
#include "engine/plan/golden_test_support.hpp"

namespace benthorix::engine::plan {
namespace {

using core::write_json;
using testing::golden;

HybridOutput full_output() {
  const FrontierStop stop{.depth_m = 9.0,
                          .duration_s = 120.0,
                          .gas_label = "50%",
                          .buhlmann_ceiling_before_m = 8.2,
                          .buhlmann_ceiling_after_m = 5.9,
                          .thalmann_ceiling_before_m = 7.1,
                          .thalmann_ceiling_after_m = 4.4,
                          .controlling_model = ControllingModel::Buhlmann};
  const FrontierCandidate candidate{.label = FrontierLabel::Balanced,
                                    .lambda = 0.5,
                                    .total_runtime_s = 3720.0,
                                    .total_deco_s = 960.0,
                                    .buhlmann_risk = 0.021,
                                    .thalmann_risk = 0.018,
                                    .hybrid_risk = 0.0195,
                                    .total_pl_risk = 0.04,
                                    .buhlmann_ceiling_max_m = 12.3,
                                    .thalmann_ceiling_max_m = 10.8,
                                    .max_model_disagreement_m = 1.5,
                                    .stops = {stop}};
  return HybridOutput{.selected_label = FrontierLabel::Balanced,
                      .frontier = {candidate},
                      .buhlmann_final_risk = 0.021,
                      .thalmann_final_risk = 0.018,
                      .hybrid_final_risk = 0.0195,
                      .max_model_disagreement_m = 1.5,
                      .mean_model_disagreement_m = 0.75,
                      .fraction_buhlmann_controlled = 0.6,
                      .fraction_thalmann_controlled = 0.4,
                      .fallback_used = false,
                      .fallback_reason = "unused",
                      .solver_stats = {.runtime_ms = 1250,
                                       .labels_created = 40000,
                                       .labels_pruned = 39000,
                                       .max_labels_at_depth = 64,
                                       .frontier_runs = 4,
                                       .timeout_hit = true},
                      .timeline = {HybridCeilingSample{.time_min = 30.0,
                                                       .depth_m = 45.0,
                                                       .bhl_ceiling_m = 12.3,
                                                       .thal_ceiling_m = 10.8,
                                                       .controlling = ControllingModel::Equal}}};
}

TEST(HybridOutputJson, GoldenFullAndMinimal) {
  EXPECT_EQ(write_json(hybrid_output_json(full_output())), golden("hybrid_output_full.json"));
  // A fallback plan still carries every member, the lists as [].
  EXPECT_EQ(write_json(hybrid_output_json(HybridOutput{.fallback_used = true})),
            golden("hybrid_output_minimal.json"));
}

TEST(HybridOutputJson, EnumerationNames) {
  struct LabelCase {
    FrontierLabel label;
    std::string_view name;
  };
  constexpr LabelCase labels[] = {{FrontierLabel::Fast, "Fast"},
                                  {FrontierLabel::Balanced, "Balanced"},
                                  {FrontierLabel::Robust, "Robust"},
                                  {FrontierLabel::Conservative, "Conservative"}};
  for (std::size_t i = 0; i < std::size(labels); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(labels[i].label), i);
    EXPECT_EQ(frontier_label_name(labels[i].label), labels[i].name);
  }
  struct ModelCase {
    ControllingModel model;
    std::string_view name;
  };
  constexpr ModelCase models[] = {{ControllingModel::Buhlmann, "Buhlmann"},
                                  {ControllingModel::Thalmann, "Thalmann"},
                                  {ControllingModel::Equal, "Equal"}};
  for (std::size_t i = 0; i < std::size(models); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(models[i].model), i);
    EXPECT_EQ(controlling_model_name(models[i].model), models[i].name);
  }
}

}  // namespace
}  // namespace benthorix::engine::plan
