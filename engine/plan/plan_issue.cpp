/*
 * Reads code, severity and run time off a finding's record, and uses them to order findings and to
 * merge them into a warning list. Code and severity are constants of the record type, except for
 * one kind whose severity depends on a value.
 */
#include "engine/plan/plan_issue.hpp"

#include <algorithm>
#include <compare>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace benthorix::engine::plan {

namespace {

// Matches by the exact field name: planned_time_min in NoDecoLimitBeyondCap does not count, and a
// new record gets a position just by having time_min.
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

void sort_issues_by_position(std::vector<PlanIssue>& issues) {
  // Sorting the issues in place would instantiate the variant's swap for every pair of kinds (73 x 73
  // visits, most of this file's build); a stable sort of (key, index) pairs gives the same order.
  std::vector<std::pair<double, std::size_t>> order;
  order.reserve(issues.size());
  for (std::size_t index = 0; index < issues.size(); ++index) {
    order.emplace_back(issue_has_position(issues[index]).value_or(std::numeric_limits<double>::infinity()), index);
  }
  // With plain < a NaN time would break the ordering the sort requires. Times 12, none and 5 give
  // the keys 12, infinity and 5, so the indices come out as 2, 0, 1.
  std::ranges::stable_sort(order, [](const auto& a, const auto& b) { return std::strong_order(a.first, b.first) < 0; });
  std::vector<PlanIssue> sorted;
  sorted.reserve(issues.size());
  for (const auto& [key, index] : order) sorted.push_back(std::move(issues[index]));
  issues = std::move(sorted);
}

void add_plan_warning(std::vector<PlanWarning>& warnings, PlanIssue issue) {
  const auto code = issue_code(issue);
  // Matches by code alone, whatever scope the existing warning has. A diluent finding at 1.5 bar
  // is replaced by one at 1.7, while a later one at 1.8 is dropped.
  for (auto& existing : warnings) {
    if (existing.code != code) continue;
    if (issue_severity(issue) == WarningSeverity::Error && existing.severity != WarningSeverity::Error) {
      existing = report_issue(std::move(issue), PrimaryScope{});
    }
    return;
  }
  warnings.push_back(report_issue(std::move(issue), PrimaryScope{}));
}

}  // namespace benthorix::engine::plan
