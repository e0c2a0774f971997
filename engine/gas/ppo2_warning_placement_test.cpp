/*
 * Checks where ppO2 warnings land after placement, using short hand-built dives on open circuit
 * and on the loop. A table covers the absolute limit along with the cases that must keep their
 * time, and a separate test covers the configurable bottom limit. Expected crossings are worked
 * out here by linear interpolation rather than taken from the engine.
 */
#include "engine/gas/ppo2_warning_placement.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gas/gas_check_test_rows.hpp"

namespace benthorix::engine::gas {
namespace {

using core::StepType;
using test_rows::cc;
using test_rows::kSaltBarPerMetre;
using test_rows::kSeaLevelBar;
using test_rows::oc;
using test_rows::plan_with;
using test_rows::planned;

plan::PlanWarning timed(plan::WarningCode code, std::optional<double> time_min) {
  return plan::PlanWarning{.time_min = time_min, .code = code};
}

TEST(PlacePpo2Warnings, MovesTheWarningBackToTheCrossing) {
  const auto plan = plan_with({planned(50, 0)});
  const double start = 0.5 * kSeaLevelBar;
  const double end = 0.5 * (kSeaLevelBar + 30.0 * kSaltBarPerMetre);
  // Depth rises evenly over the 3 minutes and ppO2 with it, so the crossing lies at the share of
  // the rise that reaches 1.6 bar.
  const double crossing = 3.0 * (1.6 - start) / (end - start);
  struct Case {
    const char* name;
    std::vector<core::RuntimeRow> rows;
    plan::PlanWarning warning;
    std::optional<double> expected_time_min;
  };
  // At minute -1 no span has ended, so the time stays. In the level case the last descent already
  // starts above 1.6 bar, so the walk goes back to the level and stops at its end, minute 10. The
  // loop case rises 0.6 bar in 4 minutes and passes 1.6 after two thirds of that, about 2.67
  // minutes.
  const Case cases[] = {
      {"crossed during the descent",
       {oc(0.0, 0.0, "50%"), oc(3.0, 30.0, "50%")},
       timed(plan::WarningCode::Ppo2AbsoluteExceeded, 3.0),
       crossing},
      {"before the first row ends",
       {oc(0.0, 0.0, "50%"), oc(3.0, 30.0, "50%")},
       timed(plan::WarningCode::Ppo2AbsoluteExceeded, -1.0),
       -1.0},
      {"descent that starts past the limit after a level",
       {oc(0.0, 0.0, "50%"), oc(3.0, 30.0, "50%"), oc(10.0, 30.0, "50%", StepType::Level), oc(11.0, 35.0, "50%")},
       timed(plan::WarningCode::Ppo2AbsoluteExceeded, 11.0),
       10.0},
      {"crossed in an earlier descent segment",
       {oc(0.0, 0.0, "50%"), oc(3.0, 30.0, "50%"), oc(4.0, 35.0, "50%")},
       timed(plan::WarningCode::Ppo2AbsoluteExceeded, 4.0),
       crossing},
      {"the warning's own segment is under the limit",
       {oc(0.0, 0.0, "50%"), oc(3.0, 10.0, "50%")},
       timed(plan::WarningCode::Ppo2AbsoluteExceeded, 3.0),
       3.0},
      {"an untimed warning stays untimed",
       {oc(0.0, 0.0, "50%"), oc(3.0, 30.0, "50%")},
       timed(plan::WarningCode::Ppo2AbsoluteExceeded, std::nullopt),
       std::nullopt},
      {"other codes are left alone",
       {oc(0.0, 0.0, "50%"), oc(3.0, 30.0, "50%")},
       timed(plan::WarningCode::CnsLimitExceeded, 3.0),
       3.0},
      {"loop rows without a ppO2 leave it alone",
       {cc(0.0, 0.0, "air", std::nullopt), cc(3.0, 30.0, "air", std::nullopt)},
       timed(plan::WarningCode::Ppo2AbsoluteExceeded, 3.0),
       3.0},
      {"loop ppO2 rising through the limit",
       {cc(0.0, 0.0, "air", 1.2), cc(4.0, 30.0, "air", 1.8)},
       timed(plan::WarningCode::Ppo2AbsoluteExceeded, 4.0),
       4.0 * (1.6 - 1.2) / 0.6},
  };
  for (const Case& c : cases) {
    std::vector<plan::PlanWarning> warnings{c.warning};
    place_ppo2_warnings(plan, c.rows, warnings);
    ASSERT_EQ(warnings.size(), 1u);
    // An absent expectation means the warning must remain untimed, not that the check is skipped.
    if (c.expected_time_min) {
      ASSERT_TRUE(warnings[0].time_min.has_value()) << c.name;
      EXPECT_NEAR(*warnings[0].time_min, *c.expected_time_min, 1e-9) << c.name;
    } else {
      EXPECT_FALSE(warnings[0].time_min.has_value()) << c.name;
    }
  }
}

TEST(PlacePpo2Warnings, BottomWarningsUseTheConfiguredLimit) {
  auto plan = plan_with({planned(32, 0)});
  plan.config.max_ppo2_bottom = 1.2;
  // The warning sits on the level itself, which does not stop the walk because it is the warning's
  // own span. The level starts above 1.2 bar, so the search continues into the descent and finds
  // the crossing there.
  const std::vector rows{oc(0.0, 0.0, "32%"), oc(3.0, 40.0, "32%"), oc(20.0, 40.0, "32%", StepType::Level)};
  std::vector<plan::PlanWarning> warnings{timed(plan::WarningCode::Ppo2BottomExceeded, 20.0)};
  place_ppo2_warnings(plan, rows, warnings);
  const double start = 0.32 * kSeaLevelBar;
  const double end = 0.32 * (kSeaLevelBar + 40.0 * kSaltBarPerMetre);
  EXPECT_NEAR(*warnings[0].time_min, 3.0 * (1.2 - start) / (end - start), 1e-9);
}

}  // namespace
}  // namespace benthorix::engine::gas
