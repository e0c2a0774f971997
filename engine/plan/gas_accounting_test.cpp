/*
 * Checks how the gas use of a plan is counted: how a configuration and its rows become a context,
 * how levels are matched to rows, and how many litres the segments between two rows use. The
 * context carries rates, pressures and the deco start into the count, so each counting test starts
 * from simple_context and changes only the fields it is about. A segment is known by the row it
 * ends on, whose time and gas decide whether it counts. Expected litres are minutes × SAC ×
 * ambient pressure at the mean depth.
 */
#include "engine/plan/gas_accounting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/plan/ledger_test_rows.hpp"

namespace benthorix::engine::plan {
namespace {

using core::StepType;
using testing::ledger_row;
using testing::simple_context;
using testing::two_gas_rows;

TEST(GasAccountingSetup, OpenCircuitPlan) {
  input::PlanConfig config;
  config.altitude_m = 1000.0;
  config.water_type = core::WaterType::Fresh;
  config.gas_reserve = testing::reserve_policy(&input::GasReservePolicy::back_gas, testing::reserve_rule(input::GasReserveKind::Halves));
  config.ccr_bailout_working_sac_l_per_min = 30.0;  // not used on open circuit
  input::PlannedGas air;
  air.o2_percent = 21.0;
  const auto context = gas_accounting_setup(config, std::span<const input::PlannedGas>(&air, 1), two_gas_rows());
  // The altitude of 1000 m lowers the surface pressure from 1.01325 to about 0.894 bar.
  EXPECT_NEAR(context.surface_bar, 1.01325 * std::exp(-1000.0 / 7990.0), 1e-12);
  EXPECT_DOUBLE_EQ(context.bar_per_metre, 0.0980665);
  // Neither of these rates is set above, so 20 and 15 are what a default PlanConfig gives.
  EXPECT_EQ(context.working_sac_l_per_min, 20.0);
  EXPECT_EQ(context.deco_sac_l_per_min, 15.0);
  EXPECT_EQ(context.deco_start_min, 8.0);  // the row before the first stop
  EXPECT_EQ(context.reserve_policy, config.gas_reserve);
  ASSERT_EQ(context.gases.size(), 1u);
  EXPECT_DOUBLE_EQ(context.gases[0].fo2, 0.21);
  EXPECT_FALSE(context.is_closed_circuit);
  EXPECT_FALSE(context.counts_all_gases);
  EXPECT_EQ(context.start_time_min, 0.0);
}

TEST(GasAccountingSetup, ClosedCircuitUsesBailoutRatesAndDelay) {
  struct Case {
    std::optional<double> delay_min;
    double deco_start_min;
  };
  // Without a delay the deco start is minute 8. Unset, negative and NaN delays fall back to 10
  // minutes and give 18. A delay of 0 is valid and must not be taken for unset, so it gives 8, and
  // 4 gives 12.
  const Case cases[] = {{std::nullopt, 18.0}, {-1.0, 18.0}, {std::nan(""), 18.0}, {0.0, 8.0}, {4.0, 12.0}};
  for (const Case& c : cases) {
    input::PlanConfig config;
    config.ccr_mode = true;
    config.ccr_bailout_deco_sac_l_per_min = 18.0;
    config.ccr_bailout_deco_delay_min = c.delay_min;
    const auto context = gas_accounting_setup(config, {}, two_gas_rows());
    // The bailout working rate is left unset and still gives 20, while the deco rate must be the
    // bailout figure of 18 and not the open-circuit 15.
    EXPECT_EQ(context.working_sac_l_per_min, 20.0);
    EXPECT_EQ(context.deco_sac_l_per_min, 18.0);
    EXPECT_EQ(context.deco_start_min, c.deco_start_min);
    EXPECT_TRUE(context.is_closed_circuit);
    EXPECT_TRUE(context.counts_all_gases);
  }
}

// The only Stop ends at minute 0, which is not after the start time of 0, so it is passed over and
// the deco start stays empty instead of becoming 0.
TEST(GasAccountingSetup, StopAtTimeZeroStartsNoDecompression) {
  const std::vector<core::RuntimeRow> rows{ledger_row(0.0, 0.0, "air", StepType::Descent),
                                           ledger_row(0.0, 0.0, "air", StepType::Stop),
                                           ledger_row(5.0, 10.0, "air", StepType::Descent)};
  EXPECT_FALSE(gas_accounting_setup(input::PlanConfig{}, {}, rows).deco_start_min);
}

TEST(LevelRowRanges, MatchesLevelsToTheirMinutes) {
  using core::RuntimeRow;
  const std::vector<RuntimeRow> rows{
      ledger_row(0.0, 0.0, "air", StepType::Descent),  ledger_row(3.0, 30.0, "air", StepType::Descent),
      ledger_row(4.0, 30.0, "air", StepType::Level),   ledger_row(5.0, 30.0, "air", StepType::Level),
      ledger_row(5.5, 30.0, "air", StepType::Level),   ledger_row(6.5, 20.0, "air", StepType::Ascent),
      ledger_row(7.5, 20.0, "air", StepType::Level),   ledger_row(10.0, 0.0, "air", StepType::Ascent),
  };
  // Started minutes are rounded up: 2.5 min takes three rows, 2 to 4. The level of 0 min takes
  // none and leaves the search position alone, so 0.4 min takes one row, number 6, beyond the
  // ascent on row 5.
  const std::vector<input::DiveLevel> levels{{.depth_m = 30.0, .bottom_time_min = 2.5},
                                             {.depth_m = 25.0, .bottom_time_min = 0.0},
                                             {.depth_m = 20.0, .bottom_time_min = 0.4},
                                             {.depth_m = 10.0, .bottom_time_min = 5.0}};
  const auto ranges = level_row_ranges(levels, rows);
  ASSERT_EQ(ranges.size(), 4u);
  EXPECT_EQ(ranges[0], (RowRange{2, 4}));
  EXPECT_FALSE(ranges[1]);
  EXPECT_EQ(ranges[2], (RowRange{6, 6}));
  EXPECT_FALSE(ranges[3]);  // more minutes than rows remain
}

// A time that cannot be turned into a row count must be refused before any conversion, since
// casting NaN or a double beyond the integer's range is undefined. Such levels also use up no
// rows: the fourth level still gets row 2.
TEST(LevelRowRanges, AbsurdTimesGiveNoRange) {
  const auto rows = two_gas_rows();
  const std::vector<input::DiveLevel> levels{{.bottom_time_min = std::numeric_limits<double>::infinity()},
                                             {.bottom_time_min = std::nan("")},
                                             {.bottom_time_min = 1e300},
                                             {.bottom_time_min = 1.0}};
  const auto ranges = level_row_ranges(levels, rows);
  EXPECT_FALSE(ranges[0]);
  EXPECT_FALSE(ranges[1]);
  EXPECT_FALSE(ranges[2]);
  EXPECT_EQ(ranges[3], (RowRange{2, 2}));
}

TEST(GasUsedBetween, CountsSegmentsOfTheLabel) {
  const auto rows = two_gas_rows();
  const GasAccountingContext context = simple_context();
  struct Case {
    std::size_t a;
    std::size_t b;
    std::optional<std::string_view> label;
    double used_l;
  };
  // The labels share out the total: 452 + 352.325 = 804.325. Starting at row 3 leaves out 310 L of
  // air (150 for the descent, 80 for each of two level minutes), so 142 remain. In the 4 to 6 case
  // the switch minute is 62 L and the stop 139.5 L.
  const Case cases[] = {
      {0, 9, "air", 452.0},
      {0, 9, "50%", 352.325},
      {0, 9, std::nullopt, 804.325},
      {3, 9, "air", 142.0},
      {0, 1, "air", 150.0},   // 3 min at the mean depth of 15 m
      {4, 6, "50%", 201.5},   // the switch minute at the working rate, then the stop
      {5, 5, "50%", 0.0},
      {6, 5, "50%", 0.0},
      {0, 10, "air", 0.0},  // not a row
  };
  // Counted without a label, so this one vector serves every case; the label is applied only while
  // summing.
  const auto counted = counted_segments(context, rows);
  for (const Case& c : cases) {
    // Packs both indices into one number for the failure message: 406 means rows 4 to 6.
    SCOPED_TRACE(c.a * 100 + c.b);
    const double used_l = gas_used_between(context, rows, c.a, c.b, c.label);
    EXPECT_NEAR(used_l, c.used_l, 1e-9);
    // The segments counted once for every gas give the same litres, to the last bit.
    EXPECT_EQ(gas_used_between(context, rows, counted, c.a, c.b, c.label), used_l);
  }
}

TEST(CountedSegments, EachRowAsCountedForEveryGas) {
  const auto rows = two_gas_rows();
  GasAccountingContext context = simple_context();
  // Row 1 ends exactly at this start time and must be left out, and the deco start below falls
  // inside the segment ending on row 2, so the comparison covers an uncounted and a split segment.
  context.start_time_min = 3.0;
  context.deco_start_min = 3.5;
  const auto counted = counted_segments(context, rows);
  ASSERT_EQ(counted.size(), rows.size());
  EXPECT_FALSE(counted[0]);
  for (std::size_t end = 1; end < rows.size(); ++end) {
    SCOPED_TRACE(end);
    const auto expected = counted_segment(context, rows, end, std::nullopt);
    // Stops the test on a mismatch, because the lines below read both optionals; after it, an
    // empty expected value means both are empty.
    ASSERT_EQ(counted[end].has_value(), expected.has_value());
    if (!expected) continue;
    EXPECT_EQ(counted[end]->used_l, expected->used_l);
    EXPECT_EQ(counted[end]->sac_l_per_min, expected->sac_l_per_min);
  }
}

TEST(GasUsedBetween, StartTimeAndSplitAcrossTheDecoStart) {
  const auto rows = two_gas_rows();
  GasAccountingContext context = simple_context();
  context.start_time_min = 7.0;
  EXPECT_EQ(gas_used_between(context, rows, 0, 4, "air"), 0.0);  // ends at the start time
  // The start time must go back to 0 first, or the segment ending at minute 4 would not be counted
  // at all.
  context.start_time_min = 0.0;
  context.deco_start_min = 3.5;
  // The level minute from 3 to 4: half at 20 L/min, half at 15 L/min, at 4 bar.
  EXPECT_NEAR(gas_used_between(context, rows, 1, 2, "air"), (0.5 * 20.0 + 0.5 * 15.0) * 4.0, 1e-12);
  // The segment ending on row 5 belongs to the 50% gas, yet now counts for "air" too. It lies
  // after the deco start, so its 62 L at 20 L/min become 46.5 L at 15.
  context.counts_all_gases = true;
  EXPECT_NEAR(gas_used_between(context, rows, 4, 5, "air"), 62.0 * 15.0 / 20.0, 1e-12);
}

}  // namespace
}  // namespace benthorix::engine::plan
