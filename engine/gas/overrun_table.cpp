/*
 * Plans each overrun row of an input as a separate dive. overrun_table resolves the levels, then
 * cleans and caps the rows; next_overrun_scenario applies one row to a copy of the input, plans
 * it, and derives the nested bailouts or lost-gas cases from that same changed copy. The row's id
 * and caption are built once and prefix the nested ids and scopes, which ties a warning to its
 * scenario. A row's warnings stay in its own output, while the note on dropped rows goes to the
 * caller's list.
 */
#include "engine/gas/overrun_table.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>

#include "engine/gas/finish_scenario.hpp"
#include "engine/gas/loss_of_deco_gas.hpp"
#include "engine/gas/oc_bailout_scenarios.hpp"
#include "engine/plan/ndl_levels.hpp"
#include "engine/plan/plan_input_copies.hpp"
#include "engine/plan/plan_issue.hpp"
#include "engine/plan/run_plan.hpp"

namespace benthorix::engine::gas {
namespace {

double usable_value(double value) {
  if (!std::isfinite(value)) return 0.0;
  return value > 0.0 ? value : 0.0;  // also turns −0 into 0
}

plan::OverrunScope overrun_scope(const OverrunContext& row) {
  return plan::OverrunScope{.scenario_id = row.id, .label = "Overrun " + row.caption};
}

}  // namespace

std::string overrun_number_text(double value) {
  // −0 compares equal to 0, so this assignment drops its sign. Otherwise to_chars would write
  // "-0", and the id would differ from that of a plain 0.
  if (value == 0.0) value = 0.0;
  // Fixed notation of the largest double takes 309 digits.
  std::array<char, 400> text{};
  // Without a precision, to_chars writes the fewest digits that read back as the same double. Tiny
  // values are longer than huge ones: 5e-324 takes 326 characters, still within the buffer, so the
  // error code is not looked at.
  const auto written = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  return std::string(text.data(), written.ptr);
}

std::vector<input::OverrunRow> usable_overrun_rows(std::span<const input::OverrunRow> rows) {
  std::vector<input::OverrunRow> usable;
  for (const input::OverrunRow& row : rows) {
    const input::OverrunRow cleaned{.extra_time_min = usable_value(row.extra_time_min),
                                    .extra_depth_m = usable_value(row.extra_depth_m)};
    // {5, -2} is kept as {5, 0}, while {-5, 0} becomes {0, 0} and is dropped.
    if (cleaned.extra_time_min > 0.0 || cleaned.extra_depth_m > 0.0) usable.push_back(cleaned);
  }
  return usable;
}

// Both numbers are written even when one is 0, as in "ovr:10x0". Rows with equal values get equal
// ids.
std::string overrun_scenario_id(double extra_time_min, double extra_depth_m) {
  return fmt::format("ovr:{}x{}", overrun_number_text(extra_time_min), overrun_number_text(extra_depth_m));
}

std::string overrun_caption(double extra_time_min, double extra_depth_m) {
  const bool has_time = extra_time_min > 0.0;
  const bool has_depth = extra_depth_m > 0.0;
  if (has_time && has_depth)
    return fmt::format("+{} min / +{} m", overrun_number_text(extra_time_min), overrun_number_text(extra_depth_m));
  if (has_time) return fmt::format("+{} min", overrun_number_text(extra_time_min));
  if (has_depth) return fmt::format("+{} m", overrun_number_text(extra_depth_m));
  return "+0 min";
}

std::optional<input::PlanInput> overrun_input(const input::PlanInput& input, double extra_time_min,
                                              double extra_depth_m) {
  if (input.levels.empty()) return std::nullopt;
  double deepest_m = NAN;
  // fmax ignores a NaN operand, so the NaN start gives way to the first numeric depth and remains
  // only if there is none. The threshold is then NaN too, no level matches, and the result is
  // nullopt.
  for (const input::DiveLevel& level : input.levels) deepest_m = std::fmax(deepest_m, level.depth_m);
  const double threshold_m = deepest_m - 1e-9;
  std::optional<std::size_t> overrun_level;
  for (std::size_t i = 0; i < input.levels.size(); ++i) {
    // Later matches overwrite earlier ones: with levels of 30, 20 and 30 m the index ends at 2.
    // Depths within 1e-9 m of the deepest count as equally deep.
    if (input.levels[i].depth_m >= threshold_m) overrun_level = i;
  }
  if (!overrun_level) return std::nullopt;
  input::PlanInput changed = plan::clone_plan_input(input);
  changed.levels[*overrun_level].depth_m += extra_depth_m;
  changed.levels[*overrun_level].bottom_time_min += extra_time_min;
  changed.config.overrun_config.reset();
  return changed;
}

plan::WarningScope make_overrun_bailout_header(const OverrunContext& row, std::string_view id, std::string_view label) {
  return plan::OverrunScope{.scenario_id = fmt::format("{}/{}", row.id, id),
                            .label = fmt::format("Overrun {} - bailout on {}", row.caption, label)};
}

plan::WarningScope make_overrun_lost_gas_scope(const OverrunContext& row, std::string_view id, std::string_view label) {
  return plan::OverrunScope{.scenario_id = fmt::format("{}/{}", row.id, id),
                            .label = fmt::format("Overrun {} - {}", row.caption, label)};
}

std::optional<OverrunScenario> next_overrun_scenario(const input::OverrunRow& row, const input::PlanInput& input,
                                                     double base_runtime_min) {
  const double extra_time_min = row.extra_time_min;
  const double extra_depth_m = row.extra_depth_m;
  auto changed = overrun_input(input, extra_time_min, extra_depth_m);
  if (!changed) return std::nullopt;
  const OverrunContext context{.id = overrun_scenario_id(extra_time_min, extra_depth_m),
                               .caption = overrun_caption(extra_time_min, extra_depth_m)};
  const plan::WarningScope scope = overrun_scope(context);
  const bool is_closed_circuit = changed->config.ccr_mode;

  // A clone is planned because the changed input is needed again for the nested scenarios.
  OverrunScenario scenario{.output = plan::run_plan(plan::clone_plan_input(*changed)),
                           .id = context.id,
                           .label = context.caption,
                           .extra_time_min = extra_time_min,
                           .extra_depth_m = extra_depth_m};
  plan::PlanOutcome& outcome = scenario.output;
  outcome.series.reset();
  finish_scenario(outcome, scope, !is_closed_circuit);
  // With a multiple of 5 and a base of 40 min, the note appears above 200 min. A base of 0 or less
  // turns the check off.
  if (base_runtime_min > 0.0 && outcome.summary.total_runtime_min > kBailoutRuntimeMultiple * base_runtime_min) {
    // The overrun stays listed; the note says its runtime is beyond what counts as survivable.
    plan::push_plan_warning(outcome.warnings, plan::report_issue(plan::issue::BailoutScenariosOmittedRuntime{
                                                                     .omitted = 1,
                                                                     .runtime_multiple = kBailoutRuntimeMultiple,
                                                                     .loop_runtime_min = base_runtime_min},
                                                                 scope));
  }
  // An unresolvable plan is still returned with its warnings, but gets no nested scenarios.
  if (outcome.summary.unresolvable) return scenario;

  if (is_closed_circuit) {
    std::vector<plan::PlanWarning> bailout_warnings;
    const ScenarioHeaderMaker header = [&context](std::string_view id, std::string_view label, double, double) {
      return make_overrun_bailout_header(context, id, label);
    };
    auto bailouts = oc_bailout_scenarios(*changed, bailout_warnings, header);
    if (bailouts) {
      scenario.bailouts = std::move(bailouts->scenarios);
      // The header maker receives the bare id and adds the row id itself. This step brings the
      // scenario's own id to the same form, such as "ovr:10x0/all", so both places must use the
      // same separator.
      for (BailoutScenario& bailout : scenario.bailouts) bailout.id = fmt::format("{}/{}", context.id, bailout.id);
      for (plan::PlanWarning& warning : bailout_warnings) {
        // A primary scope carries no trace of the overrun, so the row's scope replaces it and its
        // prefix goes into the message. Warnings that already have another scope pass unchanged.
        if (std::holds_alternative<plan::PrimaryScope>(warning.scope)) {
          warning.message = plan::prefix_warning_message(scope, warning.message);
          warning.scope = scope;
        }
        plan::push_plan_warning(outcome.warnings, std::move(warning));
      }
    }
  } else {
    const LostGasScopeMaker lost_gas_scope = [&context](std::string_view id, std::string_view label) {
      return make_overrun_lost_gas_scope(context, id, label);
    };
    scenario.loss_of_deco = loss_of_deco_gas(*changed, lost_gas_scope, true);
    for (LostGasScenario& lost : scenario.loss_of_deco) lost.id = fmt::format("{}/{}", context.id, lost.id);
  }
  return scenario;
}

std::vector<OverrunScenario> overrun_table(const input::PlanInput& input, double base_runtime_min,
                                           std::vector<plan::PlanWarning>& warnings) {
  std::vector<OverrunScenario> scenarios;
  auto resolved = plan::resolve_ndl_levels_owned(plan::clone_plan_input(input));
  if (!resolved) return scenarios;
  const auto& config = resolved->config.overrun_config;
  if (!config || !config->enabled) return scenarios;
  std::vector<input::OverrunRow> rows = usable_overrun_rows(config->rows);
  // Cleaning comes first, so rows with nothing to add take up no places. With 8 usable rows the
  // note reports 2 omitted, which has to be counted before the resize.
  if (rows.size() > kMaxOverrunRows) {
    plan::push_plan_warning(warnings, plan::report_issue(plan::issue::OverrunRowsTruncated{
                                                             .omitted = rows.size() - kMaxOverrunRows,
                                                             .cap = kMaxOverrunRows},
                                                         plan::PrimaryScope{}));
    rows.resize(kMaxOverrunRows);
  }
  for (const input::OverrunRow& row : rows) {
    if (auto scenario = next_overrun_scenario(row, *resolved, base_runtime_min)) scenarios.push_back(std::move(*scenario));
  }
  return scenarios;
}

}  // namespace benthorix::engine::gas
