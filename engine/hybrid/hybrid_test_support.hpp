#pragma once

// Builders for the hybrid tests: a planned gas, and a loaded hybrid state built with the models'
// own steps.

#include <cmath>
#include <optional>

#include "engine/core/water.hpp"
#include "engine/hybrid/hybrid_state.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"
#include "engine/thalmann/kernel.hpp"

namespace benthorix::engine::hybrid::testing {

inline constexpr double kSeaLevelBar = 1.01325;

inline input::PlannedGas planned(double o2, double he, input::GasUseType use,
                                 std::optional<double> switch_m = std::nullopt) {
  input::PlannedGas gas;
  gas.o2_percent = o2;
  gas.he_percent = he;
  gas.use_type = use;
  gas.switch_depth_m = switch_m;
  return gas;
}
inline const double kSaltBarPerMetre = core::bar_per_metre(core::WaterType::Salt);

// Open-circuit inspired pressures of a gas at a depth in salt water at sea level.
inline planner::SegmentPressures open_circuit_at(double depth_m, double fo2, double fhe) {
  const double ambient = kSeaLevelBar + depth_m * kSaltBarPerMetre;
  const double alveolar = std::fmax(ambient - core::kAlveolarWaterVapourBar, 0.0);
  return {std::fmax(0.0, 1.0 - fo2 - fhe) * alveolar, fhe * alveolar, ambient};
}

// A fresh state at sea level taken down to depth_m at 20 m/min and held there for bottom_min, on
// one gas (18/45 unless told).
inline HybridState state_after_bottom(double depth_m = 60.0, double bottom_min = 20.0,
                                      input::ThalmannVariant variant = input::ThalmannVariant::VVal79,
                                      double fo2 = 0.18, double fhe = 0.45) {
  HybridState state = fresh_hybrid_state(variant, kSeaLevelBar);
  const planner::buhlmann::Zhl16c buhlmann;
  const planner::SegmentPressures top = open_circuit_at(0.0, fo2, fhe);
  const planner::SegmentPressures bottom = open_circuit_at(depth_m, fo2, fhe);
  const double descent_min = depth_m / 20.0;
  buhlmann.integrate_segment(state.buhlmann, descent_min, top, bottom);
  thalmann::integrate_segment(state.thalmann, top.pp_n2_bar, top.pp_he_bar, bottom.pp_n2_bar, bottom.pp_he_bar,
                              top.ambient_bar, bottom.ambient_bar, descent_min);
  buhlmann.step(state.buhlmann, bottom_min, bottom.pp_n2_bar, bottom.pp_he_bar, bottom.ambient_bar);
  thalmann::step(thalmann::rates_for(variant), state.thalmann.tissues, bottom_min, bottom.pp_n2_bar,
                 bottom.pp_he_bar, bottom.ambient_bar);
  return state;
}

}  // namespace benthorix::engine::hybrid::testing
