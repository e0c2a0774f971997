// run_frontier_search alone, in task arenas of 1, 2, 4 and 8 threads, from the bottom of the
// reference trimix dive: 60 m for 20 min on 18/45 after a 20 m/min descent, 50 % from 21 m and
// oxygen from 6 m, GF 30/80, at sea level in salt water. Default frontier settings but a 10 s budget.
#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/core/water.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/hybrid/frontier_search.hpp"
#include "engine/hybrid/hybrid_state.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"
#include "engine/thalmann/kernel.hpp"

namespace {

namespace core = benthorix::engine::core;
namespace gas = benthorix::engine::gas;
namespace hybrid = benthorix::engine::hybrid;
namespace input = benthorix::engine::input;
namespace planner = benthorix::engine::planner;
namespace thalmann = benthorix::engine::thalmann;

constexpr double kSurfaceBar = 1.01325;
const double kBarPerMetre = core::bar_per_metre(core::WaterType::Salt);

// Nitrogen, helium and ambient pressure for 18/45: nitrogen is the rest, 1 - 0.18 - 0.45 = 0.37.
// The fractions apply to the ambient pressure less the water vapour, and the floor of zero keeps
// an ambient pressure below the vapour's from giving negative values. The mix is written out again
// in frontier_search, so the two must change together.
planner::SegmentPressures on_trimix_at(double depth_m) {
  const double ambient = kSurfaceBar + depth_m * kBarPerMetre;
  const double alveolar = std::fmax(ambient - core::kAlveolarWaterVapourBar, 0.0);
  return {0.37 * alveolar, 0.45 * alveolar, ambient};
}

// Both models taken down at 20 m/min and held 20 min at 60 m, each by its own steps.
hybrid::HybridState bottom_state() {
  hybrid::HybridState state = hybrid::fresh_hybrid_state(input::ThalmannVariant::VVal79, kSurfaceBar);
  const planner::buhlmann::Zhl16c buhlmann;
  const auto top = on_trimix_at(0.0);
  const auto bottom = on_trimix_at(60.0);
  // The descent lasts 60 m / 20 m/min = 3 min. Both models integrate between the pressures at its
  // two ends, then take one 20 min step at the constant bottom pressures.
  buhlmann.integrate_segment(state.buhlmann, 3.0, top, bottom);
  thalmann::integrate_segment(state.thalmann, top.pp_n2_bar, top.pp_he_bar, bottom.pp_n2_bar, bottom.pp_he_bar,
                              top.ambient_bar, bottom.ambient_bar, 3.0);
  buhlmann.step(state.buhlmann, 20.0, bottom.pp_n2_bar, bottom.pp_he_bar, bottom.ambient_bar);
  thalmann::step(thalmann::rates_for(state.thalmann.variant), state.thalmann.tissues, 20.0, bottom.pp_n2_bar,
                 bottom.pp_he_bar, bottom.ambient_bar);
  return state;
}

gas::ResolvedGas mix(double fo2, double fhe, input::GasUseType use, double max_ppo2, std::optional<double> switch_m) {
  gas::ResolvedGas g;
  g.fo2 = fo2;
  g.fhe = fhe;
  g.use_type = use;
  g.max_ppo2 = max_ppo2;
  g.switch_depth_m = switch_m;
  return g;
}

void frontier_search(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  // Built once, outside the timing; each pass searches from this same state.
  const hybrid::HybridState start = bottom_state();
  const std::vector<gas::ResolvedGas> gases{mix(0.18, 0.45, input::GasUseType::BottomGas, 1.4, std::nullopt),
                                            mix(0.50, 0.0, input::GasUseType::DecoGas, 1.6, 21.0),
                                            mix(1.00, 0.0, input::GasUseType::DecoGas, 1.6, 6.0)};
  input::PlanConfig config;
  config.gf_low = 0.3;
  config.gf_high = 0.8;
  input::HybridPlanConfig settings;
  // The frontier settings are optional, so they must be created, with their defaults, before the
  // budget can be set through them.
  settings.frontier_config = input::FrontierConfig{};
  settings.frontier_config->max_runtime_ms = 10000;

  // The calling thread takes one of the arena's slots while it is inside execute, so an arena of 1
  // runs the search on that thread alone.
  tbb::task_arena arena(threads);
  double labels = 0.0;
  double seconds = 0.0;
  double longest_ms = 0.0;
  for (auto _ : state) {
    hybrid::FrontierResult result;
    // This clock covers only the search inside the arena and feeds labels_per_s; the benchmark
    // keeps its own time for the pass.
    const auto began = std::chrono::steady_clock::now();
    arena.execute([&] {
      // The time already spent is given in seconds: 3 min of descent and 20 min at the bottom make
      // 23 * 60 = 1380.
      result = hybrid::run_frontier_search(start, 23.0 * 60.0, 60.0, gases, 0, config, settings, kSurfaceBar,
                                           kBarPerMetre);
    });
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (result.stats.timeout_hit) {
      state.SkipWithError("a lambda run hit the time budget: the figure would measure the budget");
      return;
    }
    labels += static_cast<double>(result.stats.labels_created);
    // On an empty list max_element returns the end, which must not be read; such a pass adds 0.
    const auto longest = std::max_element(result.run_elapsed_ms.begin(), result.run_elapsed_ms.end());
    longest_ms += longest == result.run_elapsed_ms.end() ? 0.0 : static_cast<double>(*longest);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["labels_per_s"] = seconds > 0.0 ? labels / seconds : 0.0;
  // The mean over the passes of each pass's longest run, not the longest of them all.
  state.counters["longest_lambda_run_ms"] = iterations > 0.0 ? longest_ms / iterations : 0.0;
  state.counters["threads"] = threads;
}

}  // namespace

// Real time, because the search may run on the arena's other threads, whose work the calling
// thread's CPU time would miss.
BENCHMARK(frontier_search)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);
