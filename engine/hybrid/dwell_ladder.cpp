/*
 * Builds the list of dwell times by growing each one by half and rounding up to a whole number of
 * steps, so long dwells need few entries.
 */
#include "engine/hybrid/dwell_ladder.hpp"

#include <cmath>

#include "engine/core/invariant_reasons.hpp"

namespace benthorix::engine::hybrid {
namespace {

constexpr double kLadderToleranceS = 0.01;
constexpr double kLadderGrowth = 1.5;

core::DwellSeconds candidate(double seconds) {
  return core::DwellSeconds::invariant(seconds, core::reason::kDwellCandidates);
}

}  // namespace

std::vector<core::DwellSeconds> dwell_ladder(std::uint32_t dwell_step_s, std::uint32_t max_dwell_s) {
  std::vector<core::DwellSeconds> ladder{candidate(0.0)};
  // A zero step would otherwise divide by zero below and never advance the loop.
  if (dwell_step_s == 0 || max_dwell_s == 0) return ladder;
  const double step = dwell_step_s;
  const double limit = static_cast<double>(max_dwell_s) + kLadderToleranceS;
  for (double o = step; o <= limit;) {
    ladder.push_back(candidate(o));
    // With a step of 30, a dwell of 90 gives 135 / 30 = 4.5, rounded up to 5 steps, so 150.
    const double grown = std::ceil(kLadderGrowth * o / step) * step;
    o = grown > o + kLadderToleranceS ? grown : o + step;
  }
  return ladder;
}

}  // namespace benthorix::engine::hybrid
