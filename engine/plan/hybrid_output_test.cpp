/*
 * Pins the JSON form of HybridOutput against golden files, and the enumeration names together with
 * their numeric values. Only the tree form is exercised here, printed through write_json.
 */
#include "engine/plan/hybrid_output.hpp"

#include <gtest/gtest.h>

#include "engine/core/json_writer.hpp"
#include "engine/plan/golden_test_support.hpp"
#include "engine/plan/result_samples_test_support.hpp"

namespace benthorix::engine::plan {
namespace {

using core::write_json;
using testing::golden;

// golden() strips trailing line breaks, so a fixture may end in a newline. An unreadable fixture
// yields a placeholder text, which shows up as a failed comparison.
TEST(HybridOutputJson, GoldenFullAndMinimal) {
  EXPECT_EQ(write_json(hybrid_output_json(testing::full_hybrid_output())), golden("hybrid_output_full.json"));
  // A fallback plan still carries every member, the lists as [].
  EXPECT_EQ(write_json(hybrid_output_json(HybridOutput{.fallback_used = true})),
            golden("hybrid_output_minimal.json"));
}

// Each table lists the enumerators in declaration order, so the array position doubles as the
// expected value: Robust must stay 2 and Equal must stay 2. Reordering an enumeration fails here
// even when its names are still right.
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
