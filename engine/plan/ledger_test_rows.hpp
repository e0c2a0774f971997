#pragma once

// Hand-built schedules shared by the gas-ledger tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/plan/gas_accounting.hpp"

namespace benthorix::engine::plan::testing {

inline core::RuntimeRow ledger_row(double time_min, double depth_m, std::string gas, core::StepType type) {
  return core::RuntimeRow{.time_min = time_min, .depth_m = depth_m, .gas = std::move(gas), .step_type = type};
}

// Air to 30 m for two level minutes, 50% from 21 m with stops at 21 m and 6.01 m. With 1 bar at
// the surface, 0.1 bar/m, 20 L/min working and 15 L/min from the deco start at 8 min, air uses
// 150 (descent) + 160 (level) + 142 (ascent) = 452 L, and 50% 62 (switch) + 139.5 (stop) +
// 35.2575 + 96.06 (stop) + 19.5075 = 352.325 L.
inline std::vector<core::RuntimeRow> two_gas_rows() {
  using core::StepType;
  return {
      ledger_row(0.0, 0.0, "air", StepType::Descent),
      ledger_row(3.0, 30.0, "air", StepType::Descent),
      ledger_row(4.0, 30.0, "air", StepType::Level),
      ledger_row(5.0, 30.0, "air", StepType::Level),
      ledger_row(7.0, 21.0, "air", StepType::Ascent),
      ledger_row(8.0, 21.0, "50%", StepType::GasSwitch),
      ledger_row(11.0, 21.0, "50%", StepType::Stop),
      ledger_row(12.0, 6.01, "50%", StepType::Ascent),
      ledger_row(16.0, 6.01, "50%", StepType::Stop),
      ledger_row(17.0, 0.0, "50%", StepType::Ascent),
  };
}

inline GasAccountingContext simple_context() {
  GasAccountingContext context;
  context.deco_start_min = 8.0;
  context.working_sac_l_per_min = 20.0;
  context.deco_sac_l_per_min = 15.0;
  context.surface_bar = 1.0;
  context.bar_per_metre = 0.1;
  return context;
}

inline gas::ResolvedGas cylinder(double fo2, double fhe, std::optional<double> size_l, std::optional<double> fill_bar,
                                 double multiplier = 1.0, input::GasUseType use = input::GasUseType::BottomGas) {
  gas::ResolvedGas gas;
  gas.fo2 = fo2;
  gas.fhe = fhe;
  gas.tank_size_l = size_l;
  gas.working_pressure_bar = fill_bar;
  gas.volume_multiplier = multiplier;
  gas.use_type = use;
  return gas;
}

inline input::GasReserveRule reserve_rule(input::GasReserveKind kind, std::optional<double> fixed_bar = std::nullopt,
                                          std::optional<double> stress_sac_multiplier = std::nullopt,
                                          std::optional<std::uint32_t> team_divers = std::nullopt) {
  input::GasReserveRule rule;
  rule.kind = kind;
  rule.fixed_bar = fixed_bar;
  rule.stress_sac_multiplier = stress_sac_multiplier;
  rule.team_divers = team_divers;
  return rule;
}

// A policy holding one rule in the given member.
inline input::GasReservePolicy reserve_policy(std::optional<input::GasReserveRule> input::GasReservePolicy::*member,
                                              input::GasReserveRule rule) {
  input::GasReservePolicy policy;
  policy.*member = std::move(rule);
  return policy;
}

}  // namespace benthorix::engine::plan::testing
