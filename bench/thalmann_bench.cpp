/*
 * Times the Thalmann model's step, segment and ceiling calculations on fixed pressures. The plain
 * step and the segment carry their tissues over between passes, while the washout step restores
 * loaded tissues each time and the ceiling reads tissues that do not change.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/thalmann/model.hpp"

namespace thalmann = benthorix::engine::thalmann;
namespace planner = benthorix::engine::planner;
using benthorix::engine::input::ThalmannVariant;

static void BM_ThalmannStepOneMinute(benchmark::State& state) {
  const thalmann::ThalmannModel model(static_cast<ThalmannVariant>(state.range(0)));
  thalmann::ThalmannTissues tissues = model.initial_state(1.01325);
  for (auto _ : state) {
    model.step(tissues, 1.0, 3.2, 1.1, 5.0);
    benchmark::DoNotOptimize(tissues);
  }
}
// These are the numeric values of ThalmannVariant, cast back in the benchmark, so reordering that
// enum changes which variants are timed.
BENCHMARK(BM_ThalmannStepOneMinute)->Arg(0)->Arg(1)->Arg(6);

static void BM_ThalmannStepLinearWashout(benchmark::State& state) {
  const thalmann::ThalmannModel model(ThalmannVariant::XValHe9050);
  const thalmann::ThalmannTissues loaded{std::vector<double>(5, 3.0), std::vector<double>(5, 1.5)};
  thalmann::ThalmannTissues tissues = loaded;
  for (auto _ : state) {
    // Each pass starts again at 3.0 + 1.5 = 4.5 bar of inert gas against 1.2 bar ambient. Without
    // the reset the tissues would wash out over the passes and the strong supersaturation would be
    // lost.
    tissues = loaded;
    model.step(tissues, 1.0, 0.2, 0.0, 1.2);
    benchmark::DoNotOptimize(tissues);
  }
}
BENCHMARK(BM_ThalmannStepLinearWashout);

static void BM_ThalmannIntegrateSegment(benchmark::State& state) {
  const thalmann::ThalmannModel model(ThalmannVariant::VVal79);
  thalmann::ThalmannTissues tissues = model.initial_state(1.01325);
  const planner::SegmentPressures start{3.2, 1.1, 5.0};
  const planner::SegmentPressures end{2.1, 0.7, 3.5};
  for (auto _ : state) {
    model.integrate_segment(tissues, 1.5, start, end);
    benchmark::DoNotOptimize(tissues);
  }
}
BENCHMARK(BM_ThalmannIntegrateSegment);

static void BM_ThalmannCeilingPressure(benchmark::State& state) {
  const thalmann::ThalmannModel model(ThalmannVariant::VVal79);
  thalmann::ThalmannTissues tissues = model.initial_state(1.01325);
  // Only nitrogen is raised; helium keeps its surface value.
  for (auto& n2 : tissues.n2) n2 = 2.4;
  for (auto _ : state) benchmark::DoNotOptimize(model.ceiling_pressure(tissues, 1.0, 1.01325));
}
BENCHMARK(BM_ThalmannCeilingPressure);
