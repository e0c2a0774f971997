#include "engine/thalmann/thalmann_scenario.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "engine/core/json_writer.hpp"
#include "engine/plan/plan_outcome.hpp"
#include "engine/thalmann/parameter_set.hpp"

namespace benthorix::engine::thalmann {
namespace {

using core::RuntimeRow;
using core::StepType;
using input::GasUseType;
using input::ThalmannVariant;

input::PlannedGas planned(double o2, double he, GasUseType use) {
  input::PlannedGas gas;
  gas.o2_percent = o2;
  gas.he_percent = he;
  gas.use_type = use;
  return gas;
}

// 40 m for 25 min on 18/45 with 50 % for the stops: a decompression dive on every set.
input::PlanInput trimix_dive(ThalmannVariant variant) {
  input::PlanInput input;
  input.config.algorithm = input::DecoAlgorithm::Thalmann;
  input.config.thalmann_variant = variant;
  input.config.include_tissues = true;
  input.gases = {planned(18, 45, GasUseType::BottomGas), planned(50, 0, GasUseType::DecoGas)};
  input.levels = {{.depth_m = 40.0, .bottom_time_min = 25.0}};
  return input;
}

std::size_t count_type(const std::vector<RuntimeRow>& rows, StepType type) {
  return std::ranges::count_if(rows, [type](const RuntimeRow& r) { return r.step_type == type; });
}

TEST(PlanThalmannScenario, EverySetPlansWithItsOwnCompartments) {
  for (std::size_t v = 0; v < kThalmannParameterSets.size(); ++v) {
    const auto variant = static_cast<ThalmannVariant>(v);
    SCOPED_TRACE(v);
    const planner::ModelPlan plan = plan_thalmann_scenario(trimix_dive(variant));
    const plan::PlanOutcome& outcome = plan.outcome;
    ASSERT_FALSE(outcome.summary.unresolvable);
    ASSERT_FALSE(outcome.steps.empty());
    EXPECT_GT(count_type(outcome.steps, StepType::Stop), 0u);
    const std::size_t compartments = parameter_set(variant).compartments.size();
    for (const RuntimeRow& row : outcome.steps) {
      ASSERT_TRUE(row.tissues);
      EXPECT_EQ(row.tissues->size(), compartments);
    }
    EXPECT_EQ(outcome.steps.back().depth_m, 0.0);
  }
}

TEST(PlanThalmannScenario, GradientFactorsDoNotChangeThePlan) {
  for (std::size_t v = 0; v < kThalmannParameterSets.size(); ++v) {
    SCOPED_TRACE(v);
    input::PlanInput a = trimix_dive(static_cast<ThalmannVariant>(v));
    a.config.gf_low = 0.3;
    a.config.gf_high = 0.7;
    input::PlanInput b = a;
    b.config.gf_low = 1.0;
    b.config.gf_high = 1.0;
    const auto first = plan_thalmann_scenario(a);
    const auto second = plan_thalmann_scenario(b);
    EXPECT_EQ(core::write_json(plan::write_plan_outcome(first.outcome)),
              core::write_json(plan::write_plan_outcome(second.outcome)));
    EXPECT_EQ(first, second);
  }
}

TEST(PlanThalmannScenario, AValueOutsideTheSevenPlansWithVVal79) {
  EXPECT_EQ(thalmann_model_for(static_cast<ThalmannVariant>(42)).variant(), ThalmannVariant::VVal79);
  EXPECT_EQ(thalmann_model_for(ThalmannVariant::XValHe9040).variant(), ThalmannVariant::XValHe9040);
  const auto odd = plan_thalmann_scenario(trimix_dive(static_cast<ThalmannVariant>(42)));
  const auto vval = plan_thalmann_scenario(trimix_dive(ThalmannVariant::VVal79));
  EXPECT_EQ(odd, vval);
}

}  // namespace
}  // namespace benthorix::engine::thalmann
