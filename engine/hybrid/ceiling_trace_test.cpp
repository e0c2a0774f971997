/*
 * Checks the reference lookup, the assembly of the trace and the score taken from it. The lookup
 * table uses a single Bühlmann row per case, so each case isolates one position relative to the
 * reference rows. Later tests cover several rows, empty lists and the choice of samples that enter
 * the root mean square.
 */
#include "engine/hybrid/ceiling_trace.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace benthorix::engine::hybrid {
namespace {

using core::RuntimeRow;
using plan::CeilingTraceSample;

// The depth has a default because it is merely copied into the trace and plays no part in the
// ceiling lookup.
RuntimeRow row_at(double time_min, double ceiling_m, double depth_m = 9.0) {
  return RuntimeRow{.time_min = time_min, .depth_m = depth_m, .ceiling_m = ceiling_m, .gas = "air",
                    .step_type = core::StepType::Stop};
}

TEST(CeilingTrace, ReferenceCeilingAtTheBuhlmannRowTime) {
  struct Case {
    const char* name;
    std::vector<RuntimeRow> reference;
    double time_min;
    double expected_m;
  };
  // The quarter case is 6 + (2 - 6)·2.5/10 = 5 m. In the cases with two rows near 20 min the
  // ceilings 5 and 4 differ, so the result shows which row was taken.
  const Case cases[] = {
      {"halfway between 6 m and 3 m", {row_at(10.0, 6.0), row_at(20.0, 3.0)}, 15.0, 4.5},
      {"a quarter of the way", {row_at(10.0, 6.0), row_at(20.0, 2.0)}, 12.5, 5.0},
      {"before the first row", {row_at(10.0, 6.0), row_at(20.0, 3.0)}, 4.0, 6.0},
      {"after the last row", {row_at(10.0, 6.0), row_at(20.0, 3.0)}, 30.0, 3.0},
      {"on a row", {row_at(10.0, 6.0), row_at(20.0, 3.0), row_at(30.0, 1.0)}, 20.0, 3.0},
      {"two rows at the row's time: the later", {row_at(10.0, 6.0), row_at(20.0, 5.0), row_at(20.0, 4.0),
                                                  row_at(30.0, 1.0)}, 20.0, 4.0},
      {"two rows within 1e-9 min: the later", {row_at(10.0, 6.0), row_at(20.0, 5.0), row_at(20.0 + 5e-10, 4.0),
                                                row_at(30.0, 1.0)}, 20.0, 4.0},
      {"one row", {row_at(10.0, 6.0)}, 3.0, 6.0},
  };
  for (const Case& c : cases) {
    // Depth 12 differs from the reference rows' 9, which proves the sample's depth comes from the
    // Bühlmann row.
    const std::vector<RuntimeRow> buhlmann{row_at(c.time_min, 2.0, 12.0)};
    const auto trace = ceiling_trace(buhlmann, c.reference);
    ASSERT_EQ(trace.size(), 1u) << c.name;
    EXPECT_DOUBLE_EQ(trace[0].thal_ceiling_m, c.expected_m) << c.name;
    EXPECT_EQ(trace[0].time_min, c.time_min) << c.name;
    EXPECT_EQ(trace[0].depth_m, 12.0) << c.name;
    EXPECT_EQ(trace[0].bhl_ceiling_m, 2.0) << c.name;
    EXPECT_DOUBLE_EQ(trace[0].divergence_m, std::fabs(2.0 - c.expected_m)) << c.name;
  }
}

TEST(CeilingTrace, OneSamplePerBuhlmannRowInOrder) {
  const std::vector<RuntimeRow> reference{row_at(10.0, 6.0), row_at(20.0, 3.0)};
  const std::vector<RuntimeRow> buhlmann{row_at(5.0, 1.0), row_at(15.0, 7.0), row_at(25.0, 3.0)};
  const auto trace = ceiling_trace(buhlmann, reference);
  // The three times fall before, between and after the reference rows, so one trace holds the
  // first ceiling, an interpolated one and the last ceiling.
  const std::vector<CeilingTraceSample> expected{
      {.time_min = 5.0, .depth_m = 9.0, .bhl_ceiling_m = 1.0, .thal_ceiling_m = 6.0, .divergence_m = 5.0},
      {.time_min = 15.0, .depth_m = 9.0, .bhl_ceiling_m = 7.0, .thal_ceiling_m = 4.5, .divergence_m = 2.5},
      {.time_min = 25.0, .depth_m = 9.0, .bhl_ceiling_m = 3.0, .thal_ceiling_m = 3.0, .divergence_m = 0.0}};
  EXPECT_EQ(trace, expected);
}

TEST(CeilingTrace, WithoutReferenceRowsTheDivergenceIsTheBuhlmannCeiling) {
  const std::vector<RuntimeRow> buhlmann{row_at(5.0, 1.5), row_at(15.0, 0.0)};
  // A missing reference reads as a ceiling of 0, so the divergence equals the Bühlmann ceiling
  // instead of being left out.
  const auto trace = ceiling_trace(buhlmann, {});
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].thal_ceiling_m, 0.0);
  EXPECT_EQ(trace[0].divergence_m, 1.5);
  EXPECT_EQ(trace[1].divergence_m, 0.0);
  // With the arguments the other way round there is nothing to sample, even though reference rows
  // exist.
  EXPECT_TRUE(ceiling_trace({}, buhlmann).empty());
}

// Time and depth stay at their defaults because the score does not read them.
CeilingTraceSample sample(double bhl_m, double thal_m) {
  return {.bhl_ceiling_m = bhl_m, .thal_ceiling_m = thal_m, .divergence_m = std::fabs(bhl_m - thal_m)};
}

TEST(RmsCeilingDivergence, ScoresTheSamplesWithACeilingOrAllOfThem) {
  struct Case {
    const char* name;
    std::vector<CeilingTraceSample> samples;
    double expected;
  };
  // In the case with one deep sample, 0.1 is not deeper than the threshold, so just the 3 against
  // 6 pair counts and gives exactly 3. Counting the shallow ones would pull the result down. In
  // the last case 0.11² + 2² is divided by 2, not 3.
  const Case cases[] = {
      {"no samples", {}, 0.0},
      // No ceiling deeper than 0.1 m anywhere: every sample counts, 0.1 m itself included.
      {"all shallow", {sample(0.1, 0.0), sample(0.0, 0.05), sample(0.0, 0.0)}, std::sqrt((0.01 + 0.0025) / 3.0)},
      // The shallow samples are left out once one sample has a ceiling.
      {"one deep", {sample(0.1, 0.0), sample(3.0, 6.0), sample(0.0, 0.1)}, 3.0},
      {"either model's ceiling qualifies", {sample(0.11, 0.0), sample(0.0, 2.0), sample(0.0, 0.0)},
       std::sqrt((0.0121 + 4.0) / 2.0)},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(rms_ceiling_divergence(c.samples), c.expected) << c.name;
}

}  // namespace
}  // namespace benthorix::engine::hybrid
