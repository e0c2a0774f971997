#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <variant>

#include "engine/tools/tool_types.hpp"

// The advisories of the mix tools and of the blend planner before they become tool warnings. Each
// variant is named after the warning code it becomes; its position in MixAdvisory is its tag.
namespace benthorix::engine::tools {

namespace advisory {
struct MixDensityAboveLimit {
  double density_gl;
  double limit_gl;
};
struct MixDensityAboveAdvisory {
  double density_gl;
  double advisory_gl;
};
struct MixHeliumFreeTooDeep {
  double depth_m;
  double threshold_m;
  bool is_diluent;
};
struct MixEadAboveAdvisory {
  double ead_m;
  double advisory_m;
};
struct MixPpo2AboveAbsolute {
  double ppo2_bar;
  double ceiling_bar;
};
struct MixPpo2AboveTarget {
  double ppo2_bar;
  double target_bar;
};
struct MixModShallowerThanDepth {
  double mod_m;
  double depth_m;
};
struct MixHypoxic {
  double ppo2_bar;
  double floor_bar;
  double breathable_from_m;  // 0: no breathable depth to name
};
struct MixNearHypoxic {
  double ppo2_bar;
  double advisory_bar;
};
struct SupplyTargetSizeInvalid {};
struct SupplySourceSizeInvalid {
  std::size_t source_number;
  std::string label;  // the supply gas: "Oxygen", "Helium" or "Top-up"
};
struct SupplySourcePressureInvalid {
  std::size_t source_number;
  std::string label;
};
struct SupplySourcesTruncated {
  std::size_t count;
  std::string label;
};
struct SupplyStepNotPlannable {
  std::string message;
};
struct BlendRequiresBleedDown {
  double bleed_to_bar;
  double current_bar;
};
struct BlendTargetUnreachable {};
struct GasTemperatureOutOfRange {
  double temperature_c;
};
}  // namespace advisory

using MixAdvisory =
    std::variant<advisory::MixDensityAboveLimit, advisory::MixDensityAboveAdvisory, advisory::MixHeliumFreeTooDeep,
                 advisory::MixEadAboveAdvisory, advisory::MixPpo2AboveAbsolute, advisory::MixPpo2AboveTarget,
                 advisory::MixModShallowerThanDepth, advisory::MixHypoxic, advisory::MixNearHypoxic,
                 advisory::SupplyTargetSizeInvalid, advisory::SupplySourceSizeInvalid,
                 advisory::SupplySourcePressureInvalid, advisory::SupplySourcesTruncated,
                 advisory::SupplyStepNotPlannable, advisory::BlendRequiresBleedDown,
                 advisory::BlendTargetUnreachable, advisory::GasTemperatureOutOfRange>;

inline constexpr std::size_t kMixAdvisoryCount = std::variant_size_v<MixAdvisory>;

// Code and severity of each variant, by tag.
inline constexpr std::array<WarningCode, kMixAdvisoryCount> kMixAdvisoryCodes{
    WarningCode::MixDensityAboveLimit,        WarningCode::MixDensityAboveAdvisory,
    WarningCode::MixHeliumFreeTooDeep,        WarningCode::MixEadAboveAdvisory,
    WarningCode::MixPpo2AboveAbsolute,        WarningCode::MixPpo2AboveTarget,
    WarningCode::MixModShallowerThanDepth,    WarningCode::MixHypoxic,
    WarningCode::MixNearHypoxic,              WarningCode::SupplyTargetSizeInvalid,
    WarningCode::SupplySourceSizeInvalid,     WarningCode::SupplySourcePressureInvalid,
    WarningCode::SupplySourcesTruncated,      WarningCode::SupplyStepNotPlannable,
    WarningCode::BlendRequiresBleedDown,      WarningCode::BlendTargetUnreachable,
    WarningCode::GasTemperatureOutOfRange,
};
inline constexpr std::array<WarningSeverity, kMixAdvisoryCount> kMixAdvisorySeverities{
    WarningSeverity::Warning, WarningSeverity::Warning, WarningSeverity::Error,   WarningSeverity::Warning,
    WarningSeverity::Error,   WarningSeverity::Warning, WarningSeverity::Error,   WarningSeverity::Error,
    WarningSeverity::Warning, WarningSeverity::Error,   WarningSeverity::Error,   WarningSeverity::Error,
    WarningSeverity::Warning, WarningSeverity::Error,   WarningSeverity::Error,   WarningSeverity::Error,
    WarningSeverity::Warning,
};

// The sentence shown to the diver. Numbers are fixed point with exact ties to even; a bleed-to
// pressure is rounded down to a whole bar first.
std::string advisory_message(const MixAdvisory& advisory);

// The warning of an advisory: its sentence, and its code and severity by tag.
ToolWarning to_tool_warning(MixAdvisory advisory);

}  // namespace benthorix::engine::tools
