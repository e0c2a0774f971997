/*
 * Each builder sets only the fields its tests care about and leaves the rest at the defaults of
 * the input types, so a test can start from valid_plan and change one thing.
 */
#pragma once

// Small builders of plan inputs for the plan-entry tests.

#include "engine/input/plan_input.hpp"

namespace benthorix::engine::plan::testing {

// Fractions of the mix are given in percent, 21.0 for air, unlike the gradient factors in
// valid_plan, which are fractions of one.
inline input::PlannedGas make_gas(double o2_percent, input::GasUseType use, double he_percent = 0.0) {
  input::PlannedGas gas;
  gas.o2_percent = o2_percent;
  gas.he_percent = he_percent;
  gas.use_type = use;
  return gas;
}

inline input::DiveLevel minutes_level(double depth_m, double time_min) {
  return input::DiveLevel{.depth_m = depth_m, .bottom_time_min = time_min};
}

inline input::DiveLevel no_deco_level(double depth_m, double margin_min = 3.0) {
  // Sets no bottom time, since a level in this mode has its time resolved from the
  // no-decompression limit and the margin.
  return input::DiveLevel{.depth_m = depth_m, .time_mode = input::LevelTimeMode::NoDeco, .ndl_margin_min = margin_min};
}

inline input::DescentSegment descent_leg(std::optional<double> to_depth_m, double rate_m_per_min) {
  input::DescentSegment leg;
  leg.to_depth_m = to_depth_m;
  leg.rate_m_per_min = rate_m_per_min;
  return leg;
}

// An open-circuit Bühlmann plan on air that passes validation: 30 m for 20 min, 20 m for 10 min.
inline input::PlanInput valid_plan() {
  input::PlanInput plan;
  plan.config.gf_low = 0.3;
  plan.config.gf_high = 0.8;
  plan.levels = {minutes_level(30.0, 20.0), minutes_level(20.0, 10.0)};
  plan.gases = {make_gas(21.0, input::GasUseType::BottomGas)};
  return plan;
}

// Only the start offset varies; the profile is fixed at 25 m for 30 min on a 32% mix.
inline input::PrecedingDive earlier_dive(double start_offset_min) {
  input::PrecedingDive dive;
  dive.start_offset_min = start_offset_min;
  dive.levels = {minutes_level(25.0, 30.0)};
  dive.gases = {make_gas(32.0, input::GasUseType::BottomGas)};
  return dive;
}

}  // namespace benthorix::engine::plan::testing
