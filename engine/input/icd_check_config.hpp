#pragma once

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "engine/input/read_error.hpp"

namespace benthorix::engine::input {

// The user's counter-diffusion rule set for gas switches. Limits are stored as read; the
// gas-switch check decides what they mean. Only min_depth_m has a default inside a rule set.
struct IcdCheckConfig {
  bool check_n2_fraction_increase = false;
  double max_n2_fraction_increase = 0.0;  // percentage points
  bool check_he_fraction_decrease = false;
  double max_he_fraction_decrease = 0.0;  // percentage points
  bool check_ppn2_increase = false;
  double max_ppn2_increase = 0.0;  // bar
  bool check_pphe_decrease = false;
  double max_pphe_decrease = 0.0;  // bar
  bool check_ceiling_switch = false;
  bool check_ead_consistency = false;
  double ead_tolerance_m = 0.0;
  double min_depth_m = 80.0;  // 0 or less: checks at any depth
  bool operator==(const IcdCheckConfig&) const = default;
};

inline constexpr double kDefaultIcdMinDepthM = 80.0;

// The rule set used when a plan or a tool call gives none: all six checks on.
constexpr IcdCheckConfig default_icd_check_config() {
  return IcdCheckConfig{
      .check_n2_fraction_increase = true,
      .max_n2_fraction_increase = 20.0,
      .check_he_fraction_decrease = true,
      .max_he_fraction_decrease = 15.0,
      .check_ppn2_increase = true,
      .max_ppn2_increase = 0.5,
      .check_pphe_decrease = true,
      .max_pphe_decrease = 0.5,
      .check_ceiling_switch = true,
      .check_ead_consistency = true,
      .ead_tolerance_m = 2.0,
      .min_depth_m = kDefaultIcdMinDepthM,
  };
}

// JSON keys of the rule set in declared order (the array-form positions).
inline constexpr std::array<std::string_view, 12> kIcdCheckConfigKeys{
    "checkN2FractionIncrease", "maxN2FractionIncrease", "checkHeFractionDecrease", "maxHeFractionDecrease",
    "checkPpn2Increase",       "maxPpn2Increase",       "checkPpheDecrease",       "maxPpheDecrease",
    "checkCeilingSwitch",      "checkEadConsistency",   "eadToleranceM",           "minDepthM",
};

// Position 0..11 of the field a JSON key names (compared byte for byte), or nullopt when the key
// names no field. Shared by the plan reader and the counter-diffusion tools.
constexpr std::optional<std::size_t> icd_check_config_field(std::string_view key) {
  for (std::size_t i = 0; i < kIcdCheckConfigKeys.size(); ++i) {
    if (kIcdCheckConfigKeys[i] == key) return i;
  }
  return std::nullopt;
}

// One rule set in object or array form: the eleven fields before minDepthM are required,
// minDepthM defaults to 80. Null is an invalid type, expected "struct IcdCheckConfig". The
// counter-diffusion tools wrap this in their own optional-argument reader.
ReadResult<IcdCheckConfig> read_icd_check_config(const nlohmann::json& value);

// "icdConfig" of the plan configuration: null is absent, anything else read_icd_check_config.
ReadResult<std::optional<IcdCheckConfig>> deserialize_plan_icd_config(const nlohmann::json& value);

}  // namespace benthorix::engine::input
