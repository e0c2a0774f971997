#include "engine/input/plan_enumerations.hpp"

#include <gtest/gtest.h>

#include "engine/input/gas_use_type.hpp"
#include "engine/input/level_time_mode.hpp"

namespace benthorix::engine::input {
namespace {

TEST(PlanEnumerations, NamesFollowTheDeclaredNumbers) {
  EXPECT_EQ(to_string(DecoAlgorithm::ThalmannGfSolver), "ThalmannGfSolver");
  EXPECT_EQ(to_string(ThalmannVariant::XValHe9050), "XValHe9050");
  EXPECT_EQ(static_cast<int>(ThalmannVariant::XValHe9050), 6);
  EXPECT_EQ(to_string(FirstStopPolicy::Continuous), "Continuous");
  EXPECT_EQ(to_string(WaterType::En13319), "En13319");
  EXPECT_EQ(to_string(CcrLoopKind::ManualCmf), "ManualCmf");
  EXPECT_EQ(to_string(Workload::Extreme), "Extreme");
  EXPECT_EQ(to_string(GasUseType::CcrOxygen), "CcrOxygen");
  EXPECT_EQ(static_cast<int>(GasUseType::CcrOxygen), 6);
  EXPECT_EQ(to_string(LevelTimeMode::NoDeco), "noDeco");
}

}  // namespace
}  // namespace benthorix::engine::input
