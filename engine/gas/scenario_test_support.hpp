#pragma once

// Test-only builders of the dives the scenario tests plan.

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_dive.hpp"
#include "engine/plan/plan_warning.hpp"

namespace benthorix::engine::gas::testing {

inline input::PlannedGas planned_gas(double o2_percent, double he_percent, input::GasUseType use,
                                     std::optional<double> tank_size_l = std::nullopt,
                                     std::optional<double> working_pressure_bar = std::nullopt) {
  input::PlannedGas gas;
  gas.o2_percent = o2_percent;
  gas.he_percent = he_percent;
  gas.use_type = use;
  gas.tank_size_l = tank_size_l;
  gas.working_pressure_bar = working_pressure_bar;
  return gas;
}

// A closed-circuit Bühlmann dive on a 21/35 diluent with an oxygen cylinder, one level per depth
// (20 min each); the bailout gases follow the loop gases (gas indices 2, 3, ...).
inline input::PlanInput loop_dive(std::vector<double> level_depths_m, std::vector<input::PlannedGas> bailouts) {
  input::PlanInput input;
  input.config.gf_low = 0.3;
  input.config.gf_high = 0.8;
  input.config.ccr_mode = true;
  input.config.ccr_setpoints = {{1.3, input::SetpointSwitch::at_depth(0.0)}};
  input.gases = {planned_gas(21, 35, input::GasUseType::CcrDiluent, 3.0, 200.0),
                 planned_gas(100, 0, input::GasUseType::CcrOxygen, 3.0, 200.0)};
  for (auto& gas : bailouts) input.gases.push_back(std::move(gas));
  for (const double depth_m : level_depths_m) input.levels.push_back({.depth_m = depth_m, .bottom_time_min = 20.0});
  return input;
}

// The plan input of a reference plan under bench/plans/ ({"input": ...}); throws when unreadable.
inline input::PlanInput bench_plan(std::string_view name) {
  std::ifstream in(std::string(BENTHORIX_SOURCE_DIR) + "/bench/plans/" + std::string(name));
  if (!in) throw std::runtime_error("missing reference plan " + std::string(name));
  std::ostringstream text;
  text << in.rdbuf();
  auto plan = plan::read_plan_dive_input(nlohmann::json::parse(text.str()).at("input"));
  if (!plan) throw std::runtime_error(plan.error());
  return std::move(*plan);
}

inline std::size_t count_code(const std::vector<plan::PlanWarning>& warnings, plan::WarningCode code) {
  std::size_t count = 0;
  for (const auto& warning : warnings) count += warning.code == code ? 1 : 0;
  return count;
}

}  // namespace benthorix::engine::gas::testing
