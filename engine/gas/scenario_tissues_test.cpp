/*
 * Looks scenarios up by id on a small open-circuit dive and a two-level loop dive, and checks
 * which ids are found, which message a failure gives and what the snapshots hold. The ids rest on
 * the gas order set up in the helpers: g1 is the deco gas of the open-circuit dive, g2 and g3 are
 * the bailout gases of the loop dive. A reference plan covers the compartment count per model, and
 * hand-made rows test the row filter without any planning.
 */
#include "engine/gas/scenario_tissues.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gas/scenario_test_support.hpp"

namespace benthorix::engine::gas {
namespace {

using input::GasUseType;
using testing::planned_gas;

// Spells the message out again instead of sharing the engine's text, so a changed wording makes
// the tests fail.
std::string not_found(std::string_view id) { return "No scenario '" + std::string(id) + "' in this plan's cylinder-loss set"; }

// The one deco gas sits at index 1, which makes lod:g1 a scenario of this dive and lod:g7 not.
input::PlanInput trimix_dive() {
  input::PlanInput input;
  input.config.gf_low = 0.3;
  input.config.gf_high = 0.8;
  input.gases = {planned_gas(18, 45, GasUseType::BottomGas, 24.0, 232.0),
                 planned_gas(50, 0, GasUseType::DecoGas, 7.0, 200.0)};
  input.gases[1].switch_depth_m = 21.0;
  input.levels = {{.depth_m = 50.0, .bottom_time_min = 20.0}};
  return input;
}

// The builder puts diluent and oxygen at 0 and 1, so these bailout gases get the indices 2 and 3.
// The second level gives l0:all a level end before the last one.
input::PlanInput loop_dive() {
  return testing::loop_dive({45.0, 30.0}, {planned_gas(21, 35, GasUseType::OcBailout), planned_gas(50, 0, GasUseType::OcBailout)});
}

double deepest_step(const ScenarioTissues& tissues) {
  double deepest = 0.0;
  for (const auto& step : tissues.steps) deepest = std::fmax(deepest, step.depth_m);
  return deepest;
}

TEST(ScenarioTissues, IdsThatNameNoScenario) {
  struct Case {
    bool is_loop;
    std::string_view id;
    std::string_view named;  // the id the message names
  };
  // The named id differs only for ovr:10x0/g9, where the nested lookup fails and reports its own
  // id. ovr:10x0/ovr:5x0 is refused before that lookup and so keeps the full id.
  const Case cases[] = {
      {false, "ovr:0x0", "ovr:0x0"},       {false, "ovr:abcx10", "ovr:abcx10"},
      {false, "ovr:10", "ovr:10"},         {false, "ovr:10x0/ovr:5x0", "ovr:10x0/ovr:5x0"},
      {false, "ovr:-5x3", "ovr:-5x3"},     {false, "ovr:5x-0.5", "ovr:5x-0.5"},
      {false, "ovr:infx0", "ovr:infx0"},   {false, "ovr:x3", "ovr:x3"},
      {false, "all", "all"},               {false, "lod:g7", "lod:g7"},
      {true, "lod:g1", "lod:g1"},          {true, "o2fail:abort:l0:g0", "o2fail:abort:l0:g0"},
      {true, "ovr:10x0/g9", "g9"},         {true, "it's \"ü\"", "it's \"ü\""},
  };
  for (const Case& c : cases) {
    const auto result = scenario_tissues(c.is_loop ? loop_dive() : trimix_dive(), c.id);
    ASSERT_FALSE(result.has_value()) << c.id;
    EXPECT_EQ(result.error(), not_found(c.named));
  }
}

TEST(ScenarioTissues, FindsEveryKindOfScenario) {
  struct Case {
    bool is_loop;
    std::string_view id;
  };
  // ovr:-0x2 is found because minus zero is not below zero and the 2 m of extra depth make it a
  // real overrun.
  const Case cases[] = {{false, "lod:g1"}, {false, "ovr:10x0"}, {false, "ovr:10x0/lod:g1"}, {false, "ovr:-0x2"},
                        {true, "all"},     {true, "g3"},        {true, "l0:all"},         {true, "ovr:5x0/all"}};
  for (const Case& c : cases) {
    const auto result = scenario_tissues(c.is_loop ? loop_dive() : trimix_dive(), c.id);
    ASSERT_TRUE(result.has_value()) << c.id << ": " << result.error();
    // For nested ids this shows the renaming: the inner lookup of ovr:5x0/all would otherwise
    // leave "all" here.
    EXPECT_EQ(result->scenario_id, c.id);
    ASSERT_FALSE(result->steps.empty()) << c.id;
    EXPECT_EQ(result->steps[0].tissues.size(), 16u) << c.id;
  }
}

// The 50 m level plus 10 m must show up as 60 m in the snapshots, while losing a gas leaves the
// depth at 50 m.
TEST(ScenarioTissues, AnOverrunInDepthIsPlannedDeeper) {
  const auto deeper = scenario_tissues(trimix_dive(), "ovr:0x10");
  ASSERT_TRUE(deeper.has_value()) << deeper.error();
  EXPECT_EQ(deepest_step(*deeper), 60.0);
  const auto planned = scenario_tissues(trimix_dive(), "lod:g1");
  ASSERT_TRUE(planned.has_value());
  EXPECT_EQ(deepest_step(*planned), 50.0);
}

TEST(ScenarioTissues, FailuresAreOneMessage) {
  input::PlanInput invalid = trimix_dive();
  // The input is validated before the id is looked at, so the valid id lod:g1 does not help here.
  invalid.config.altitude_m = NAN;
  const auto refused = scenario_tissues(invalid, "lod:g1");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Site altitude is not a number. Enter the altitude (0 m at sea level) and plan again.");

  input::PlanInput no_bailout = testing::loop_dive({45.0}, {});
  EXPECT_EQ(scenario_tissues(no_bailout, "all").error(),
            "Add an OC bailout or diluent bailout gas to plan bailout scenarios.");
  // This dive has bailout gases, so it gets past the first refusal and reaches the one about the
  // algorithm.
  input::PlanInput hybrid = loop_dive();
  hybrid.config.algorithm = input::DecoAlgorithm::HybridFrontier;
  EXPECT_EQ(scenario_tissues(hybrid, "all").error(), "Bailout planning supports the Bühlmann and Thalmann algorithms.");
}

TEST(ScenarioTissues, ReferencePlanBailoutPerModel) {
  // The same plan and id give 16 or 9 compartments, which shows that the input's algorithm picks
  // the model.
  for (const auto& [algorithm, compartments] :
       {std::pair{input::DecoAlgorithm::Buhlmann, 16u}, std::pair{input::DecoAlgorithm::Thalmann, 9u}}) {
    input::PlanInput input = testing::bench_plan("ccr_80m_25min.json");
    input.config.algorithm = algorithm;
    const auto result = scenario_tissues(input, "g2");
    ASSERT_TRUE(result.has_value()) << result.error();
    ASSERT_FALSE(result->steps.empty());
    for (const auto& step : result->steps) EXPECT_EQ(step.tissues.size(), compartments);
  }
}

TEST(TissueStepsFromRows, OnlyRowsWithCompartments) {
  // Rows 0 and 3 carry no compartment list and row 2 an empty one, so only row 1 may give a
  // snapshot.
  std::vector<core::RuntimeRow> rows(4);
  rows[0].time_min = 1.0;
  rows[1].time_min = 2.0;
  rows[1].depth_m = 12.5;
  rows[1].tissues = std::vector<planner::CompartmentReport>{{.compartment = 0}, {.compartment = 1}};
  rows[2].tissues = std::vector<planner::CompartmentReport>{};
  ScenarioTissues tissues = tissue_steps_from_rows("g2", rows);
  ASSERT_EQ(tissues.steps.size(), 1u);
  EXPECT_EQ(tissues.steps[0].time_min, 2.0);
  EXPECT_EQ(tissues.steps[0].depth_m, 12.5);
  EXPECT_EQ(tissues.steps[0].tissues, *rows[1].tissues);
  rename_tissue_steps(tissues, "ovr:5x0/g2");
  EXPECT_EQ(tissues.scenario_id, "ovr:5x0/g2");
  EXPECT_TRUE(tissue_steps_from_rows("x", std::vector<core::RuntimeRow>(3)).steps.empty());
}

}  // namespace
}  // namespace benthorix::engine::gas
