#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "engine/input/read_error.hpp"

namespace benthorix::engine::input {

// Reserve rule kinds; `NoneKind` is JSON "None" (no reserve).
enum class GasReserveKind : std::uint8_t { Thirds = 0, Halves = 1, RockBottom = 2, FixedBar = 3, NoneKind = 4 };

inline constexpr std::array<std::string_view, 5> kGasReserveKindNames{"Thirds", "Halves", "RockBottom", "FixedBar",
                                                                      "None"};

constexpr std::string_view to_string(GasReserveKind v) { return kGasReserveKindNames[static_cast<std::size_t>(v)]; }

// One role's reserve rule; the optional fields are carried whatever the kind.
struct GasReserveRule {
  GasReserveKind kind = GasReserveKind::Thirds;  // required when read
  std::optional<double> fixed_bar;
  std::optional<double> stress_sac_multiplier;
  std::optional<std::uint32_t> team_divers;
  bool operator==(const GasReserveRule&) const = default;
};

// One optional rule per gas role.
struct GasReservePolicy {
  std::optional<GasReserveRule> back_gas;
  std::optional<GasReserveRule> stage_gas;
  std::optional<GasReserveRule> deco_gas;
  std::optional<GasReserveRule> bailout_gas;
  bool operator==(const GasReservePolicy&) const = default;
};

// "gasReserve" of the plan configuration: null is absent; each role is optional and null is absent.
ReadResult<std::optional<GasReservePolicy>> deserialize_gas_reserve_policy(const nlohmann::json& value);

// One role's rule: null is absent; "kind" is required.
ReadResult<std::optional<GasReserveRule>> deserialize_gas_reserve_rule(const nlohmann::json& value);

// A GasReserveKind under the enumeration rule.
ReadResult<GasReserveKind> deserialize_gas_reserve_kind(const nlohmann::json& value);

}  // namespace benthorix::engine::input
