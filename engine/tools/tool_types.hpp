#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/plan/plan_warning.hpp"

// The small types that several tool results share.
namespace benthorix::engine::tools {

using plan::WarningCode;
using plan::WarningSeverity;

// A value rated against its advisory level and its limit.
enum class LimitStatus : std::uint8_t { Ok = 0, Warning = 1, Error = 2 };

inline constexpr std::array<std::string_view, 3> kLimitStatusNames{"ok", "warning", "error"};

constexpr std::string_view limit_status_name(LimitStatus status) {
  return kLimitStatusNames[static_cast<std::size_t>(status)];
}

// Error above the limit, else warning above the advisory, else ok; both comparisons strict, so a
// value on a level keeps the lower status (NaN rates ok).
constexpr LimitStatus rate_against(double value, double advisory, double limit) {
  if (value > limit) return LimitStatus::Error;
  if (value > advisory) return LimitStatus::Warning;
  return LimitStatus::Ok;
}

// One advisory attached to a tool result.
struct ToolWarning {
  WarningSeverity severity = WarningSeverity::Warning;
  std::string message{};
  WarningCode code = WarningCode::Unspecified;
  bool operator==(const ToolWarning&) const = default;
};

}  // namespace benthorix::engine::tools
