/*
 * Checks the loop gas tally against small runtimes whose totals can be added up by hand. The cases
 * cover a dive with a gas switch and stops, a return to an earlier gas, and the edges: a single
 * row, time running backwards and a NaN depth. A factor of 0.1 bar per metre keeps the expected
 * pressure rises easy to read.
 */
#include "engine/gas/loop_gas_tally.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace benthorix::engine::gas {
namespace {

using core::RuntimeRow;
using core::StepType;

RuntimeRow row(double time_min, double depth_m, std::string gas, StepType type) {
  return RuntimeRow{.time_min = time_min, .depth_m = depth_m, .gas = std::move(gas), .step_type = type};
}

TEST(LoopGasByLabel, TalliesMinutesRisesAndDepthsPerLabel) {
  const std::vector<RuntimeRow> rows{
      row(0.0, 0.0, "air", StepType::Descent),       // its label enters only through later rows
      row(3.0, 30.0, "18/45", StepType::Descent),
      row(23.0, 30.0, "18/45", StepType::Level),
      row(25.0, 21.0, "18/45", StepType::Ascent),
      row(26.0, 21.0, "50%", StepType::GasSwitch),
      row(30.0, 21.0, "50%", StepType::Stop),
      row(31.0, 24.0, "50%", StepType::Descent),     // a rise after the switch
      row(36.0, 6.0, "50%", StepType::Stop),
  };
  const LoopGasTally tally = loop_gas_by_label(rows, 0.1);
  // One term per segment that ends on something other than a stop, the gas switch and the late
  // descent included; the two segments ending on stops make up the 9 deco minutes.
  EXPECT_DOUBLE_EQ(tally.working_min, 3.0 + 20.0 + 2.0 + 1.0 + 1.0);
  EXPECT_DOUBLE_EQ(tally.deco_min, 4.0 + 5.0);
  EXPECT_DOUBLE_EQ(tally.max_depth_m, 30.0);
  EXPECT_EQ(tally.descent_rise_bar.size(), 2u);
  EXPECT_DOUBLE_EQ(tally.descent_rise_bar.at("18/45"), 3.0);
  // Only the 3 m from 21 to 24 m count, since the later ascent to 6 m does not subtract. The
  // product is not exact in binary, hence the tolerance.
  EXPECT_NEAR(tally.descent_rise_bar.at("50%"), 0.3, 1e-12);
  EXPECT_FALSE(tally.max_depth_by_label.contains("air"));
  EXPECT_DOUBLE_EQ(tally.max_depth_by_label.at("18/45"), 30.0);
  EXPECT_DOUBLE_EQ(tally.max_depth_by_label.at("50%"), 24.0);
}

// Air is left at 20 m and taken up again at 15 m, so the tally must find its old entry and not
// start a new one or overwrite it with the shallower depth.
TEST(LoopGasByLabel, AGasTakenAgainKeepsItsDeepestRow) {
  const std::vector<RuntimeRow> rows{
      row(0.0, 0.0, "air", StepType::Descent),    row(2.0, 20.0, "air", StepType::Descent),
      row(3.0, 20.0, "32%", StepType::GasSwitch), row(5.0, 40.0, "32%", StepType::Descent),
      row(6.0, 15.0, "air", StepType::Ascent),    row(7.0, 12.0, "air", StepType::Stop),
  };
  const LoopGasTally tally = loop_gas_by_label(rows, 0.1);
  EXPECT_DOUBLE_EQ(tally.max_depth_by_label.at("air"), 20.0);
  EXPECT_DOUBLE_EQ(tally.max_depth_by_label.at("32%"), 40.0);
  EXPECT_EQ(tally.max_depth_by_label.size(), 2u);
}

TEST(LoopGasByLabel, SingleRowAndBackwardTime) {
  const std::vector<RuntimeRow> one{row(0.0, 12.0, "air", StepType::Level)};
  const LoopGasTally single = loop_gas_by_label(one, 0.1);
  EXPECT_EQ(single.working_min, 0.0);
  EXPECT_EQ(single.deco_min, 0.0);
  EXPECT_TRUE(single.max_depth_by_label.empty());
  // A single row forms no segment, so minutes and labels stay empty, but its depth still counts
  // towards the overall maximum.
  EXPECT_EQ(single.max_depth_m, 12.0);

  // The stop lies a minute before the row it follows and so adds no time. The NaN depth after it
  // must leave the 10 m already recorded untouched.
  const std::vector<RuntimeRow> back{row(5.0, 10.0, "air", StepType::Level), row(4.0, 10.0, "air", StepType::Stop),
                                     row(4.0, std::nan(""), "air", StepType::Level)};
  const LoopGasTally tally = loop_gas_by_label(back, 0.1);
  EXPECT_EQ(tally.deco_min, 0.0);
  EXPECT_EQ(tally.working_min, 0.0);
  EXPECT_EQ(tally.max_depth_m, 10.0);
  EXPECT_EQ(tally.max_depth_by_label.at("air"), 10.0);
}

}  // namespace
}  // namespace benthorix::engine::gas
