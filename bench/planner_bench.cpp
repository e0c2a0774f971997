/*
 * Times the Bühlmann model's single operations (a step at constant pressure, a segment of changing
 * pressure, the ceiling) and then a whole scheduled ascent built on the model. The step and
 * segment benchmarks carry their tissues from one pass to the next, so these drift away from the
 * surface state as the run goes on. The ceiling is read from tissues loaded once, and the ascent
 * starts each pass from a copy of the same bottom state.
 */
#include <benchmark/benchmark.h>

#include "engine/core/water.hpp"
#include "engine/planner/ascent_scheduler.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"

namespace buhlmann = benthorix::engine::planner::buhlmann;
namespace planner = benthorix::engine::planner;

static void BM_Zhl16cStepOneMinute(benchmark::State& state) {
  const buhlmann::Zhl16c model;
  buhlmann::BuhlmannTissues tissues = model.initial_state(1.01325);
  for (auto _ : state) {
    // One minute at 3.2 bar of nitrogen and 1.1 bar of helium in 5.0 bar ambient; the two inert
    // gases stay below the ambient pressure.
    model.step(tissues, 1.0, 3.2, 1.1, 5.0);
    benchmark::DoNotOptimize(tissues);
  }
}
BENCHMARK(BM_Zhl16cStepOneMinute);

static void BM_Zhl16cStepFraction(benchmark::State& state) {
  const buhlmann::Zhl16c model;
  buhlmann::BuhlmannTissues tissues = model.initial_state(1.01325);
  for (auto _ : state) {
    // The same start and pressures as in BM_Zhl16cStepOneMinute, so a difference between the two
    // figures comes from the duration, here not a whole minute.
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
    // An ascent in pressure terms: ambient falls from 5.0 to 3.5 bar in 1.5 min, 1 bar per minute,
    // with both inert gases falling too.
    model.integrate_segment(tissues, 1.5, start, end);
    benchmark::DoNotOptimize(tissues);
  }
}
BENCHMARK(BM_Zhl16cIntegrateSegment);

static void BM_Zhl16cCeilingPressure(benchmark::State& state) {
  const buhlmann::Zhl16c model;
  buhlmann::BuhlmannTissues tissues = model.initial_state(1.01325);
  // Forty minutes of exposure first, so that the ceiling is worked out for tissues loaded with
  // both gases and not for the surface state.
  model.step(tissues, 40.0, 3.2, 1.1, 5.0);
  for (auto _ : state) benchmark::DoNotOptimize(model.ceiling_pressure(tissues, 0.55, 1.01325));
}
BENCHMARK(BM_Zhl16cCeilingPressure);

// The ascent from 40 m after 30 min on air with a 50 % decompression gas, GF 30/85.
static void BM_Zhl16cFullAscent(benchmark::State& state) {
  namespace core = benthorix::engine::core;
  namespace gas = benthorix::engine::gas;
  namespace input = benthorix::engine::input;
  const buhlmann::Zhl16c model;
  const double surface = 1.01325;
  const double bpm = core::bar_per_metre(core::WaterType::Salt);
  buhlmann::BuhlmannTissues bottom = model.initial_state(surface);
  const double amb = surface + 40.0 * bpm;
  // The descent is left out: the tissues go from the surface state straight to 40 m and spend the
  // full 30 min there. Nitrogen is 1 - 0.21 = 0.79 of the gas.
  model.step(bottom, 30.0, 0.79 * (amb - 0.0627), 0.0, amb);
  gas::ResolvedGas air;
  air.fo2 = 0.21;
  gas::ResolvedGas ean50;
  ean50.fo2 = 0.5;
  ean50.max_ppo2 = 1.6;
  ean50.use_type = input::GasUseType::DecoGas;
  const std::vector<gas::ResolvedGas> gases{air, ean50};
  input::PlanConfig config;
  config.gf_low = 0.3;
  config.gf_high = 0.85;
  std::vector<core::RuntimeRow> rows;
  std::vector<benthorix::engine::plan::PlanWarning> warnings;
  rows.reserve(256);
  for (auto _ : state) {
    // The tissues, oxygen load, lists, runtime, depth, setpoint and current gas are all set again,
    // so that no pass starts where the last one ended. This resetting is part of the timed work.
    buhlmann::BuhlmannTissues tissues = bottom;
    core::OxygenLoad oxygen;
    // Clearing keeps the capacity, so up to 256 rows need no new allocation.
    rows.clear();
    warnings.clear();
    double runtime = 30.0;
    double depth = 40.0;
    double setpoint = 1.0;
    std::optional<gas::ResolvedGas> current = air;
    std::optional<benthorix::engine::plan::UnresolvableReason> unresolvable;
    benchmark::DoNotOptimize(planner::schedule_ascent(model, tissues, oxygen, rows, warnings, config, surface, bpm,
                                                      gases, runtime, depth, 0.0, true, 40.0, setpoint, current,
                                                      std::nullopt, false, unresolvable));
  }
}
BENCHMARK(BM_Zhl16cFullAscent);
