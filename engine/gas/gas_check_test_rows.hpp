/*
 * Builds the small inputs the gas checks need and leaves the other fields at their defaults, so a
 * test spells out only what it is about.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "engine/core/runtime_row.hpp"
#include "engine/input/plan_input.hpp"

// Hand-built runtime rows and plan gases for the gas-check tests.
namespace benthorix::engine::gas::test_rows {

// Sets neither an oxygen pressure nor a circuit mode, so the row keeps the defaults of RuntimeRow
// for both.
inline core::RuntimeRow oc(double time_min, double depth_m, std::string gas,
                           core::StepType type = core::StepType::Descent) {
  return core::RuntimeRow{.time_min = time_min, .depth_m = depth_m, .gas = std::move(gas), .step_type = type};
}

// The oxygen pressure is optional so that a test can also build a loop row without a reading, by
// passing nullopt.
inline core::RuntimeRow cc(double time_min, double depth_m, std::string gas, std::optional<double> ppo2,
                           core::StepType type = core::StepType::Descent) {
  return core::RuntimeRow{.time_min = time_min,
                          .depth_m = depth_m,
                          .gas = std::move(gas),
                          .ppo2 = ppo2,
                          .mode = core::CircuitMode::CC,
                          .step_type = type};
}

inline input::PlannedGas planned(double o2_percent, double he_percent,
                                 input::GasUseType use = input::GasUseType::BottomGas) {
  input::PlannedGas gas;
  gas.o2_percent = o2_percent;
  gas.he_percent = he_percent;
  gas.use_type = use;
  return gas;
}

// Sea level, salt water.
inline input::PlanInput plan_with(std::vector<input::PlannedGas> gases) {
  input::PlanInput plan;
  plan.gases = std::move(gases);
  plan.config.water_type = core::WaterType::Salt;
  plan.config.altitude_m = 0.0;
  return plan;
}

// Salt water at sea level: bar of one metre and the surface pressure.
inline constexpr double kSaltBarPerMetre = 0.1005181625;
// Together these give the ambient pressure at a depth: at 30 m, 1.01325 + 30 × 0.1005181625, about
// 4.029 bar.
inline constexpr double kSeaLevelBar = 1.01325;

}  // namespace benthorix::engine::gas::test_rows
