#pragma once

// The reference trimix dive of the frontier tests: 60 m for 20 min on 18/45 with 50 % from 21 m and
// oxygen from 6 m at GF 30/80, at sea level in salt water.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <vector>

#include "engine/gas/resolved_gas.hpp"
#include "engine/hybrid/hybrid_test_support.hpp"
#include "engine/hybrid/search_clock.hpp"
#include "engine/input/plan_config.hpp"

namespace benthorix::engine::hybrid::testing {

inline gas::ResolvedGas resolved(double fo2, double fhe, input::GasUseType use, double max_ppo2,
                                 std::optional<double> switch_depth_m = std::nullopt) {
  gas::ResolvedGas gas;
  gas.fo2 = fo2;
  gas.fhe = fhe;
  gas.use_type = use;
  gas.max_ppo2 = max_ppo2;
  gas.switch_depth_m = switch_depth_m;
  return gas;
}

inline std::vector<gas::ResolvedGas> trimix_gases() {
  return {resolved(0.18, 0.45, input::GasUseType::BottomGas, 1.4),
          resolved(0.50, 0.0, input::GasUseType::DecoGas, 1.6, 21.0),
          resolved(1.00, 0.0, input::GasUseType::DecoGas, 1.6, 6.0)};
}

inline input::PlanConfig trimix_config() {
  input::PlanConfig config;
  config.gf_low = 0.3;
  config.gf_high = 0.8;
  return config;
}

// Runtime at the end of the bottom of state_after_bottom(60, 20): 3 min down at 20 m/min, 20 min.
inline constexpr double kTrimixBottomEndS = 23.0 * 60.0;

// A clock that never advances.
inline SearchClock frozen_clock() {
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  return [t0] { return t0; };
}

// A clock that stands still for its first `still_reads` reads, then jumps by `jump`.
inline SearchClock jumping_clock(std::size_t still_reads, std::chrono::steady_clock::duration jump) {
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  auto reads = std::make_shared<std::atomic<std::size_t>>(0);
  return [=] { return reads->fetch_add(1) < still_reads ? t0 : t0 + jump; };
}

}  // namespace benthorix::engine::hybrid::testing
