#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/input/level_time_mode.hpp"
#include "engine/input/plan_config.hpp"
#include "engine/input/planned_gas.hpp"
#include "engine/input/read_error.hpp"

namespace benthorix::engine::input {

// One level of a dive. Stored as read; the planner bounds the values.
struct DiveLevel {
  double depth_m = 0.0;
  double bottom_time_min = 0.0;
  LevelTimeMode time_mode = LevelTimeMode::Minutes;
  double ndl_margin_min = 3.0;  // minutes kept below the no-decompression limit of a NoDeco level
  bool operator==(const DiveLevel&) const = default;
};

// An earlier dive of the same series, on the series clock.
struct PrecedingDive {
  double start_offset_min = 0.0;
  std::vector<DiveLevel> levels;
  std::vector<PlannedGas> gases;
  std::optional<PlanConfig> config;  // absent: the planned dive's configuration
  bool operator==(const PrecedingDive&) const = default;
};

// The argument `input` of every plan command. Owns everything it holds; a copy is deep.
struct PlanInput {
  std::vector<DiveLevel> levels;
  std::vector<PlannedGas> gases;
  PlanConfig config;
  std::vector<PrecedingDive> preceding_dives;  // oldest first
  std::optional<double> start_offset_min;
  std::optional<double> surface_interval_override_min;
  bool operator==(const PlanInput&) const = default;
};

// The arguments of a command call: a JSON value (normally an object keyed by argument name) or
// the raw bytes of a call that carried no JSON.
using CommandArguments = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// The value under "input", whatever its type (null included), held by `arguments`; or the
// rejection text "invalid args `input` for command `{command}`: {reason}" when there is no such value.
std::expected<const nlohmann::json*, std::string> find_plan_input_arg(std::string_view command,
                                                                      const CommandArguments& arguments);

// The plan input document: "levels", "gases" and "config" required (reported in that order
// after every present key was read), or the array of the six members in declared order.
ReadResult<PlanInput> deserialize_plan_input(const nlohmann::json& value);

// The levels of a dive: depthM and bottomTimeMin required, timeMode Minutes and ndlMarginMin 3.
ReadResult<std::vector<DiveLevel>> deserialize_dive_levels(const nlohmann::json& value);

// The earlier dives of the series: startOffsetMin, levels and gases required; config null or
// missing is absent.
ReadResult<std::vector<PrecedingDive>> deserialize_preceding_dives(const nlohmann::json& value);

}  // namespace benthorix::engine::input
