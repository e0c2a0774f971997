/*
 * Tests the three stages of the gradient factor fit: row pressures, samples taken along a
 * schedule, and the line through them. Expected values are worked out beside each case, by hand
 * arithmetic or by driving the model directly. The sampling tests share one scale with the first
 * stop at 12 m and mostly start from the same loaded tissues, so positions and weights can be read
 * off the depths.
 */
#include "engine/plan/gf_fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/water.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"

namespace benthorix::engine::plan {
namespace {

using core::RuntimeRow;
using core::StepType;
using planner::buhlmann::BuhlmannTissues;
using planner::buhlmann::Zhl16c;

constexpr double kSea = core::kSeaLevelPressureBar;
// The shared scale below is built from this value, so it has to stay defined first: variables at
// namespace scope in one source file are initialised in order of definition.
const double kSaltBpm = core::bar_per_metre(core::WaterType::Salt);

double at_depth(double depth_m) { return kSea + depth_m * kSaltBpm; }

// Sea level, salt water, the reference's first stop at 12 m.
const GfFitScale kScale{.surface_bar = kSea, .model_surface_bar = kSea, .bar_per_metre = kSaltBpm,
                        .first_stop_bar = kSea + 12.0 * kSaltBpm};

// The mode and ppO2 keep their defaults here; loop cases set them afterwards on a copy.
RuntimeRow row(double time_min, double depth_m, double ceiling_m, StepType type, const char* gas = "air") {
  return RuntimeRow{.time_min = time_min, .depth_m = depth_m, .ceiling_m = ceiling_m, .gas = gas, .step_type = type};
}

// Tissues after 25 min at 45 m on 18/45, from saturation at the surface: both gases in every
// compartment, so the mixed coefficients count.
BuhlmannTissues loaded_tissues() {
  const Zhl16c model;
  BuhlmannTissues tissues = model.initial_state(kSea);
  // The two inert fractions follow from 18/45: 0.45 helium and 1 − 0.18 − 0.45 = 0.37 nitrogen.
  model.step(tissues, 25.0, at_depth(45.0) * 0.37, at_depth(45.0) * 0.45, at_depth(45.0));
  return tissues;
}

TEST(ReferenceRowPressures, OpenCircuitWithoutWaterVapourAndTheLoopWithIt) {
  struct Case {
    const char* name;
    RuntimeRow row;
    double n2_bar;
    double he_bar;
  };
  const double p30 = at_depth(30.0);
  RuntimeRow loop = row(0.0, 30.0, 0.0, StepType::Level, "21/35");
  loop.mode = core::CircuitMode::CC;
  loop.ppo2 = 1.3;
  RuntimeRow loop_without_ppo2 = loop;
  // Without its own ppO2 the row falls back to the gas's oxygen fraction at depth, 0.21 × ambient.
  loop_without_ppo2.ppo2.reset();
  // The inert fraction is zero here, so this case expects plain zeros where a 0 / 0 split would
  // give NaN.
  RuntimeRow oxygen_loop = row(0.0, 6.0, 0.0, StepType::Stop, "100%");
  oxygen_loop.mode = core::CircuitMode::CC;
  // The vapour pressure is written out as a number, so a change to the shared constant shows up as
  // a failure. The expected split of 44 : 35 out of 79 comes from 21/35, whose nitrogen share is 1
  // − 0.21 − 0.35 = 0.44.
  const double loop_inert = p30 - 0.0627 - 1.3;
  const double gas_inert = p30 - 0.0627 - 0.21 * p30;
  const Case cases[] = {
      {"air", row(0.0, 30.0, 0.0, StepType::Level), p30 * 0.79, 0.0},
      {"trimix", row(0.0, 30.0, 0.0, StepType::Level, "18/45"), p30 * 0.37, p30 * 0.45},
      {"loop at its ppO2", loop, loop_inert * 44.0 / 79.0, loop_inert * 35.0 / 79.0},
      {"loop at the gas's ppO2", loop_without_ppo2, gas_inert * 44.0 / 79.0, gas_inert * 35.0 / 79.0},
      {"loop without inert gas", oxygen_loop, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const planner::SegmentPressures pressures = reference_row_pressures(c.row, kSea, kSaltBpm);
    EXPECT_NEAR(pressures.pp_n2_bar, c.n2_bar, 1e-12) << c.name;
    EXPECT_NEAR(pressures.pp_he_bar, c.he_bar, 1e-12) << c.name;
    EXPECT_DOUBLE_EQ(pressures.ambient_bar, at_depth(c.row.depth_m)) << c.name;
  }
}

TEST(GfFitSamples, EachFactorPutsTheBuhlmannCeilingOnTheReferenceCeiling) {
  const BuhlmannTissues start = loaded_tissues();
  // The gaps of 0, 4 and 1 minutes cover no carrying, a wait at constant depth and an ascent.
  const std::vector<RuntimeRow> rows{row(0.0, 12.0, 9.0, StepType::Stop), row(4.0, 12.0, 7.5, StepType::Stop),
                                     row(5.0, 9.0, 6.5, StepType::Ascent)};
  const GfSampleSet set = gf_fit_samples(rows, start, kScale);
  ASSERT_EQ(set.samples.size(), 3u);
  EXPECT_EQ(set.discarded, 0u);

  // The tissues of each row, carried the way the model carries them: Haldane at constant depth,
  // Schreiner over a depth change, on the rows' own gas without water vapour.
  const Zhl16c model;
  // Entry k holds the tissues at row k. Each new entry starts as a copy of the one before and is
  // then advanced in place; the first row adds no time, so entry 0 is the start itself.
  std::vector<BuhlmannTissues> tissues{start};
  tissues.push_back(start);
  model.step(tissues[1], 4.0, at_depth(12.0) * 0.79, 0.0, at_depth(12.0));
  tissues.push_back(tissues[1]);
  model.integrate_segment(tissues[2], 1.0, {at_depth(12.0) * 0.79, 0.0, at_depth(12.0)},
                          {at_depth(9.0) * 0.79, 0.0, at_depth(9.0)});
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const GfFitSample& sample = set.samples[k];
    // Closes the loop: feeding the factor back into the model must return the reference ceiling.
    // As the model's ceiling covers all compartments together, a factor taken from the wrong one
    // would fail here.
    EXPECT_NEAR(model.ceiling_pressure(tissues[k], sample.gf, kSea), at_depth(rows[k].ceiling_m), 1e-9) << k;
    EXPECT_GT(sample.gf, 0.0) << k;
  }
  EXPECT_EQ(set.samples[0].x, 1.0);
  // 9 m out of 12 m.
  EXPECT_DOUBLE_EQ(set.samples[2].x, 0.75);
  EXPECT_DOUBLE_EQ(set.samples[0].weight, 10.0);  // a stop: 1 × (1 + 9)
  EXPECT_DOUBLE_EQ(set.samples[2].weight, 3.75);  // an ascent: 0.5 × (1 + 6.5)
}

TEST(GfFitSamples, WhichRowsGiveSamplesAndWhichAreDiscarded) {
  struct Case {
    const char* name;
    RuntimeRow row;
    std::size_t samples;
    std::uint64_t discarded;
    double weight;
  };
  RuntimeRow setpoint = row(0.0, 6.0, 4.0, StepType::SetpointSwitch);
  setpoint.mode = core::CircuitMode::CC;
  const Case cases[] = {
      {"stop", row(0.0, 6.0, 4.0, StepType::Stop), 1, 0, 5.0},
      {"ascent", row(0.0, 6.0, 4.0, StepType::Ascent), 1, 0, 2.5},
      {"level", row(0.0, 6.0, 4.0, StepType::Level), 1, 0, 1.25},
      {"safety stop", row(0.0, 6.0, 4.0, StepType::SafetyStop), 1, 0, 1.25},
      {"gas switch", row(0.0, 6.0, 4.0, StepType::GasSwitch, "50%"), 0, 0, 0.0},
      {"setpoint switch", setpoint, 0, 0, 0.0},
      {"ceiling below 0.1 m", row(0.0, 6.0, 0.099, StepType::Stop), 0, 0, 0.0},
      {"ceiling of 0.1 m", row(0.0, 6.0, 0.1, StepType::Stop), 1, 0, 1.1},
      // No compartment of these tissues reaches a ceiling that deep at a factor of -0.5 or more.
      {"ceiling out of reach", row(0.0, 40.0, 30.0, StepType::Stop), 0, 1, 0.0},
  };
  for (const Case& c : cases) {
    // The discarded case needs tissues saturated at the surface. Their tension is far below the
    // ambient pressure at 30 m, which drives every compartment's factor below −0.5; the loaded
    // tissues serve the other cases.
    const BuhlmannTissues start = c.discarded ? Zhl16c{}.initial_state(kSea) : loaded_tissues();
    const GfSampleSet set = gf_fit_samples(std::vector<RuntimeRow>{c.row}, start, kScale);
    ASSERT_EQ(set.samples.size(), c.samples) << c.name;
    EXPECT_EQ(set.discarded, c.discarded) << c.name;
    // Only cases that yield a sample have a weight to check. They all lie at 6 m, half of the 12 m
    // scale, hence the common 0.5.
    if (c.samples) {
      EXPECT_DOUBLE_EQ(set.samples[0].weight, c.weight) << c.name;
      EXPECT_DOUBLE_EQ(set.samples[0].x, 0.5) << c.name;
    }
  }
}

TEST(GfFitSamples, PositionIsClampedBetweenSurfaceAndFirstStop) {
  const BuhlmannTissues start = loaded_tissues();
  // All rows share time 0, so the tissues never change and only the depth varies. 30 m passes the
  // first stop and clamps to 1, 3 m gives 3 / 12, and the surface gives 0.
  const std::vector<RuntimeRow> rows{row(0.0, 30.0, 9.0, StepType::Level), row(0.0, 3.0, 1.0, StepType::Stop),
                                     row(0.0, 0.0, 0.5, StepType::Ascent)};
  const GfSampleSet set = gf_fit_samples(rows, start, kScale);
  ASSERT_EQ(set.samples.size(), 3u);
  EXPECT_EQ(set.samples[0].x, 1.0);
  EXPECT_DOUBLE_EQ(set.samples[1].x, 0.25);
  EXPECT_EQ(set.samples[2].x, 0.0);
}

TEST(FitGradientFactors, SamplesAtOneXGiveTheWeightedMeanWithoutReweighting) {
  // The outlier would lose weight in a reweighting pass; here it keeps its full share.
  const GfSampleSet set{.samples = {{0.5, 0.6, 1.0}, {0.5, 0.9, 2.0}, {0.5, 3.0, 1.0}}, .discarded = 4};
  const GfFit fit = fit_gradient_factors(set);
  // (0.6 + 2 × 0.9 + 3.0) / 4 = 1.35, the same at both ends.
  EXPECT_DOUBLE_EQ(fit.gf_low, 1.35);
  EXPECT_DOUBLE_EQ(fit.gf_high, 1.35);
  // The residuals are 0.75, 0.45 and −1.65; the middle one counts twice through its weight.
  EXPECT_DOUBLE_EQ(fit.rmse, std::sqrt((0.75 * 0.75 + 2.0 * 0.45 * 0.45 + 1.65 * 1.65) / 4.0));
  EXPECT_EQ(fit.samples_used, 3u);
  EXPECT_EQ(fit.samples_discarded, 4u);
}

TEST(FitGradientFactors, SamplesOnALineGiveThatLineAndNoResidual) {
  struct Case {
    const char* name;
    std::vector<GfFitSample> samples;
  };
  // The weights differ on purpose: when every sample lies on one line, no weighting can move it.
  // The middle sample's 0.575 is halfway between 0.3 and 0.85.
  const Case cases[] = {
      {"two samples", {{1.0, 0.3, 1.0}, {0.0, 0.85, 3.0}}},
      {"three samples", {{1.0, 0.3, 2.0}, {0.5, 0.575, 1.0}, {0.0, 0.85, 0.25}}},
  };
  for (const Case& c : cases) {
    const GfFit fit = fit_gradient_factors({.samples = c.samples});
    EXPECT_NEAR(fit.gf_low, 0.3, 1e-12) << c.name;
    EXPECT_NEAR(fit.gf_high, 0.85, 1e-12) << c.name;
    EXPECT_NEAR(fit.rmse, 0.0, 1e-12) << c.name;
    EXPECT_EQ(fit.samples_used, c.samples.size()) << c.name;
  }
}

TEST(FitGradientFactors, TwoHuberPassesPullTheLineBackFromAnOutlier) {
  // Five samples on gf = 0.4·x + 0.8·(1 − x) and one far above at x = 0.5. Plain least squares
  // lifts both ends by 1.4 / 6 ≈ 0.233; the first pass leaves 0.104 of that, the second 0.043.
  GfSampleSet set;
  for (const double x : {0.0, 0.25, 0.5, 0.75, 1.0}) set.samples.push_back({x, 0.4 * x + 0.8 * (1.0 - x), 1.0});
  set.samples.push_back({0.5, 2.0, 1.0});
  // In the first pass the five residuals of 0.233 set a scale of 0.346. The outlier at 1.167 is
  // then 3.37 deviations out and keeps 0.40 of its weight, so the lift falls to 1.4 × 0.40 / 5.40
  // ≈ 0.104. The second pass repeats this from the new line.
  const GfFit fit = fit_gradient_factors(set);
  EXPECT_NEAR(fit.gf_low, 0.4 + 0.0433, 0.002);
  EXPECT_NEAR(fit.gf_high, 0.8 + 0.0433, 0.002);
  // The positions are symmetric about 0.5, where the outlier sits, so it lifts both ends equally
  // and leaves the slope alone.
  EXPECT_NEAR(fit.gf_low - 0.4, fit.gf_high - 0.8, 1e-12);
  EXPECT_GT(fit.rmse, 0.5);  // with the sample weights: the outlier counts in full
}

TEST(FitGradientFactors, NoSamplesGiveZeros) {
  // The early return still passes the discarded count on.
  EXPECT_EQ(fit_gradient_factors({.discarded = 2}), (GfFit{.samples_discarded = 2}));
}

}  // namespace
}  // namespace benthorix::engine::plan
