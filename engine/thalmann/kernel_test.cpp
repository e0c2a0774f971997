/*
 * Checks the tension kernel from one gas in one compartment up to whole segments. Worked numbers
 * pin advance_tension first; step, integrate_segment and their span, state and given-decay forms
 * are then compared with it, with a hand-written loop or with each other. Where two forms must do
 * the same arithmetic the comparison is exact, so even a reordered multiplication or addition in
 * the kernel can fail a test. Decimal reference values get a tolerance instead.
 */
#include "engine/thalmann/kernel.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <limits>
#include <vector>

#include "engine/core/invariant.hpp"

namespace benthorix::engine::thalmann {
namespace {

using core::InvariantViolation;

// The reference values are written to six decimals, so this covers their rounding.
constexpr double kTol = 1e-6;
// Uptake and washout share one rate here, ln 2 / 10 ≈ 0.0693 per minute, so this gas cannot show
// which of the two a branch used.
const GasRates kTen = kXValHe9050Rates[0].n2;       // 10 min, SDR 1
const GasRates kSlowWash = kXValHe9050Rates[2].n2;  // 20 min, SDR 0.67

ThalmannTissues uniform(std::size_t count, double n2, double he) {
  return {std::vector<double>(count, n2), std::vector<double>(count, he)};
}

// No time passing leaves the tensions as they were, up to the rounding of (P − Pi) + Pi.
void expect_unchanged(const ThalmannTissues& actual, const ThalmannTissues& expected) {
  // The size checks are ASSERTs because the loop indexes both lists; a mismatch leaves this helper
  // before any element is read.
  ASSERT_EQ(actual.n2.size(), expected.n2.size());
  ASSERT_EQ(actual.he.size(), expected.he.size());
  for (std::size_t i = 0; i < actual.n2.size(); ++i) {
    EXPECT_NEAR(actual.n2[i], expected.n2[i], 1e-15);
    EXPECT_NEAR(actual.he[i], expected.he[i], 1e-15);
  }
}

TEST(ThalmannKernel, LinearWashoutAndSwitchOverInsideTheStep) {
  // Above the crossover with the inspired pressure below it: linear, then exponential from X.
  EXPECT_NEAR(advance_tension(3.0, 0.5, 2.0, 5.0, kTen), 2.480140, kTol);
  // The line falls 0.0693 × 1.5 ≈ 0.10397 bar per minute and meets 2.0 after 9.618 min. The
  // remaining 0.382 min decay exponentially: 0.5 + 1.5 × e^(−0.0693 × 0.382) ≈ 1.960801, slightly
  // above what the straight line would give.
  EXPECT_NEAR(advance_tension(3.0, 0.5, 2.0, 10.0, kTen), 1.960801, kTol);
  // The linear leg alone would have reached 1.960279 after 10 min; the crossing is at 9.617967.
  const double slope = -kTen.k_off * (2.0 - 0.5);
  EXPECT_NEAR(10.0 * slope + 3.0, 1.960279, kTol);
  EXPECT_NEAR((2.0 - 3.0) / slope, 9.617967, kTol);
}

TEST(ThalmannKernel, ExponentialBranchUsesWashoutRateOnlyWhenOffGassing) {
  // Off-gassing below the crossover: 0.5 + 1.5 × e^(−0.232) ≈ 1.689. The uptake rate would give
  // about 1.561.
  EXPECT_NEAR(advance_tension(2.0, 0.5, 2.5, 10.0, kSlowWash), 1.689176, kTol);
  // On-gassing over the same 10 min is half a half-time at the plain rate: 2.0 − 1.5 × 0.7071 ≈
  // 0.939.
  EXPECT_NEAR(advance_tension(0.5, 2.0, 2.5, 10.0, kSlowWash), 0.939340, kTol);
}

TEST(ThalmannKernel, BranchBoundaries) {
  struct Case {
    const char* what;
    double p, pi, x, t;
    double expected;
  };
  const GasRates r = kSlowWash;
  // The expected values repeat the kernel's order of operations, since they are compared with
  // EXPECT_EQ. Both tests against the crossover are strict: a tension of exactly 2.0, or an
  // inspired pressure of exactly 2.0, stays on the exponential branch.
  const Case cases[] = {
      {"no time passes", 3.0, 0.5, 2.0, 0.0, 3.0},
      {"tension at the crossover is exponential", 2.0, 0.5, 2.0, 10.0, std::exp(-r.k_off * 10.0) * 1.5 + 0.5},
      {"inspired at the crossover is exponential", 4.0, 2.0, 2.0, 10.0, std::exp(-r.k_off * 10.0) * 2.0 + 2.0},
      {"inspired above the crossover is exponential", 9.0, 3.0, 2.0, 10.0, std::exp(-r.k_off * 10.0) * 6.0 + 3.0},
      {"on-gassing is exponential at k", 0.5, 3.0, 2.0, 10.0, std::exp(-r.k * 10.0) * -2.5 + 3.0},
      {"linear leg", 3.0, 0.5, 2.0, 1.0, 1.0 * (-r.k_off * 1.5) + 3.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(advance_tension(c.p, c.pi, c.x, c.t, r), c.expected) << c.what;
  }
}

TEST(ThalmannKernel, StepAdvancesEachGasOnItsOwn) {
  // N2 above the crossover washes out linearly while He, inspired above it, goes exponentially.
  ThalmannTissues tissues = uniform(5, 3.0, 1.0);
  // The arguments after the time are inspired N2 0.5, inspired He 2.5 and crossover 2.0. One call
  // thus takes a different branch for each gas.
  step(kXValHe9050Rates, tissues, 5.0, 0.5, 2.5, 2.0);
  EXPECT_NEAR(tissues.n2[0], 2.480140, kTol);
  EXPECT_EQ(tissues.he[0], std::exp(-kTen.k * 5.0) * (1.0 - 2.5) + 2.5);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(tissues.n2[i], advance_tension(3.0, 0.5, 2.0, 5.0, kXValHe9050Rates[i].n2));
    EXPECT_EQ(tissues.he[i], advance_tension(1.0, 2.5, 2.0, 5.0, kXValHe9050Rates[i].he));
  }
  // Nine entries match kVVal79Rates. N2 at 1.7 lies on the linear branch and He at 0.4 on the
  // exponential one, so a zero-length step is checked on both.
  ThalmannTissues unchanged = uniform(9, 1.7, 0.4);
  step(kVVal79Rates, unchanged, 0.0, 0.3, 0.2, 1.0);
  expect_unchanged(unchanged, uniform(9, 1.7, 0.4));
}

TEST(ThalmannKernel, NonFiniteTimeOnTheLinearLegIsAnInvariant) {
  // The message is that of a range check with a NaN bound, which only the linear branch reaches.
  EXPECT_THAT([] { advance_tension(3.0, 0.5, 2.0, std::nan(""), kTen); },
              testing::ThrowsMessage<InvariantViolation>(testing::StrEq("min > max, or either was NaN")));
  // Elsewhere a non-finite input simply yields a non-finite tension.
  EXPECT_TRUE(std::isnan(advance_tension(1.0, 2.0, 2.5, std::nan(""), kTen)));
  // A NaN tension fails the "above the crossover" comparison, so it goes down the exponential
  // branch and comes out as NaN instead of throwing.
  EXPECT_TRUE(std::isnan(advance_tension(std::nan(""), 0.5, 2.0, 1.0, kTen)));
}

TEST(ThalmannKernel, TensionListsOfAnotherLengthAreRefused) {
  // Too short, too long, and N2 right with He short: the last shows that the two lists are checked
  // separately.
  for (const auto& tissues : {uniform(3, 1, 0), uniform(9, 1, 0), ThalmannTissues{{1, 1, 1, 1, 1}, {0, 0, 0}}}) {
    ThalmannTissues copy = tissues;
    EXPECT_THAT([&] { step(kXValHe9050Rates, copy, 1.0, 0.7, 0.0, 1.0); },
                testing::ThrowsMessage<InvariantViolation>(testing::HasSubstr(kTensionCountReason)));
    // Lengths are checked before anything is written, so a refused step leaves the tissues as they
    // were.
    EXPECT_EQ(copy, tissues);
  }
}

TEST(ThalmannKernel, SubStepCount) {
  struct Case {
    double duration_min;
    std::size_t expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // 0.25 min gives 2.5, which rounds away from zero to 3; rounding half to even would give 2.
  // Short, negative and NaN durations end at the floor of 2, while 1e300 and infinity end at the
  // cap of 30.
  const Case cases[] = {
      {0.04, 2}, {0.05, 2}, {0.25, 3}, {1.0, 10}, {2.96, 30}, {4.0, 30}, {10.0, 30},
      {0.0, 2},  {-3.0, 2}, {std::nan(""), 2}, {inf, 30}, {-inf, 2}, {1e300, 30},
  };
  for (const auto& c : cases) EXPECT_EQ(sub_step_count(c.duration_min), c.expected) << c.duration_min;
  EXPECT_EQ(sub_step_fraction(0, 2), 0.25);
  EXPECT_EQ(sub_step_fraction(1, 2), 0.75);
}

// The same segment stepped by hand at the mid-point fractions.
ThalmannTissues by_hand(ThalmannTissues tissues, double n2_0, double he_0, double n2_1, double he_1, double x0,
                        double x1, double duration, std::size_t n) {
  // Each pass starts from the tensions the last one left, so the order of j matters. The fraction
  // and the interpolation keep the kernel's form so that the results can be compared exactly.
  for (std::size_t j = 0; j < n; ++j) {
    const double f = (static_cast<double>(j) / n + static_cast<double>(j + 1) / n) * 0.5;
    step(kXValHe9050Rates, tissues, duration / n, (n2_1 - n2_0) * f + n2_0, (he_1 - he_0) * f + he_0,
         (x1 - x0) * f + x0);
  }
  return tissues;
}

TEST(ThalmannKernel, IntegrateSegmentRunsMidPointSubSteps) {
  struct Case {
    double duration_min;
    std::size_t sub_steps;
  };
  // The counts are spelled out instead of taken from sub_step_count, so an error there cannot
  // cancel out.
  const Case cases[] = {{0.04, 2}, {0.25, 3}, {2.96, 30}, {10.0, 30}};
  const ThalmannTissues start{{2.4, 2.1, 1.8, 1.2, 0.9}, {0.6, 0.5, 0.4, 0.2, 0.1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duration_min);
    ThalmannTissues tissues = start;
    integrate_segment(kXValHe9050Rates, tissues, 1.6, 0.8, 0.6, 0.2, 3.0, 1.5, c.duration_min);
    EXPECT_EQ(tissues, by_hand(start, 1.6, 0.8, 0.6, 0.2, 3.0, 1.5, c.duration_min, c.sub_steps));
  }
  // A zero duration still runs two sub-steps, each of zero length, so only rounding may move the
  // tensions.
  ThalmannTissues still = start;
  integrate_segment(kXValHe9050Rates, still, 1.6, 0.8, 0.6, 0.2, 3.0, 1.5, 0.0);
  expect_unchanged(still, start);
}

TEST(ThalmannKernel, StateSegmentsRunTheStatesOwnSet) {
  // A three-compartment set: if the state's variant were ignored in favour of a five-compartment
  // set, the length check would throw.
  ThalmannState state{input::ThalmannVariant::XValHe8040, {{2.4, 1.8, 0.9}, {0.6, 0.4, 0.1}}};
  ThalmannTissues expected = state.tissues;
  integrate_segment(state, 1.6, 0.8, 0.6, 0.2, 3.0, 1.5, 1.7);
  integrate_segment(kXValHe8040Rates, expected, 1.6, 0.8, 0.6, 0.2, 3.0, 1.5, 1.7);
  EXPECT_EQ(state.tissues, expected);
}

TEST(ThalmannKernel, SpanFormsRunOnTensionsHeldElsewhere) {
  // A fixed block larger than the set: only its first five entries are the set's tensions.
  const ThalmannTissues start{{2.4, 2.1, 1.8, 1.2, 0.9}, {0.6, 0.5, 0.4, 0.2, 0.1}};
  // The value 9 marks entries outside the spans; those at index 5 and above must keep it.
  std::array<double, 9> n2{9, 9, 9, 9, 9, 9, 9, 9, 9};
  std::array<double, 9> he = n2;
  std::copy(start.n2.begin(), start.n2.end(), n2.begin());
  std::copy(start.he.begin(), start.he.end(), he.begin());
  const std::span<double> n2_span = std::span<double>(n2).first(5);
  const std::span<double> he_span = std::span<double>(he).first(5);

  ThalmannTissues expected = start;
  step(kXValHe9050Rates, expected, 5.0, 0.5, 2.5, 2.0);
  integrate_segment(kXValHe9050Rates, expected, 1.6, 0.8, 0.6, 0.2, 3.0, 1.5, 1.7);
  step(kXValHe9050Rates, n2_span, he_span, 5.0, 0.5, 2.5, 2.0);
  integrate_segment(kXValHe9050Rates, n2_span, he_span, 1.6, 0.8, 0.6, 0.2, 3.0, 1.5, 1.7);
  EXPECT_THAT(n2_span, testing::ElementsAreArray(expected.n2));
  EXPECT_THAT(he_span, testing::ElementsAreArray(expected.he));
  EXPECT_EQ(n2[5], 9.0);
  EXPECT_EQ(he[8], 9.0);

  const auto throws_count = testing::ThrowsMessage<InvariantViolation>(testing::HasSubstr(kTensionCountReason));
  EXPECT_THAT([&] { step(kXValHe9050Rates, std::span<double>(n2), he_span, 1.0, 0.7, 0.0, 1.0); }, throws_count);
  // N2 has the right length here and He does not. The check on N2 below then shows that neither
  // gas is advanced before both lengths are known to match.
  EXPECT_THAT([&] { integrate_segment(kXValHe9050Rates, n2_span, std::span<double>(he), 1, 1, 1, 1, 1, 1, 1); },
              throws_count);
  EXPECT_THAT(n2_span, testing::ElementsAreArray(expected.n2));
}

TEST(ThalmannKernel, GivenDecaysGiveTheSameTensionsBitForBit) {
  // Every branch: exponential on- and off-gassing, the linear leg, and the switch-over inside a step.
  const ThalmannTissues start{{3.0, 2.1, 0.5, 1.2, 4.0}, {1.0, 0.5, 2.9, 0.2, 0.1}};
  // Compartment 1 starts at 2.1 bar N2 and loses about 0.104 bar per minute, reaching the
  // crossover after 0.96 min. The 1.0 and 7.3 min steps therefore contain a switch-over, and the
  // shorter ones do not.
  for (const double t : {0.0, 0.05, 0.5, 1.0, 7.3}) {
    SCOPED_TRACE(t);
    std::array<CompartmentDecay, 5> decays;
    step_decays(kXValHe9050Rates, t, decays);
    ThalmannTissues plain = start;
    ThalmannTissues given = start;
    step(kXValHe9050Rates, plain, t, 0.5, 2.5, 2.0);
    step(kXValHe9050Rates, decays, std::span<double>(given.n2), std::span<double>(given.he), t, 0.5, 2.5, 2.0);
    EXPECT_EQ(given, plain);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(advance_tension(3.0, 0.5, 2.0, t, kXValHe9050Rates[i].n2, decays[i].n2),
                advance_tension(3.0, 0.5, 2.0, t, kXValHe9050Rates[i].n2));
    }
  }
  const double duration = 1.7;
  std::array<CompartmentDecay, 5> sub_step;
  // The decays belong to one sub-step, not to the segment: 1.7 min makes 17 sub-steps of 0.1 min.
  // Passing decays for the full 1.7 min would apply the whole decay 17 times.
  step_decays(kXValHe9050Rates, duration / static_cast<double>(sub_step_count(duration)), sub_step);
  ThalmannTissues plain = start;
  ThalmannTissues given = start;
  integrate_segment(kXValHe9050Rates, plain, 1.6, 0.8, 0.6, 0.2, 3.0, 1.5, duration);
  integrate_segment(kXValHe9050Rates, sub_step, std::span<double>(given.n2), std::span<double>(given.he), 1.6, 0.8,
                    0.6, 0.2, 3.0, 1.5, duration);
  EXPECT_EQ(given, plain);

  // Three decays against five rates must be refused both when they are filled and when they are
  // used.
  std::array<CompartmentDecay, 3> too_few;
  EXPECT_THROW(step_decays(kXValHe9050Rates, 1.0, too_few), InvariantViolation);
  EXPECT_THROW(step(kXValHe9050Rates, too_few, std::span<double>(given.n2), std::span<double>(given.he), 1.0, 0.5,
                    2.5, 2.0),
               InvariantViolation);
}

}  // namespace
}  // namespace benthorix::engine::thalmann
