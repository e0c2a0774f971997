/*
 * Checks the ZHL-16C model by building tissue states by hand, running a model operation on them
 * and comparing the result with the formula written out from the shared coefficient table. The
 * helpers set up the two usual states: the same tension everywhere, or one compartment with a
 * known ceiling. Exact comparison is used where both sides should do the same arithmetic, and a
 * small tolerance where two different routes lead to one value. The model has no state of its own,
 * so one constant instance serves all the tests.
 */
#include "engine/planner/buhlmann/zhl16c.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>

#include "engine/core/invariant.hpp"
#include "engine/core/water.hpp"

namespace benthorix::engine::planner::buhlmann {
namespace {

// Lies inside the model's 0.3 to 1.1 bar surface range, so clamping leaves it unchanged.
constexpr double kSea = 1.01325;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// ceiling_at and the ceiling_depth calls must share this factor, or the depths would not come back
// as they went in.
const double kSaltBpm = core::bar_per_metre(core::WaterType::Salt);
const Zhl16c kModel{};

// With equal tensions everywhere, any difference between compartments in a result comes from their
// coefficients.
BuhlmannTissues uniform(double n2, double he) {
  BuhlmannTissues t{};
  t.n2_bar.fill(n2);
  t.he_bar.fill(he);
  return t;
}

// The state whose gf-1 ceiling in compartment 0 (N2 only) lies at `depth_m`; all others empty.
BuhlmannTissues ceiling_at(double depth_m) {
  // Inverts the gf-1 ceiling (n2 − a) × b. For 0 m this gives 1.01325 / 0.5578 + 1.1696, about
  // 2.986 bar.
  const auto& row = kZhl16cCoefficients[0];
  BuhlmannTissues t{};
  t.n2_bar[0] = (kSea + depth_m * kSaltBpm) / row.n2_b + row.n2_a;
  return t;
}

TEST(Zhl16cCoefficients, HalfTimesRiseAndTheLastHeliumHalfTimeIs240) {
  EXPECT_EQ(kZhl16cCoefficients[0].n2_half_time_min, 5.0);
  EXPECT_EQ(kZhl16cCoefficients[15].he_half_time_min, 240.0);
  // Starts at 1 because each row is compared with the one before it; equal neighbours fail too.
  for (std::size_t i = 1; i < kZhl16cCompartmentCount; ++i) {
    EXPECT_GT(kZhl16cCoefficients[i].n2_half_time_min, kZhl16cCoefficients[i - 1].n2_half_time_min);
    EXPECT_GT(kZhl16cCoefficients[i].he_half_time_min, kZhl16cCoefficients[i - 1].he_half_time_min);
  }
}

TEST(Zhl16cInitialState, SaturatesOnAirAtTheModelSurfacePressure) {
  struct Case {
    double surface_bar;
    double n2_bar;
  };
  // Clamping comes before the subtraction: 2.0 becomes 1.1, and (1.1 − 0.0627) × 0.7902 =
  // 0.81967446.
  const Case cases[] = {
      {kSea, 0.75112461},  // (1.01325 − 0.0627) × 0.7902
      {2.0, 0.81967446},   // clamped to 1.1 bar
      {kNaN, 0.75112461},  // not finite: 1.01325 bar
      {0.05, 0.18751446},  // clamped to 0.3 bar
  };
  for (const auto& c : cases) {
    const BuhlmannTissues t = kModel.initial_state(c.surface_bar);
    for (std::size_t i = 0; i < kZhl16cCompartmentCount; ++i) {
      EXPECT_NEAR(t.n2_bar[i], c.n2_bar, 1e-15) << c.surface_bar;
      EXPECT_EQ(t.he_bar[i], 0.0);
    }
  }
  // The generic start state must hold the model's own tissues with an empty oxygen load beside
  // them.
  const auto state = initial_model_state(kModel, kSea);
  EXPECT_EQ(state.tissues, kModel.initial_state(kSea));
  EXPECT_EQ(state.oxygen, core::OxygenLoad{});
}

TEST(Zhl16cStep, FollowsTheHaldaneEquationPerCompartment) {
  BuhlmannTissues t = uniform(0.75, 0.1);
  // The ambient pressure of 99.0 is absurd on purpose, since step must not use it. In compartment
  // 0 the N2 gap shrinks by 2^(−7.5 / 5), about 0.354, so N2 goes from 0.75 to about 2.205 bar.
  kModel.step(t, 7.5, 3.0, 1.2, 99.0);
  for (std::size_t i = 0; i < kZhl16cCompartmentCount; ++i) {
    const auto& row = kZhl16cCoefficients[i];
    EXPECT_DOUBLE_EQ(t.n2_bar[i], 3.0 + (0.75 - 3.0) * std::pow(2.0, -7.5 / row.n2_half_time_min));
    EXPECT_DOUBLE_EQ(t.he_bar[i], 1.2 + (0.1 - 1.2) * std::pow(2.0, -7.5 / row.he_half_time_min));
  }
}

// The decay factors of two half-minute steps multiply to that of one full minute, so a one-minute
// step using any other factor would show up here.
TEST(Zhl16cStep, OneMinuteStepsMatchTheGeneralFormula) {
  BuhlmannTissues one = uniform(0.75, 0.3);
  BuhlmannTissues halves = one;
  kModel.step(one, 1.0, 2.5, 0.9, 3.5);
  kModel.step(halves, 0.5, 2.5, 0.9, 3.5);
  kModel.step(halves, 0.5, 2.5, 0.9, 3.5);
  for (std::size_t i = 0; i < kZhl16cCompartmentCount; ++i) {
    EXPECT_NEAR(one.n2_bar[i], halves.n2_bar[i], 1e-14);
    EXPECT_NEAR(one.he_bar[i], halves.he_bar[i], 1e-14);
  }
}

// With equal ends the rate of change is zero and the Schreiner equation reduces to Haldane's. The
// tolerance allows for the two forms rounding differently.
TEST(Zhl16cIntegrateSegment, WithEqualEndsEqualsTheHaldaneStep) {
  BuhlmannTissues schreiner = uniform(0.9, 0.4);
  BuhlmannTissues haldane = schreiner;
  const SegmentPressures ends{2.1, 0.8, 4.0};
  kModel.integrate_segment(schreiner, 3.3, ends, ends);
  kModel.step(haldane, 3.3, 2.1, 0.8, 4.0);
  for (std::size_t i = 0; i < kZhl16cCompartmentCount; ++i) {
    EXPECT_NEAR(schreiner.n2_bar[i], haldane.n2_bar[i], 1e-14);
    EXPECT_NEAR(schreiner.he_bar[i], haldane.he_bar[i], 1e-14);
  }
}

TEST(Zhl16cIntegrateSegment, IsTheLimitOfFineHaldaneSteps) {
  BuhlmannTissues exact = uniform(3.2, 1.1);
  BuhlmannTissues fine = exact;
  const SegmentPressures start{3.5, 1.6, 5.0};
  const SegmentPressures end{1.2, 0.4, 2.0};
  const double time_min = 2.5;
  kModel.integrate_segment(exact, time_min, start, end);
  constexpr int kSteps = 20000;
  for (int s = 0; s < kSteps; ++s) {
    // Takes the pressure at the middle of each slice, which cancels the first-order error of
    // holding it constant; taking it at the slice's start would converge far more slowly. The
    // step's ambient pressure is unused, hence 0.0.
    const double f = (s + 0.5) / kSteps;
    kModel.step(fine, time_min / kSteps, start.pp_n2_bar + (end.pp_n2_bar - start.pp_n2_bar) * f,
                start.pp_he_bar + (end.pp_he_bar - start.pp_he_bar) * f, 0.0);
  }
  for (std::size_t i = 0; i < kZhl16cCompartmentCount; ++i) {
    EXPECT_NEAR(exact.n2_bar[i], fine.n2_bar[i], 1e-9) << i;
    EXPECT_NEAR(exact.he_bar[i], fine.he_bar[i], 1e-9) << i;
  }
}

TEST(Zhl16cIntegrateSegment, LeavesTheStateUnchangedForADurationThatIsNotPositiveAndFinite) {
  const BuhlmannTissues before = uniform(1.7, 0.6);
  // Infinity is refused too, rather than taken as complete equilibrium with the end pressures.
  for (const double time_min : {0.0, -1.0, kNaN, kInf, -kInf}) {
    BuhlmannTissues t = before;
    kModel.integrate_segment(t, time_min, SegmentPressures{3.0, 1.0, 4.0}, SegmentPressures{1.0, 0.2, 2.0});
    EXPECT_EQ(t, before) << time_min;
  }
}

TEST(Zhl16cSurfaceInterval, OffGassesOnAirAndIgnoresTimesThatAreNotPositive) {
  const BuhlmannTissues loaded = uniform(2.0, 0.8);
  for (const double time_min : {0.0, -5.0, kNaN}) {
    BuhlmannTissues t = loaded;
    kModel.surface_interval(t, time_min, kSea);
    EXPECT_EQ(t, loaded) << time_min;
  }
  BuhlmannTissues t = loaded;
  BuhlmannTissues expected = loaded;
  kModel.surface_interval(t, 60.0, kSea);
  // The inspired N2 is (1.01325 − 0.0627) × 0.7902 = 0.75112461 bar with no helium. Exact equality
  // requires the interval to match a plain step to the last bit.
  kModel.step(expected, 60.0, (kSea - 0.0627) * 0.7902, 0.0, kSea);
  EXPECT_EQ(t, expected);
  // An unclamped surface pressure: the interval uses it as given.
  BuhlmannTissues high = loaded;
  BuhlmannTissues high_expected = loaded;
  // Gives an inspired N2 of about 1.1358 bar; clamping to 1.1 bar as initial_state does would give
  // 0.8197 and fail.
  kModel.surface_interval(high, 30.0, 1.5);
  kModel.step(high_expected, 30.0, (1.5 - 0.0627) * 0.7902, 0.0, 1.5);
  EXPECT_EQ(high, high_expected);
}

TEST(Zhl16cSurfaceInterval, ASurfacePressureThatIsNotFiniteAndPositiveBreaksAnInvariant) {
  for (const double surface_bar : {0.0, -1.0, kNaN, kInf}) {
    BuhlmannTissues t = uniform(1.0, 0.0);
    // The time must be positive here, because an interval without a positive time does nothing.
    EXPECT_THROW(kModel.surface_interval(t, 10.0, surface_bar), core::InvariantViolation) << surface_bar;
  }
}

// With zero total tension, weighting the coefficients by gas share would be 0 / 0, so the N2 pair
// stands in. The ceiling formula then falls below the surface pressure and the floor decides the
// result.
TEST(Zhl16cCeiling, UsesTheNitrogenCoefficientsForAnEmptyCompartment) {
  const BuhlmannTissues empty{};
  EXPECT_EQ(kModel.ceiling_pressure(empty, 0.5, kSea), kSea);
  EXPECT_EQ(kModel.ceiling_pressure(empty, 1.0, 1.5), 1.1);  // floor is the model surface pressure
  EXPECT_FALSE(kModel.ceiling_depth(empty, 1.0, kSea, kSaltBpm).has_value());
  const auto report = kModel.tissue_report(empty, kSea, kSea);
  EXPECT_DOUBLE_EQ(report[0].m_value, 1.1696 + kSea / 0.5578);
}

// Compartment 3 holds 3 parts N2 to 1 part He, so a = 0.8286 and b = 0.76745. The ceiling is about
// 2.434 bar at gf 1 and rises to about 3.272 at gf 0.4. The empty compartments stay at the floor
// and cannot win.
TEST(Zhl16cCeiling, AtGradientFactorOneIsThePlainBuhlmannValue) {
  BuhlmannTissues t{};
  t.n2_bar[3] = 3.0;
  t.he_bar[3] = 1.0;
  const auto& row = kZhl16cCoefficients[3];
  const double a = (row.n2_a * 3.0 + row.he_a * 1.0) / 4.0;
  const double b = (row.n2_b * 3.0 + row.he_b * 1.0) / 4.0;
  EXPECT_DOUBLE_EQ(kModel.ceiling_pressure(t, 1.0, kSea), (4.0 - a) * b);
  const double gf = 0.4;
  EXPECT_DOUBLE_EQ(kModel.ceiling_pressure(t, gf, kSea), (4.0 - a * gf) / (gf / b + 1.0 - gf));
}

TEST(Zhl16cCeiling, UsesTheHeliumCoefficientsExactlyForAHeliumOnlyCompartment) {
  BuhlmannTissues t{};
  t.he_bar[0] = 4.0;
  // About 1.136 bar, above the surface floor, so the floor cannot hide a wrong coefficient.
  EXPECT_EQ(kModel.ceiling_pressure(t, 1.0, kSea), (4.0 - 1.6189) * 0.477);
  EXPECT_EQ(kModel.tissue_report(t, 2.0, kSea)[0].m_value, 1.6189 + 2.0 / 0.477);
}

TEST(Zhl16cCeiling, SanitisesTheGradientFactor) {
  BuhlmannTissues t = uniform(3.5, 0.5);
  // Both sides reach the same sanitised factor, so the results must match exactly.
  EXPECT_EQ(kModel.ceiling_pressure(t, 0.0, kSea), kModel.ceiling_pressure(t, std::numeric_limits<double>::min(), kSea));
  EXPECT_EQ(kModel.ceiling_pressure(t, 3.0, kSea), kModel.ceiling_pressure(t, 2.0, kSea));
  EXPECT_EQ(kModel.ceiling_pressure(t, kNaN, kSea), kModel.ceiling_pressure(t, 1.0, kSea));
  // At the smallest gf the tolerated pressure is the tension itself: no supersaturation allowed.
  EXPECT_NEAR(kModel.ceiling_pressure(t, 0.0, kSea), 4.0, 1e-12);
}

// The NaN sits before the loaded compartment, so a running maximum that kept it would spoil the
// result. Compartment 5 gives (2.0 − 0.5043) × 0.8434, about 1.261 bar, which is above the floor.
TEST(Zhl16cCeiling, ANaNCompartmentCountsAsTheFloor) {
  BuhlmannTissues t{};
  t.n2_bar[2] = kNaN;
  t.n2_bar[5] = 2.0;
  const auto& row = kZhl16cCoefficients[5];
  EXPECT_DOUBLE_EQ(kModel.ceiling_pressure(t, 1.0, kSea), std::fmax((2.0 - row.n2_a) * row.n2_b, kSea));
}

TEST(Zhl16cCeilingDepth, ReportsOnlyCeilingsDeeperThanATenthOfAMetre) {
  struct Case {
    double ceiling_m;
    bool has_ceiling;
  };
  const Case cases[] = {{0.05, false}, {0.1 - 1e-9, false}, {0.11, true}, {9.05, true}, {45.0, true}};
  for (const auto& c : cases) {
    const auto depth = kModel.ceiling_depth(ceiling_at(c.ceiling_m), 1.0, kSea, kSaltBpm);
    ASSERT_EQ(depth.has_value(), c.has_ceiling) << c.ceiling_m;
    if (depth) {
      EXPECT_NEAR(*depth, c.ceiling_m, 1e-9);
    }
  }
  // At exactly 0.1 m, rounding in ceiling_at decides which side of the threshold the depth falls
  // on, so the expected answer is computed rather than fixed.
  const double exact = std::fmax((kModel.ceiling_pressure(ceiling_at(0.1), 1.0, kSea) - kSea) / kSaltBpm, 0.0);
  EXPECT_EQ(kModel.ceiling_depth(ceiling_at(0.1), 1.0, kSea, kSaltBpm).has_value(), exact > 0.1);
  EXPECT_FALSE(kModel.ceiling_depth(ceiling_at(5.0), 1.0, kSea, 0.0).has_value());  // infinite depth
}

TEST(Zhl16cTissueReport, FillsEveryRowByTheFormulas) {
  BuhlmannTissues t{};
  for (std::size_t i = 0; i < kZhl16cCompartmentCount; ++i) {
    // N2 rises from 1.0 to 2.5 bar over constant helium, so each row has its own gas mix. Row 0
    // holds 1.5 bar in total and has M of about 5.087 bar, giving 29.5 % saturation and a gf of
    // about −16.2 %.
    t.n2_bar[i] = 1.0 + 0.1 * static_cast<double>(i);
    t.he_bar[i] = 0.5;
  }
  const double ambient = 2.0;
  const auto report = kModel.tissue_report(t, ambient, kSea);
  ASSERT_EQ(report.size(), kZhl16cCompartmentCount);
  for (std::size_t i = 0; i < report.size(); ++i) {
    const auto& row = kZhl16cCoefficients[i];
    const double total = t.n2_bar[i] + t.he_bar[i];
    const double a = (row.n2_a * t.n2_bar[i] + row.he_a * 0.5) / total;
    const double b = (row.n2_b * t.n2_bar[i] + row.he_b * 0.5) / total;
    const double m = a + ambient / b;
    EXPECT_EQ(report[i].compartment, i);
    EXPECT_EQ(report[i].half_time_min, row.n2_half_time_min);
    EXPECT_EQ(report[i].n2_loading, t.n2_bar[i]);
    EXPECT_EQ(report[i].he_loading, 0.5);
    EXPECT_DOUBLE_EQ(report[i].m_value, m);
    EXPECT_DOUBLE_EQ(report[i].saturation_percent, total / m * 100.0);
    EXPECT_DOUBLE_EQ(report[i].gf_percent, (total - ambient) / (m - ambient) * 100.0);
  }
}

// The N2 tension of about 0.751 bar is below ambient while M is above it, so the gradients are
// negative and the controlling row is the one closest to zero.
TEST(Zhl16cTissueReport, AirSaturatedAtTheSurfaceHasOnlyNegativeGradients) {
  const auto report = kModel.tissue_report(kModel.initial_state(kSea), kSea, kSea);
  std::size_t best = 0;
  int controlling = 0;
  int leading = 0;
  for (std::size_t i = 0; i < report.size(); ++i) {
    EXPECT_LT(report[i].gf_percent, 0.0) << i;
    // Uses >= so that a tie goes to the later row, as it does in the marking code.
    if (report[i].gf_percent >= report[best].gf_percent) best = i;
    controlling += report[i].is_controlling ? 1 : 0;
    leading += report[i].is_leading ? 1 : 0;
  }
  EXPECT_EQ(controlling, 1);
  EXPECT_EQ(leading, 1);
  EXPECT_TRUE(report[best].is_controlling);
}

// All saturations are 0, and ties go to the higher index, so row 15 leads.
TEST(Zhl16cTissueReport, AnEmptyStateLeadsWithTheLastCompartment) {
  const auto report = kModel.tissue_report(BuhlmannTissues{}, kSea, kSea);
  for (const auto& row : report) EXPECT_EQ(row.saturation_percent, 0.0);
  EXPECT_TRUE(report[15].is_leading);
}

TEST(Zhl16cTissueReport, GuardsTheDivisionsNearZero) {
  BuhlmannTissues t = uniform(1.0, 0.0);
  // M − P_amb is at most a (about 0.23 to 1.17) plus P_amb (1/b − 1); a huge negative ambient
  // pressure drives M below 1e-12 and below P_amb + 0.001 at once.
  const auto report = kModel.tissue_report(t, -1000.0, kSea);
  // For row 0, M is about −1791.6 bar, so a plain division would give a small negative saturation
  // instead of 0.
  for (const auto& row : report) {
    EXPECT_EQ(row.saturation_percent, 0.0);
    EXPECT_EQ(row.gf_percent, 0.0);
  }
}

}  // namespace
}  // namespace benthorix::engine::planner::buhlmann
