/*
 * Searches for the gradient factor pair with the lowest score, given a function that scores a
 * pair. Each round tries six moves around the best pair and halves the step when none helps, until
 * the step or the evaluation budget runs out. The start is scored as given; only the moves are
 * clamped.
 */
#include "engine/plan/gf_search.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace benthorix::engine::plan {
namespace {

// Halving runs 0.02, 0.01, 0.005, 0.0025, 0.00125 and then stops.
constexpr double kFirstStep = 0.02;
constexpr double kSmallestStep = 0.001;
constexpr double kGain = 1e-9;
constexpr double kSamePair = 1e-12;

bool is_centre(GfPair candidate, GfPair centre) {
  return std::fabs(candidate.gf_low - centre.gf_low) < kSamePair &&
         std::fabs(candidate.gf_high - centre.gf_high) < kSamePair;
}

}  // namespace

double clamp_search_gf(double gf) {
  if (!std::isfinite(gf)) return 1.0;
  return std::clamp(gf, kSearchGfMin, kSearchGfMax);
}

GfSearchResult search_gradient_factors(GfPair start, const GfEvaluator& evaluate) {
  GfSearchResult result{.best = start, .best_score = evaluate(start.gf_low, start.gf_high), .evaluations = 1};
  double step = kFirstStep;
  while (step >= kSmallestStep && result.evaluations < kSearchEvaluationLimit) {
    const GfPair from = result.best;
    const std::array<GfPair, 6> moves{{{from.gf_low + step, from.gf_high},
                                       {from.gf_low - step, from.gf_high},
                                       {from.gf_low, from.gf_high + step},
                                       {from.gf_low, from.gf_high - step},
                                       {from.gf_low + step, from.gf_high + step},
                                       {from.gf_low - step, from.gf_high - step}}};
    bool improved = false;
    for (const GfPair& move : moves) {
      const GfPair candidate{clamp_search_gf(move.gf_low), clamp_search_gf(move.gf_high)};
      // At a bound, clamping can turn a move back into the best pair; skipping it saves an
      // evaluation.
      if (is_centre(candidate, result.best)) continue;
      const double score = evaluate(candidate.gf_low, candidate.gf_high);
      ++result.evaluations;
      // The margin keeps rounding noise from counting as progress and holding the step up.
      if (score < result.best_score - kGain) {
        result.best = candidate;
        result.best_score = score;
        improved = true;
      }
      if (result.evaluations >= kSearchEvaluationLimit) return result;
    }
    if (!improved) step /= 2.0;
  }
  return result;
}

}  // namespace benthorix::engine::plan
