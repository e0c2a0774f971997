#pragma once

#include <cstddef>
#include <functional>

namespace benthorix::engine::plan {

// The search's bounds: each factor stays in [0.01, 1]; at most 160 trial plans, the start included.
inline constexpr double kSearchGfMin = 0.01;
inline constexpr double kSearchGfMax = 1.0;
inline constexpr std::size_t kSearchEvaluationLimit = 160;

// A gradient-factor pair, fractions.
struct GfPair {
  double gf_low = 0.0;
  double gf_high = 0.0;
  bool operator==(const GfPair&) const = default;
};

// The score of a trial pair; lower is better.
using GfEvaluator = std::function<double(double gf_low, double gf_high)>;

struct GfSearchResult {
  GfPair best{};
  double best_score = 0.0;
  std::size_t evaluations = 0;  // the start included
  bool operator==(const GfSearchResult&) const = default;
};

// A factor limited to [0.01, 1]; 1 when not finite.
double clamp_search_gf(double gf);

// Compass search from `start`: steps of 0.02 halved after each sweep without a gain, six moves a
// sweep (each factor up and down, both up, both down), a move taken when it gains more than 1e-9.
// Ends below a step of 0.001 or at 160 evaluations. Evaluations run one after another, in order.
GfSearchResult search_gradient_factors(GfPair start, const GfEvaluator& evaluate);

}  // namespace benthorix::engine::plan
