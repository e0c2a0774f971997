/*
 * Runs the compass search on small analytic scores whose best point is known in advance, and
 * records each scored pair so that the order of evaluations is checked along with the result. The
 * bowl serves convergence and the evaluation cap; a flat and a one-sided score isolate the halving
 * of the step and the taking of a move within a sweep.
 */
#include "engine/plan/gf_search.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace benthorix::engine::plan {
namespace {

// Records every pair it scores on the bowl (lo − 0.4)² + (hi − 0.7)².
struct Bowl {
  std::vector<GfPair> calls;
  GfEvaluator evaluator() {
    return [this](double lo, double hi) {
      calls.push_back({lo, hi});
      return (lo - 0.4) * (lo - 0.4) + (hi - 0.7) * (hi - 0.7);
    };
  }
};

void expect_within_bounds(const std::vector<GfPair>& calls) {
  for (const GfPair& pair : calls) {
    EXPECT_GE(pair.gf_low, kSearchGfMin);
    EXPECT_LE(pair.gf_low, kSearchGfMax);
    EXPECT_GE(pair.gf_high, kSearchGfMin);
    EXPECT_LE(pair.gf_high, kSearchGfMax);
  }
}

TEST(SearchGradientFactors, FindsTheBottomOfABowlWithinTheLastStep) {
  Bowl bowl;
  const GfSearchResult result = search_gradient_factors({0.3, 0.9}, bowl.evaluator());
  // The step halves from 0.02 to 0.00125, and the next, 0.000625, is under the 0.001 floor, so
  // 0.00125 is the finest move the search makes.
  EXPECT_NEAR(result.best.gf_low, 0.4, 0.00125);
  EXPECT_NEAR(result.best.gf_high, 0.7, 0.00125);
  EXPECT_LT(result.evaluations, kSearchEvaluationLimit);
  EXPECT_EQ(result.evaluations, bowl.calls.size());
  EXPECT_EQ(bowl.calls.front(), (GfPair{0.3, 0.9}));
  expect_within_bounds(bowl.calls);
}

TEST(SearchGradientFactors, StopsAtTheEvaluationLimitWithTheStartCounted) {
  Bowl bowl;
  const GfSearchResult result = search_gradient_factors({0.01, 1.0}, bowl.evaluator());
  EXPECT_EQ(result.evaluations, kSearchEvaluationLimit);
  EXPECT_EQ(bowl.calls.size(), kSearchEvaluationLimit);
  expect_within_bounds(bowl.calls);
  // From the corner, the moves that clamp back onto the centre are never scored.
  EXPECT_EQ(bowl.calls[1], (GfPair{0.03, 1.0}));
  // The centre has already moved to (0.03, 1.0), so GF low down and GF high up, both clamped to
  // the old corner, are new pairs and are scored.
  EXPECT_EQ(bowl.calls[2], (GfPair{0.01, 1.0}));
  EXPECT_EQ(bowl.calls[3], (GfPair{0.01, 1.0}));
  EXPECT_EQ(bowl.calls[4], (GfPair{0.01, 0.98}));
  // Both up gives (0.03, 1.02), clamped to (0.03, 1.0), which is the current centre and is
  // skipped; this entry is therefore both down.
  EXPECT_EQ(bowl.calls[5], (GfPair{0.01, 0.98}));
  const double score = (result.best.gf_low - 0.4) * (result.best.gf_low - 0.4) +
                       (result.best.gf_high - 0.7) * (result.best.gf_high - 0.7);
  EXPECT_EQ(result.best_score, score);
}

TEST(SearchGradientFactors, AFlatScoreHalvesTheStepUntilItIsBelowATenthOfAPercent) {
  std::vector<GfPair> calls;
  const GfSearchResult result = search_gradient_factors({0.5, 0.5}, [&](double lo, double hi) {
    calls.push_back({lo, hi});
    return 1.0;
  });
  // Steps 0.02, 0.01, 0.005, 0.0025 and 0.00125, six moves each, and the start.
  EXPECT_EQ(result.evaluations, 31u);
  EXPECT_EQ(result.best, (GfPair{0.5, 0.5}));
  EXPECT_EQ(calls[1], (GfPair{0.52, 0.5}));
  EXPECT_EQ(calls[30], (GfPair{0.5 - 0.00125, 0.5 - 0.00125}));
}

TEST(SearchGradientFactors, AMoveIsTakenAtOnceAndTheSweepKeepsItsCandidates) {
  std::vector<GfPair> calls;
  // Only lowering GF high pays, and only by more than 1e-9.
  const GfSearchResult result = search_gradient_factors({0.5, 0.5}, [&](double lo, double hi) {
    calls.push_back({lo, hi});
    if (hi < 0.5 - 1e-12 && std::fabs(lo - 0.5) < 1e-12) return hi;
    return 1.0;
  });
  ASSERT_GE(calls.size(), 7u);
  EXPECT_EQ(calls[4], (GfPair{0.5, 0.48}));
  // The sweep's last two candidates were formed around the old centre.
  EXPECT_EQ(calls[5], (GfPair{0.52, 0.52}));
  EXPECT_EQ(calls[6], (GfPair{0.48, 0.48}));
  EXPECT_EQ(result.best.gf_low, 0.5);
  // From 0.5, 24 drops of 0.02 reach 0.02 and the 25th is clamped to 0.01, after at most 1 + 25 ×
  // 6 = 151 evaluations, inside the limit.
  EXPECT_EQ(result.best.gf_high, kSearchGfMin);
}

TEST(ClampSearchGf, LimitsToTheSearchRange) {
  EXPECT_EQ(clamp_search_gf(0.0), 0.01);
  EXPECT_EQ(clamp_search_gf(1.4), 1.0);
  EXPECT_EQ(clamp_search_gf(0.55), 0.55);
  EXPECT_EQ(clamp_search_gf(std::numeric_limits<double>::quiet_NaN()), 1.0);
  // Being finite counts before the range does, so minus infinity gives 1 and not the lower bound.
  EXPECT_EQ(clamp_search_gf(-std::numeric_limits<double>::infinity()), 1.0);
}

}  // namespace
}  // namespace benthorix::engine::plan
