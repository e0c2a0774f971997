#include <benchmark/benchmark.h>

#include "engine/core/water.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"

namespace buhlmann = benthorix::engine::planner::buhlmann;
namespace planner = benthorix::engine::planner;

static void BM_Zhl16cStepOneMinute(benchmark::State& state) {
  const buhlmann::Zhl16c model;
  buhlmann::BuhlmannTissues tissues = model.initial_state(1.01325);
  for (auto _ : state) {
    model.step(tissues, 1.0, 3.2, 1.1, 5.0);
    benchmark::DoNotOptimize(tissues);
  }
}
BENCHMARK(BM_Zhl16cStepOneMinute);

static void BM_Zhl16cStepFraction(benchmark::State& state) {
  const buhlmann::Zhl16c model;
  buhlmann::BuhlmannTissues tissues = model.initial_state(1.01325);
  for (auto _ : state) {
    model.step(tissues, 0.37, 3.2, 1.1, 5.0);
    benchmark::DoNotOptimize(tissues);
  }
}
BENCHMARK(BM_Zhl16cStepFraction);

static void BM_Zhl16cIntegrateSegment(benchmark::State& state) {
  const buhlmann::Zhl16c model;
  buhlmann::BuhlmannTissues tissues = model.initial_state(1.01325);
  const planner::SegmentPressures start{3.2, 1.1, 5.0};
  const planner::SegmentPressures end{2.1, 0.7, 3.5};
  for (auto _ : state) {
    model.integrate_segment(tissues, 1.5, start, end);
    benchmark::DoNotOptimize(tissues);
  }
}
BENCHMARK(BM_Zhl16cIntegrateSegment);

static void BM_Zhl16cCeilingPressure(benchmark::State& state) {
  const buhlmann::Zhl16c model;
  buhlmann::BuhlmannTissues tissues = model.initial_state(1.01325);
  model.step(tissues, 40.0, 3.2, 1.1, 5.0);
  for (auto _ : state) benchmark::DoNotOptimize(model.ceiling_pressure(tissues, 0.55, 1.01325));
}
BENCHMARK(BM_Zhl16cCeilingPressure);
