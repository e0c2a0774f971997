/*
 * Times the gas properties of one mix in salt water over a sweep of depths.
 */
#include <benchmark/benchmark.h>

#include "engine/core/gas_properties.hpp"
#include "engine/core/water.hpp"

namespace core = benthorix::engine::core;

static void BM_GasPropertiesAtDepth(benchmark::State& state) {
  const double bpm = core::bar_per_metre(core::WaterType::Salt);
  double depth = 0.0;
  for (auto _ : state) {
    // The depth runs 0.5, 1.0 and so on to 100.5, then returns to 0.0, since the test looks at the
    // previous depth.
    depth = depth > 100.0 ? 0.0 : depth + 0.5;
    const auto ambient = core::ambient_pressure_at_depth(depth, 1.01325, bpm);
    benchmark::DoNotOptimize(core::gas_properties_at_depth(1.0, 1.0, ambient, 0.18, 0.45, depth, 1.01325, bpm));
  }
}
BENCHMARK(BM_GasPropertiesAtDepth);
