/*
 * Feeds hand-made runtime rows to check_narcotic_depth and checks the number, text and time of the
 * warnings. Each pair of neighbouring rows forms one segment, so the first row only sets the
 * starting time and depth. The cases cover both circuits, a loop failure and mixes with little or
 * no helium.
 */
#include "engine/gas/narcotic_depth_check.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gas/gas_check_test_rows.hpp"
#include "engine/gas/plan_gas_match.hpp"

namespace benthorix::engine::gas {
namespace {

using core::StepType;
using test_rows::cc;
using test_rows::oc;
using test_rows::planned;

TEST(CheckNarcoticDepth, AirPastFiftyFiveMetresOnOpenCircuitWarnsOncePerLabelAndCircuit) {
  const std::vector gases{planned(21, 0)};
  // All four segments reach deeper than 55 m on the same label and circuit, and they still merge
  // into one warning.
  const std::vector rows{oc(0.0, 0.0, "air"), oc(3.0, 60.0, "air"), oc(20.0, 60.0, "air", StepType::Level),
                         oc(21.0, 65.0, "air"), oc(25.0, 30.0, "air", StepType::Ascent)};
  const auto warnings = check_narcotic_depth(gases, rows, false, 0.0);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].code, plan::WarningCode::HeliumFreeGasTooDeep);
  EXPECT_EQ(warnings[0].severity, plan::WarningSeverity::Error);
  EXPECT_EQ(warnings[0].message, "Air past 55 m on open circuit: add helium for this depth.");
  // The limit is passed during the first descent, 60 m in 3 min, at about 2.75 min. The tolerance
  // of 1e-6 m is part of the expected time.
  EXPECT_NEAR(*warnings[0].time_min, 3.0 * (55.0 + 1e-6) / 60.0, 1e-12);
}

TEST(CheckNarcoticDepth, LoopDiluentPastFortyMetresGivesTheLoopText) {
  const std::vector gases{planned(21, 0, input::GasUseType::CcrDiluent)};
  // 45 m lies between the two limits, so a warning here shows that the loop's 40 m was applied. It
  // is passed at about 4.44 min.
  const std::vector rows{cc(0.0, 0.0, "air", 0.7), cc(5.0, 45.0, "air", 1.3), cc(25.0, 45.0, "air", 1.3)};
  const auto warnings = check_narcotic_depth(gases, rows, false, 0.0);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message, "Air diluent past 40 m on the loop: add helium for this depth.");
  EXPECT_NEAR(*warnings[0].time_min, 5.0 * (40.0 + 1e-6) / 45.0, 1e-12);
  // The same segments after a loop failure at 2 min are not judged.
  EXPECT_TRUE(check_narcotic_depth(gases, rows, true, 2.0).empty());
  // Both circuits of one label warn separately.
  const std::vector both{cc(0.0, 0.0, "air", 0.7), cc(5.0, 45.0, "air", 1.3), oc(6.0, 60.0, "air")};
  EXPECT_EQ(check_narcotic_depth(gases, both, false, 0.0).size(), 2u);
}

TEST(CheckNarcoticDepth, HeliumMixesNeverWarnButATraceOfHeliumIsHeliumFree) {
  const std::vector rows{oc(0.0, 0.0, "18/45"), oc(5.0, 90.0, "18/45")};
  EXPECT_TRUE(check_narcotic_depth(std::vector{planned(18, 45)}, rows, false, 0.0).empty());
  EXPECT_TRUE(check_narcotic_depth(std::vector<input::PlannedGas>{}, rows, false, 0.0).empty());  // from the label

  // 0.4% helium rounds to none, so the mix is labelled air and judged as air. 0.6% rounds up to
  // 21/1 and counts as a helium mix.
  const std::vector trace{planned(21, 0.4)};
  EXPECT_TRUE(is_helium_free(trace, "air"));
  const std::vector air_rows{oc(0.0, 0.0, "air"), oc(5.0, 56.0, "air")};
  EXPECT_EQ(check_narcotic_depth(trace, air_rows, false, 0.0).size(), 1u);
  EXPECT_FALSE(is_helium_free(std::vector{planned(21, 0.6)}, "21/1"));
}

}  // namespace
}  // namespace benthorix::engine::gas
