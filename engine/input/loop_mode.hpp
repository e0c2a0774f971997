#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <variant>

#include "engine/input/read_error.hpp"

namespace benthorix::engine::input {

// How the inert part of the loop gas divides between nitrogen and helium when the gas the
// loop is computed on holds neither; only the ratio matters.
struct InertSplit {
  double n2_percent = 0.0;
  double he_percent = 0.0;
  bool operator==(const InertSplit&) const = default;
};

// Variants of ScrModel, declared outside it so that their defaults are usable in it.
namespace scr_model {
struct MaintainFloor {
  double floor_ppo2_bar = 0.0;
  double metabolic_o2_l_per_min = 0.0;
  double loop_volume_l = 0.0;
  bool operator==(const MaintainFloor&) const = default;
};
struct FixedInterval {
  double interval_min = 0.0;
  double metabolic_o2_l_per_min = 0.0;
  double loop_volume_l = 0.0;
  bool operator==(const FixedInterval&) const = default;
};
struct ConstantFlow {
  double flow_l_per_min = 0.0;
  double metabolic_o2_l_per_min = 0.0;
  bool operator==(const ConstantFlow&) const = default;
};
}  // namespace scr_model

// Semi-closed loop model of a loop mode; every member is required when read.
struct ScrModel {
  using MaintainFloor = scr_model::MaintainFloor;
  using FixedInterval = scr_model::FixedInterval;
  using ConstantFlow = scr_model::ConstantFlow;
  // Alternative index = variant index of the JSON tag (0 maintainFloor, 1 fixedInterval, 2 constantFlow).
  std::variant<MaintainFloor, FixedInterval, ConstantFlow> value;
  bool operator==(const ScrModel&) const = default;
};

inline constexpr std::array<std::string_view, 3> kScrModelTags{"maintainFloor", "fixedInterval", "constantFlow"};

// Variants of LoopMode.
namespace loop_mode {
struct Setpoint {
  bool operator==(const Setpoint&) const = default;
};
struct Manual {
  double target_ppo2_bar = 0.0;
  std::optional<InertSplit> inert_fallback;
  bool operator==(const Manual&) const = default;
};
struct SemiClosed {
  ScrModel model;
  std::optional<InertSplit> inert_fallback;
  bool operator==(const SemiClosed&) const = default;
};
}  // namespace loop_mode

// How a closed-circuit plan obtains the loop ppO2. Default-constructed: Setpoint.
struct LoopMode {
  using Setpoint = loop_mode::Setpoint;
  using Manual = loop_mode::Manual;
  using SemiClosed = loop_mode::SemiClosed;
  // Alternative index = 0 setpoint, 1 manual, 2 semiClosed.
  std::variant<Setpoint, Manual, SemiClosed> value;
  bool operator==(const LoopMode&) const = default;
};

inline constexpr std::array<std::string_view, 3> kLoopModeTags{"setpoint", "manual", "semiClosed"};

// "loopMode" of the plan configuration: an internally tagged object (tag `kind` anywhere among
// the snake_case members) or an array headed by the tag. The tag must be a string here; null
// and other values are an invalid type, expected "internally tagged enum LoopMode".
ReadResult<LoopMode> deserialize_loop_mode(const nlohmann::json& value);

// The `model` of a semiClosed loop mode, a set-aside member: its tag may also be the variant
// index 0 to 2.
ReadResult<ScrModel> deserialize_scr_model(const nlohmann::json& value);

// The `inert_fallback` of a loop mode when it is not null; object or array form.
ReadResult<InertSplit> deserialize_inert_split(const nlohmann::json& value);

}  // namespace benthorix::engine::input
