#include "engine/plan/plan_warning.hpp"

#include <cmath>
#include <utility>

#include "engine/plan/message_number.hpp"

namespace benthorix::engine::plan {

namespace {

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
// clang 16 has no deduction of aggregate template arguments yet.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

nlohmann::json finite_or_null(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

nlohmann::json scope_json(const WarningScope& scope) {
  return std::visit(
      Overloaded{
          [](const PrimaryScope&) { return nlohmann::json{{"kind", "primary"}}; },
          [](const BailoutScope& s) {
            return nlohmann::json{{"kind", "bailout"},
                                  {"scenarioId", s.scenario_id},
                                  {"label", s.label},
                                  {"bailoutAtMin", finite_or_null(s.bailout_at_min)},
                                  {"bailoutDepthM", finite_or_null(s.bailout_depth_m)}};
          },
          [](const LossOfDecoScope& s) {
            return nlohmann::json{{"kind", "lossOfDeco"}, {"scenarioId", s.scenario_id}, {"label", s.label}};
          },
          [](const ContingencyScope& s) {
            return nlohmann::json{{"kind", "contingency"}, {"scenarioId", s.scenario_id}, {"label", s.label}};
          },
          [](const OverrunScope& s) {
            return nlohmann::json{{"kind", "overrun"}, {"scenarioId", s.scenario_id}, {"label", s.label}};
          },
      },
      scope);
}

}  // namespace

std::string_view warning_code_name(WarningCode code) {
  const auto index = static_cast<std::size_t>(code);
  return index < kWarningCodeNames.size() ? kWarningCodeNames[index] : kWarningCodeNames[0];
}

std::string_view warning_severity_name(WarningSeverity severity) {
  switch (severity) {
    case WarningSeverity::Warning:
      return "Warning";
    case WarningSeverity::Error:
      return "Error";
    case WarningSeverity::Info:
      return "Info";
  }
  return "Warning";
}

std::optional<std::string> scope_prefix(const WarningScope& scope) {
  return std::visit(
      Overloaded{
          [](const PrimaryScope&) -> std::optional<std::string> { return std::nullopt; },
          [](const BailoutScope& s) -> std::optional<std::string> {
            return "OC bailout plan (" + s.label + ", from " + fixed_number(s.bailout_depth_m, 0) + " m at " +
                   fixed_number(s.bailout_at_min, 0) + " min)";
          },
          [](const LossOfDecoScope& s) -> std::optional<std::string> { return "Loss of deco plan (" + s.label + ")"; },
          [](const ContingencyScope& s) -> std::optional<std::string> { return "O₂ failure plan (" + s.label + ")"; },
          [](const OverrunScope& s) -> std::optional<std::string> { return s.label; },
      },
      scope);
}

std::string prefix_warning_message(const WarningScope& scope, std::string_view message) {
  auto prefix = scope_prefix(scope);
  if (!prefix) return std::string(message);
  return *prefix + " - " + std::string(message);
}

void push_plan_warning(std::vector<PlanWarning>& warnings, PlanWarning warning) {
  warnings.push_back(std::move(warning));
}

void append_plan_warnings(std::vector<PlanWarning>& warnings, std::vector<PlanWarning> more) {
  warnings.insert(warnings.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

nlohmann::json plan_warning_json(const PlanWarning& warning) {
  nlohmann::json object;
  object["severity"] = warning_severity_name(warning.severity);
  object["message"] = warning.message;
  object["timeMin"] = warning.time_min ? finite_or_null(*warning.time_min) : nlohmann::json(nullptr);
  object["code"] = warning_code_name(warning.code);
  object["scope"] = scope_json(warning.scope);
  return object;
}

nlohmann::json write_plan_warnings(const std::vector<PlanWarning>& warnings) {
  auto array = nlohmann::json::array();
  for (const auto& warning : warnings) array.push_back(plan_warning_json(warning));
  return array;
}

}  // namespace benthorix::engine::plan
