#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/gas_circuit_limits.hpp"
#include "engine/input/gas_use_type.hpp"
#include "engine/input/read_error.hpp"

namespace benthorix::engine::input {

// One gas the diver carries, as the plan input gives it. Nothing is range-checked here: the
// engine makes its own record (gas::gas_from_planned) before planning.
struct PlannedGas {
  std::optional<std::string> id;
  double o2_percent = 0.0;
  double he_percent = 0.0;  // the rest is nitrogen
  std::optional<double> switch_depth_m;
  GasUseType use_type = GasUseType::BottomGas;
  std::optional<double> tank_size_l;           // water volume of one cylinder
  std::optional<double> working_pressure_bar;  // fill pressure
  std::optional<std::string> color;
  double volume_multiplier = 1.0;  // cylinders of this size carrying the gas
  std::optional<double> max_ppo2;  // bar; absent: the default of the use type
  std::optional<GasCircuitLimits> limits_oc;
  std::optional<GasCircuitLimits> limits_ccr;
  bool offboard_diluent = false;
  bool operator==(const PlannedGas&) const = default;
};

// The gases of a plan input or preceding dive: a JSON array of PlannedGas in object or array form
// (the thirteen fields in declared order). Required: o2Percent, hePercent, useType.
ReadResult<std::vector<PlannedGas>> deserialize_planned_gases(const nlohmann::json& value);

// One gas of that list.
ReadResult<PlannedGas> deserialize_planned_gas(const nlohmann::json& value);

// "limitsOc" / "limitsCcr": null is absent; an object or array of up to two optional numbers.
ReadResult<std::optional<GasCircuitLimits>> deserialize_gas_circuit_limits(const nlohmann::json& value);

}  // namespace benthorix::engine::input
