/*
 * Checks that runtime rows turn into segments with the right start, end, gas and circuit, and that
 * the helpers reading those segments respect their limits. The first test runs a table of short
 * row lists through segment_span and compares the last row's segment with hand-written start
 * values. The others build rows or a bare SegmentSpan directly, so time interpolation and the
 * loop-failure rule are tested apart from segment building.
 */
#include "engine/gas/segment_span.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/invariant.hpp"
#include "engine/gas/gas_check_test_rows.hpp"

namespace benthorix::engine::gas {
namespace {

using core::StepType;
using test_rows::cc;
using test_rows::oc;

TEST(SegmentSpan, StartsAtThePreviousRowUnlessAnAscentChangesGas) {
  // Only the start values are tabled, because the expected end values, label and circuit are read
  // from the last row itself.
  struct Case {
    const char* name;
    std::vector<core::RuntimeRow> rows;
    double start_depth_m;
    double start_time_min;
    std::optional<double> start_ppo2;
  };
  const Case cases[] = {
      {"first row is itself", {cc(1.0, 5.0, "air", 0.7)}, 5.0, 1.0, 0.7},
      {"descent on another gas starts above", {oc(0.0, 0.0, "air"), oc(2.0, 20.0, "32%")}, 0.0, 0.0, std::nullopt},
      {"ascent on the same open-circuit gas", {oc(0.0, 30.0, "air"), oc(3.0, 10.0, "air", StepType::Ascent)}, 30.0,
       0.0, std::nullopt},
      {"ascent after another open-circuit gas collapses",
       {oc(0.0, 30.0, "air"), oc(3.0, 10.0, "50%", StepType::Ascent)}, 10.0, 3.0, std::nullopt},
      {"ascent from the loop to open circuit starts on the loop",
       {cc(0.0, 30.0, "air", 1.3), oc(3.0, 10.0, "air", StepType::Ascent)}, 30.0, 0.0, std::nullopt},
      {"ascent on another loop gas collapses",
       {cc(0.0, 30.0, "air", 1.3), cc(3.0, 10.0, "10/50", 1.2, StepType::Ascent)}, 10.0, 3.0, 1.2},
      {"loop ppO2 carried from the same loop gas",
       {cc(0.0, 30.0, "air", 1.3), cc(3.0, 10.0, "air", 1.0, StepType::Ascent)}, 30.0, 0.0, 1.3},
      {"loop start without an earlier loop ppO2 takes the row's",
       {oc(0.0, 0.0, "air"), cc(2.0, 20.0, "air", 1.1)}, 0.0, 0.0, 1.1},
  };
  for (const Case& c : cases) {
    // The last row is the one under test, so the one-row case exercises index 0, where there is no
    // previous row to start from.
    const SegmentSpan span = segment_span(c.rows, c.rows.size() - 1);
    const core::RuntimeRow& row = c.rows.back();
    EXPECT_EQ(span.start_depth_m, c.start_depth_m) << c.name;
    EXPECT_EQ(span.start_time_min, c.start_time_min) << c.name;
    EXPECT_EQ(span.start_ppo2, c.start_ppo2) << c.name;
    EXPECT_EQ(span.end_depth_m, row.depth_m) << c.name;
    EXPECT_EQ(span.end_time_min, row.time_min) << c.name;
    EXPECT_EQ(span.label, row.gas) << c.name;
    EXPECT_EQ(span.is_closed_circuit, row.mode == core::CircuitMode::CC) << c.name;
    // An open-circuit row must give no end ppO2, whatever its own field holds.
    EXPECT_EQ(span.end_ppo2, span.is_closed_circuit ? row.ppo2 : std::nullopt) << c.name;
  }
}

TEST(SegmentSpan, MarksLevelsAndRefusesAnIndexPastTheEnd) {
  const std::vector<core::RuntimeRow> rows{oc(0.0, 0.0, "air"), oc(20.0, 0.0, "air", StepType::Level)};
  EXPECT_TRUE(segment_span(rows, 1).is_level);
  EXPECT_FALSE(segment_span(rows, 0).is_level);
  EXPECT_EQ(segment_spans(rows).size(), 2u);
  // Index 2 equals the row count, the smallest index that must be refused.
  EXPECT_THROW(segment_span(rows, 2), core::InvariantViolation);
}

TEST(SegmentSpan, CrossingTimeInterpolatesAndClamps) {
  SegmentSpan span;
  span.start_time_min = 10.0;
  span.end_time_min = 20.0;
  // A quarter of the way from 0 to 4 is a quarter of the 10 minutes, so 12.5. Targets 9 and -1
  // give fractions 2.25 and -0.25, which clamp to the end and the start.
  EXPECT_DOUBLE_EQ(crossing_time(span, 0.0, 4.0, 1.0), 12.5);
  EXPECT_DOUBLE_EQ(crossing_time(span, 0.0, 4.0, 9.0), 20.0);
  EXPECT_DOUBLE_EQ(crossing_time(span, 0.0, 4.0, -1.0), 10.0);
  EXPECT_DOUBLE_EQ(crossing_time(span, 2.0, 2.0, 1.0), 20.0);  // flat: the end
}

TEST(SegmentSpan, LoopFailureSkipsOnlyLaterLoopSegments) {
  SegmentSpan span;
  // The end lies 2e-6 min after the failure at 5.0, twice the tolerance, so the loop segment
  // counts as later.
  span.end_time_min = 5.0 + 2e-6;
  span.is_closed_circuit = true;
  EXPECT_TRUE(is_skipped_after_loop_failure(span, true, 5.0));
  EXPECT_FALSE(is_skipped_after_loop_failure(span, false, 5.0));
  // Moving the failure to about 5.000002 brings it level with the segment's end, so the segment is
  // kept.
  EXPECT_FALSE(is_skipped_after_loop_failure(span, true, 5.000001 + 1e-6));
  span.is_closed_circuit = false;
  EXPECT_FALSE(is_skipped_after_loop_failure(span, true, 5.0));
}

}  // namespace
}  // namespace benthorix::engine::gas
