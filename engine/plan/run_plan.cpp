#include "engine/plan/run_plan.hpp"

#include <fmt/format.h>

#include <utility>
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

namespace {

// The rows an answer writes: the schedule, the reference schedule of the gradient-factor solver,
// and a row for every two ceiling samples of a solver's timeline, each about half a row long.
std::size_t answered_rows(const PlanOutcome& outcome) {
  std::size_t rows = outcome.steps.size();
  std::size_t samples = 0;
  if (outcome.gf_solver_output) {
    rows += outcome.gf_solver_output->thalmann_steps.size();
    samples += outcome.gf_solver_output->timeline.size();
  }
  if (outcome.hybrid_output) samples += outcome.hybrid_output->timeline.size();
  return rows + samples / 2;
}

// A planned dive whose schedule is longer than one answer holds comes back without it, its
// warnings kept.
PlanOutcome within_answer_bound(PlanOutcome outcome, bool has_tissues) {
  const std::size_t limit = has_tissues ? kMaxAnsweredRowsWithTissues : kMaxAnsweredRows;
  if (outcome.summary.unresolvable || answered_rows(outcome) <= limit) return outcome;
  PlanOutcome bounded = outcome_without_schedule(UnresolvableReason{
      .reason = UnresolvableKind::InvalidRequest,
      .detail = fmt::format("The dive's schedule has {} steps, more than the {} one plan answers with{}, so it has "
                            "no schedule. Shorten the levels or plan fewer of them{}, and plan again.",
                            answered_rows(outcome), limit, has_tissues ? " when it shows the tissues" : "",
                            has_tissues ? ", or leave out the tissues" : "")});
  bounded.warnings = std::move(outcome.warnings);
  return bounded;
}

}  // namespace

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
  const bool has_tissues = plan.config.include_tissues;
  if (std::holds_alternative<LevelsUnchanged>(levels))
    return within_answer_bound(dispatch_algorithm(std::move(plan), std::move(entry_warnings), services), has_tissues);

  auto& resolved = std::get<LevelsResolved>(levels);
  PlanOutcome outcome = dispatch_algorithm(std::move(resolved.input), std::move(entry_warnings), services);
  if (!outcome.summary.unresolvable) outcome.level_times = std::move(resolved.level_times);
  std::vector<PlanWarning> warnings = std::move(resolved.warnings);
  append_plan_warnings(warnings, std::move(outcome.warnings));
  outcome.warnings = std::move(warnings);
  return within_answer_bound(std::move(outcome), has_tissues);
}

PlanOutcome run_plan(input::PlanInput plan) { return run_plan(std::move(plan), default_plan_services()); }

}  // namespace benthorix::engine::plan
