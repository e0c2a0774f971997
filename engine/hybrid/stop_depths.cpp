#include "engine/hybrid/stop_depths.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace benthorix::engine::hybrid {
namespace {

constexpr double kDefaultIncrementM = 3.0;
constexpr double kGridToleranceM = 0.01;
constexpr double kSameStopM = 0.1;

}  // namespace

std::vector<double> stop_depth_list(double start_m, double last_stop_depth_m, double stop_increment_m,
                                    std::span<const double> extra_depths_m) {
  const double start = std::isfinite(start_m) && start_m > 0.0 ? start_m : 0.0;
  const double increment = std::isinf(stop_increment_m) ? kDefaultIncrementM : std::fmax(stop_increment_m, 1.0);
  double grid_top = 0.0;
  if (start > 0.0) {
    grid_top = std::ceil(start / increment) * increment;
    if (!std::isfinite(grid_top)) grid_top = 0.0;
  }
  const double last_stop = std::isfinite(last_stop_depth_m) ? std::fmax(last_stop_depth_m, 0.0) : 0.0;

  std::vector<double> depths;
  for (double f = grid_top; f >= last_stop - kGridToleranceM;) {
    depths.push_back(f);
    const double next = f - increment;
    // A value below one increment is the last of the grid; a step too small to change f ends it too.
    if (f < increment || !(next < f)) break;
    f = next;
  }
  if (std::fabs(start - grid_top) > kSameStopM) depths.push_back(start);
  for (const double extra : extra_depths_m) {
    if (extra > 0.0 && extra < start + kSameStopM) depths.push_back(extra);
  }
  // A last stop deeper than the grid top is no stop of this ascent: a dive that starts at the surface
  // lists the surface alone, and a shallow one never goes down to its last stop.
  depths.push_back(std::fmin(last_stop, grid_top));
  depths.push_back(0.0);
  std::stable_sort(depths.begin(), depths.end(), std::greater<>());

  std::vector<double> kept;
  kept.reserve(depths.size());
  for (const double depth : depths) {
    if (kept.empty() || std::fabs(depth - kept.back()) > kSameStopM) kept.push_back(depth);
  }
  if (kept.empty() || kept.front() < start - kSameStopM) kept.insert(kept.begin(), start);
  for (double& depth : kept) {
    if (!(std::isfinite(depth) && depth > 0.0)) depth = 0.0;
  }
  return kept;
}

std::vector<double> collect_switch_depths(std::span<const gas::ResolvedGas> gases) {
  std::vector<double> depths;
  for (const gas::ResolvedGas& gas : gases) {
    if (gas.switch_depth_m && *gas.switch_depth_m > 0.0) depths.push_back(*gas.switch_depth_m);
  }
  return depths;
}

}  // namespace benthorix::engine::hybrid
