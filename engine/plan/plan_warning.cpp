/*
 * Turns warning records into JSON and into messages with a scenario prefix, and joins warning
 * lists. One field list, plan_warning_fields, serves both output forms: plan_warning_json runs it
 * over a tree object, write_plan_warnings_field over a text writer, so a member added there shows
 * up in both. Code, severity and scope are turned into text on the way, and numbers that JSON
 * cannot hold become null. The message is written as stored; a caller that wants the prefix builds
 * it first with prefix_warning_message.
 */
#include "engine/plan/plan_warning.hpp"

#include <cmath>
#include <utility>

#include "engine/core/json_writer.hpp"
#include "engine/plan/message_number.hpp"

namespace benthorix::engine::plan {

namespace {

// Joins several lambdas into one visitor, so std::visit picks the lambda by the scope's type. A
// scope type added to the variant without a lambda here stops the build instead of being skipped.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
// clang 16 has no deduction of aggregate template arguments yet.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// JSON has no NaN or infinity, so these become an absent value; zero and negative numbers pass
// through.
std::optional<double> finite_or_absent(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// The member lists, in key byte order (see core::JsonTreeFields).
template <class Fields, class Scope>
void named_scope_fields(Fields& out, std::string_view kind, const Scope& scope) {
  out.field("kind", kind);
  out.field("label", scope.label);
  out.field("scenarioId", scope.scenario_id);
}

template <class Fields>
void scope_fields(Fields& out, const WarningScope& scope) {
  std::visit(Overloaded{
                 [&](const PrimaryScope&) { out.field("kind", std::string_view("primary")); },
                 [&](const BailoutScope& s) {
                   // The two numbers come before the shared members because "bailoutAtMin" and
                   // "bailoutDepthM" sort before "kind".
                   out.field("bailoutAtMin", finite_or_absent(s.bailout_at_min));
                   out.field("bailoutDepthM", finite_or_absent(s.bailout_depth_m));
                   named_scope_fields(out, "bailout", s);
                 },
                 [&](const LossOfDecoScope& s) { named_scope_fields(out, "lossOfDeco", s); },
                 [&](const ContingencyScope& s) { named_scope_fields(out, "contingency", s); },
                 [&](const OverrunScope& s) { named_scope_fields(out, "overrun", s); },
             },
             scope);
}

template <class Fields>
void plan_warning_fields(Fields& out, const PlanWarning& warning) {
  out.field("code", warning_code_name(warning.code));
  out.field("message", warning.message);
  // The inner scope is the writer of the nested object and hides nothing of the warning; its type
  // depends on the writer in use, hence auto.
  out.object("scope", [&](auto& scope) { scope_fields(scope, warning.scope); });
  out.field("severity", warning_severity_name(warning.severity));
  // An absent time and a time that is not finite both end as null, while 0.0 stays a number.
  out.field("timeMin", warning.time_min ? finite_or_absent(*warning.time_min) : std::nullopt);
}

}  // namespace

std::string_view warning_code_name(WarningCode code) {
  // The code number is the table index: GasShort is 14 and gives "gasShort"; a cast value of 200
  // is past the 90 names and falls back to entry 0.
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
  // Reached only by a number cast to the enum that matches no enumerator.
  return "Warning";
}

std::optional<std::string> scope_prefix(const WarningScope& scope) {
  return std::visit(
      Overloaded{
          [](const PrimaryScope&) -> std::optional<std::string> { return std::nullopt; },
          [](const BailoutScope& s) -> std::optional<std::string> {
            // Both figures are rounded to whole numbers, so 59.5 m at 24.6 min reads "from 60 m at
            // 25 min". Unlike in the JSON, NaN and infinity are printed here.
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
  // The parameter is the function's own vector, so its elements can be moved out, even when a
  // caller passes a copy of the target list.
  warnings.insert(warnings.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

nlohmann::json plan_warning_json(const PlanWarning& warning) {
  nlohmann::json object = nlohmann::json::object();
  core::JsonTreeFields out(object);
  plan_warning_fields(out, warning);
  return object;
}

nlohmann::json write_plan_warnings(const std::vector<PlanWarning>& warnings) {
  // Starts as an array because a default json value is null, which an empty list would then
  // return.
  auto array = nlohmann::json::array();
  for (const auto& warning : warnings) array.push_back(plan_warning_json(warning));
  return array;
}

void write_plan_warnings_field(core::JsonTextFields& out, const std::vector<PlanWarning>& warnings) {
  out.objects("warnings", warnings, [](auto& item, const PlanWarning& warning) { plan_warning_fields(item, warning); });
}

}  // namespace benthorix::engine::plan
