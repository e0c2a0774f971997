#pragma once

#include <optional>
#include <vector>

#include "engine/input/level_time_mode.hpp"
#include "engine/input/plan_config.hpp"
#include "engine/input/planned_gas.hpp"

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

}  // namespace benthorix::engine::input
