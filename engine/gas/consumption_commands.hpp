#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/gas/consumption_inputs.hpp"

// The four consumption answers over one gas supply and a profile of segments. Each checks the
// inputs no diver or cylinder can have, then computes once: over the validated quantities inside
// the envelope, else over the raw numbers with the same formulas and their guards.
namespace benthorix::engine::gas {

struct ConsumptionResult {
  double volume_consumed_l = 0.0;
  double pressure_consumed_bar = 0.0;
  double remaining_bar = 0.0;
  double remaining_fraction = 0.0;
  std::optional<double> deficit_l{};  // absent when the gas suffices
  std::optional<double> deficit_bar{};
  bool operator==(const ConsumptionResult&) const = default;
};

struct MaxTimeResult {
  double max_time_min = 0.0;
  double gas_consumed_l = 0.0;
  double remaining_bar = 0.0;
  bool reached_limit = false;
  bool operator==(const MaxTimeResult&) const = default;
};

// What sets the turn: the allowance ("gas") or the end of the planned leg ("plan").
enum class TurnLimit : std::uint8_t { Gas = 0, Plan = 1 };

std::string_view turn_limit_name(TurnLimit limit);

struct TurnPressureResult {
  double turn_pressure_bar = 0.0;
  double gas_to_switch_bar = 0.0;
  double reserve_bar = 0.0;
  double outbound_allowance_bar = 0.0;
  TurnLimit limited_by = TurnLimit::Plan;
  bool operator==(const TurnPressureResult&) const = default;
};

struct WaypointGasResult {
  double minimum_volume_l = 0.0;
  double minimum_volume_with_reserve_l = 0.0;  // infinite at a reserve fraction of 1
  double minimum_bar_required = 0.0;
  double reserve_fraction = 0.0;
  bool operator==(const WaypointGasResult&) const = default;
};

// Gas used, what is left and what is missing.
std::expected<ConsumptionResult, std::string> consumption_calculate(std::span<const DiveSegment> segments,
                                                                    const Tank& tank, const BreathingConfig& config);

// How far along the segments the gas above the reserve lasts.
std::expected<MaxTimeResult, std::string> consumption_max_time(std::span<const DiveSegment> segments,
                                                               const Tank& tank, const BreathingConfig& config,
                                                               double reserve_fraction);

// The pressure to turn at after the outbound leg, whole bar rounded up.
std::expected<TurnPressureResult, std::string> consumption_turn_pressure(std::span<const DiveSegment> outbound,
                                                                         const Tank& tank,
                                                                         const BreathingConfig& config,
                                                                         double reserve_fraction);

// The gas the tank must hold to fly the remaining segments and keep the reserve.
std::expected<WaypointGasResult, std::string> consumption_waypoint_gas(std::span<const DiveSegment> remaining,
                                                                       const Tank& tank,
                                                                       const BreathingConfig& config,
                                                                       double reserve_fraction);

// Sorted keys; a number that is not finite is written null by the JSON writer.
nlohmann::json consumption_result_json(const ConsumptionResult& result);
nlohmann::json max_time_result_json(const MaxTimeResult& result);
nlohmann::json turn_pressure_result_json(const TurnPressureResult& result);
nlohmann::json waypoint_gas_result_json(const WaypointGasResult& result);

}  // namespace benthorix::engine::gas
