#include "engine/plan/run_plan.hpp"

#include <variant>

#include "engine/plan/dispatch_algorithm.hpp"
#include "engine/plan/ndl_levels.hpp"
#include "engine/plan/plan_issue.hpp"
#include "engine/plan/plan_validation.hpp"

namespace benthorix::engine::plan {

PlanOutcome outcome_without_schedule(UnresolvableReason reason) {
  PlanOutcome outcome;
  outcome.summary.unresolvable = std::move(reason);
  return outcome;
}

PlanOutcome run_plan(input::PlanInput plan, const PlanServices& services) {
  if (auto problem = validate_plan_input(plan)) return outcome_without_schedule(std::move(*problem));

  std::vector<PlanWarning> entry_warnings;
  for (std::size_t i = 0; i < plan.levels.size(); ++i) {
    const auto& level = plan.levels[i];
    if (level.time_mode == input::LevelTimeMode::Minutes && level.bottom_time_min == 0.0)
      push_plan_warning(entry_warnings, report_issue(issue::LevelTimeZero{.level_number = i + 1}, PrimaryScope{}));
  }

  // Trials of the no-decompression search are planned by this same entry, with the same services.
  // With the default services the trials continue from the levels before them, which answers the
  // same in bounded time.
  const TrialPlanner trials = [&services](input::PlanInput trial) { return run_plan(std::move(trial), services); };
  ResolvedLevels levels =
      &services == &default_plan_services() ? resolve_ndl_levels(plan) : resolve_ndl_levels(plan, trials);

  if (auto* reason = std::get_if<UnresolvableReason>(&levels)) return outcome_without_schedule(std::move(*reason));
  if (std::holds_alternative<LevelsUnchanged>(levels))
    return dispatch_algorithm(std::move(plan), std::move(entry_warnings), services);

  auto& resolved = std::get<LevelsResolved>(levels);
  PlanOutcome outcome = dispatch_algorithm(std::move(resolved.input), std::move(entry_warnings), services);
  if (!outcome.summary.unresolvable) outcome.level_times = std::move(resolved.level_times);
  std::vector<PlanWarning> warnings = std::move(resolved.warnings);
  append_plan_warnings(warnings, std::move(outcome.warnings));
  outcome.warnings = std::move(warnings);
  return outcome;
}

PlanOutcome run_plan(input::PlanInput plan) { return run_plan(std::move(plan), default_plan_services()); }

}  // namespace benthorix::engine::plan
