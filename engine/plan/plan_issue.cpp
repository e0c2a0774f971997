#include "engine/plan/plan_issue.hpp"

#include <type_traits>
#include <utility>

namespace benthorix::engine::plan {

namespace {

template <class T>
concept HasTime = requires(const T& kind) {
  { kind.time_min } -> std::convertible_to<double>;
};

}  // namespace

WarningCode issue_code(const PlanIssue& issue) {
  return std::visit([](const auto& kind) { return std::decay_t<decltype(kind)>::code; }, issue);
}

WarningSeverity issue_severity(const PlanIssue& issue) {
  if (const auto* diluent = std::get_if<issue::DiluentPpo2AboveSetpoint>(&issue)) {
    // A NaN compares false and stays a Warning.
    return diluent->loop_ppo2_bar > 1.6 ? WarningSeverity::Error : WarningSeverity::Warning;
  }
  return std::visit([](const auto& kind) { return std::decay_t<decltype(kind)>::severity; }, issue);
}

std::optional<double> issue_has_position(const PlanIssue& issue) {
  return std::visit(
      [](const auto& kind) -> std::optional<double> {
        if constexpr (HasTime<std::decay_t<decltype(kind)>>) {
          return kind.time_min;
        } else {
          return std::nullopt;
        }
      },
      issue);
}

}  // namespace benthorix::engine::plan
