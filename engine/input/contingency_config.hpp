#pragma once

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/input/read_error.hpp"

namespace benthorix::engine::input {

inline constexpr double kDefaultScrFloorPpo2Bar = 0.4;

// Variants of ScrModelConfig, declared outside it so that their defaults are usable in it.
namespace scr_model_config {
struct MaintainFloor {
  double floor_ppo2_bar = kDefaultScrFloorPpo2Bar;
  bool operator==(const MaintainFloor&) const = default;
};
struct FixedInterval {
  double interval_min = 0.0;
  bool operator==(const FixedInterval&) const = default;
};
struct ConstantFlow {
  double flow_l_per_min = 0.0;
  bool operator==(const ConstantFlow&) const = default;
};
}  // namespace scr_model_config

// Supply model of the semi-closed contingency loop: each variant holds only its own parameter;
// the analysis completes it with the oxygen use and loop volume into a ScrModel.
struct ScrModelConfig {
  using MaintainFloor = scr_model_config::MaintainFloor;
  using FixedInterval = scr_model_config::FixedInterval;
  using ConstantFlow = scr_model_config::ConstantFlow;
  // Default-constructed: MaintainFloor at 0.4 bar.
  std::variant<MaintainFloor, FixedInterval, ConstantFlow> value;
  bool operator==(const ScrModelConfig&) const = default;
};

// Semi-closed settings of the contingency scenarios.
struct ScrConfig {
  ScrModelConfig model;
  double flush_loop_volumes = 2.0;
  bool operator==(const ScrConfig&) const = default;
};

// Settings of the loop-contingency analysis of a closed-circuit plan; stored as read.
struct ContingencyConfig {
  bool enabled = false;  // required when read
  double manual_target_ppo2_bar = 0.7;
  std::vector<std::size_t> loop_gas_indices;  // positions in the plan's gas list
  bool include_complete_profile = true;
  std::optional<double> exit_time_min;
  std::optional<ScrConfig> semi_closed;
  double loop_volume_l = 6.0;
  double manual_add_waste_factor = 1.25;
  std::optional<double> metabolic_o2_l_per_min;
  bool operator==(const ContingencyConfig&) const = default;
};

inline constexpr std::array<std::string_view, 3> kScrModelConfigTags{"maintainFloor", "fixedInterval",
                                                                      "constantFlow"};

// "contingencyConfig" of the plan configuration: null is absent; "enabled" is required, every
// other member takes its default when omitted.
ReadResult<std::optional<ContingencyConfig>> deserialize_contingency_config(const nlohmann::json& value);

// Positions in the plan's gas list: non-negative integers only (expected "usize").
ReadResult<std::vector<std::size_t>> deserialize_loop_gas_indices(const nlohmann::json& value);

// "semiClosed": null is absent; an empty object or array is the default settings.
ReadResult<std::optional<ScrConfig>> deserialize_scr_config(const nlohmann::json& value);

// The supply model, tagged by `kind` (a string only); its one snake_case member.
ReadResult<ScrModelConfig> deserialize_scr_model_config(const nlohmann::json& value);

}  // namespace benthorix::engine::input
