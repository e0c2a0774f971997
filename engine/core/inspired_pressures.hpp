#pragma once

#include <expected>
#include <optional>
#include <string>

#include "engine/core/quantity.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/input/loop_mode.hpp"
#include "engine/input/plan_config.hpp"

namespace benthorix::engine::core {

// Inspired partial pressures of one breathing mode at one ambient pressure, bar.
struct InspiredPressures {
  PartialPressureBar pp_n2;
  PartialPressureBar pp_he;
  PpO2Bar pp_o2;
  bool operator==(const InspiredPressures&) const = default;
};

inline constexpr double kSetpointFloorBar = 0.4;
inline constexpr double kSetpointCeilingBar = 1.6;
inline constexpr double kDefaultSetpointBar = 1.0;

// Open circuit: inert gases at the alveolar pressure (ambient less water vapour), oxygen at the
// full ambient pressure.
InspiredPressures alveolar_partial_pressures(double fo2, double fhe, double ambient_bar);

// Loop held at `setpoint`: ppO2 = min(setpoint, ambient), the rest of the alveolar pressure split
// between nitrogen and helium in the ratio fn2 : fhe (none when both are 0).
InspiredPressures loop_inert_pressures(double ambient_bar, CcrSetpointBar setpoint, double fn2, double fhe);

// Constant-setpoint loop on a loop gas of fo2/fhe. When the loop gas alone carries more oxygen than
// the setpoint, ppO2 is that of the gas while the inert pressures stay those of the setpoint.
InspiredPressures loop_partial_pressures(double ambient_bar, CcrSetpointBar setpoint, double fo2, double fhe);

// Manual and semi-closed loops: ppO2 = the target, but never more than the loop gas gives at this
// depth and never below 0. The inert part, at least what the gas itself carries, is split fn2 : fhe,
// or by `fallback` when the gas holds no inert gas (none without one).
InspiredPressures split_inert_pressures(double ambient_bar, double target_ppo2_bar, double fo2, double fhe,
                                        const std::optional<input::InertSplit>& fallback);

// Semi-closed loop oxygen for each supply model, bar. The fixed-interval drop is subtracted as is,
// unscaled by depth; a loop volume of 0 or less means no drop.
double scr_maintain_floor_ppo2(double floor_ppo2_bar, double fo2, double ambient_bar);
double scr_fixed_interval_ppo2(double interval_min, double metabolic_o2_l_per_min, double loop_volume_l, double fo2,
                               double ambient_bar);
// Steady state of a constant supply flow; fails with a diver-readable text when the flow cannot
// keep oxygen in the loop.
std::expected<double, std::string> scr_constant_flow_ppo2(double flow_l_per_min, double metabolic_o2_l_per_min,
                                                          double fo2, double ambient_bar);

// Loop ppO2 (bar) of a semi-closed supply model on a supply gas of fo2, or the model's failure text.
std::expected<double, std::string> scr_loop_ppo2(const input::ScrModel& model, double fo2, double ambient_bar);

// Setpoint in force: with `is_deco` and a deco setpoint configured, that one; otherwise 1.0 bar
// overridden by every reached schedule entry in list order (the last reached wins). The value is
// clamped to [0.4, 1.6] bar; a non-finite one gives 1.0.
CcrSetpointBar active_setpoint(const input::PlanConfig& config, double runtime_min, double depth_m, bool is_deco);

// What the diver inspires at `ambient_bar` in the plan's breathing mode: the gas itself on open
// circuit; on a loop, the loop gas (the diluent; `gas` when `loop_gas` is null) under the plan's loop
// mode. A semi-closed model that has no steady state counts as a loop ppO2 of 0.
InspiredPressures inspired_inert_pressures(const input::PlanConfig& config, const gas::ResolvedGas& gas,
                                           double ambient_bar, double runtime_min, const gas::ResolvedGas* loop_gas,
                                           double depth_m, bool is_deco);

}  // namespace benthorix::engine::core
