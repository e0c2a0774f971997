/*
 * Replaces levels held until the no-decompression limit by levels with a time in minutes, asking a
 * judge whether trial dives need a stop. Work goes in dive order, preceding dives first, because
 * each trial contains the resolved levels and dives before it. For one level the trial time
 * doubles until a stop is needed and is then bisected, and the margin is taken off the limit
 * found. The searches of one plan draw on a shared budget, and the first failure ends the whole
 * resolution.
 */
#include "engine/plan/ndl_levels.hpp"

#include <bit>
#include <cmath>
#include <fmt/format.h>

#include "engine/plan/no_deco_trial_judge.hpp"
#include "engine/plan/plan_input_copies.hpp"
#include "engine/plan/plan_issue.hpp"
#include "engine/plan/run_plan.hpp"

namespace benthorix::engine::plan {
namespace {

using input::DecoAlgorithm;
using input::DiveLevel;
using input::LevelTimeMode;
using input::PlanInput;

constexpr std::uint32_t kFirstTrialMin = 1;
// A trial this long without a stop shows that the limit lies above what the search reports.
constexpr std::uint32_t kFirstTrialBeyondCapMin = kNdlSearchCapMin + 1;

bool has_no_deco_limit(DecoAlgorithm algorithm) {
  return algorithm == DecoAlgorithm::Buhlmann || algorithm == DecoAlgorithm::Thalmann;
}

bool is_no_deco(const DiveLevel& level) { return level.time_mode == LevelTimeMode::NoDeco; }

bool has_no_deco_level(const std::vector<DiveLevel>& levels) {
  for (const DiveLevel& level : levels)
    if (is_no_deco(level)) return true;
  return false;
}

// Default of ndl_for_level and of the probe when no planner is passed; resolve_ndl_levels without
// one uses planned_trial_judge instead.
TrialPlanner plan_with_run_plan() {
  return [](PlanInput trial) { return run_plan(std::move(trial)); };
}

std::expected<NdlSearchResult, std::string> ndl_for_level_judged(const PlanInput& plan, std::size_t level_index,
                                                                 const TrialJudge& judge);

// The input cut after level i, with level i held for `time_min` and no safety stop.
PlanInput trial_input(const PlanInput& plan, std::size_t level_index, std::uint32_t time_min, bool include_tissues) {
  PlanInput trial = clone_plan_input(plan);
  // The level must exist: for a larger index, resize would append default levels and the trial
  // would be planned on those.
  trial.levels.resize(level_index + 1);
  DiveLevel& level = trial.levels[level_index];
  level.time_mode = LevelTimeMode::Minutes;
  level.bottom_time_min = static_cast<double>(time_min);
  trial.config.safety_stop.reset();
  trial.config.include_tissues = include_tissues;
  return trial;
}

// IEEE 754 total order of doubles: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
std::int64_t total_order_key(double value) {
  // A negative double reads as a negative integer that rises with its magnitude, so flipping the
  // other 63 bits reverses the order. -0.0 is INT64_MIN and becomes -1, just below the key 0 of
  // +0.0.
  const auto bits = std::bit_cast<std::int64_t>(value);
  return bits < 0 ? bits ^ INT64_MAX : bits;
}

}  // namespace

TrialJudge judge_by_planning(TrialPlanner planner) {
  // The judge only borrows the trial while a planner takes ownership, hence the clone. The level
  // index goes unused because the whole trial is planned.
  return [planner = std::move(planner)](const PlanInput& trial, std::size_t) {
    return trial_needs_stop(planner(clone_plan_input(trial)));
  };
}

bool trial_needs_stop(const PlanOutcome& outcome) {
  // A trial without a schedule counts as too long, so the search goes on to shorter times. Below,
  // only Stop rows count; a SafetyStop row does not.
  if (outcome.summary.unresolvable) return true;
  for (const auto& row : outcome.steps)
    if (row.step_type == core::StepType::Stop) return true;
  return false;
}

std::optional<std::size_t> probe_limiting_compartment(const PlanInput& plan, std::size_t level_index,
                                                      std::uint32_t time_min, const TrialPlanner& planner) {
  // Tissues are requested just for this plan; the trials of the search run without them.
  const PlanOutcome outcome = planner(trial_input(plan, level_index, time_min, true));
  if (outcome.steps.empty()) return std::nullopt;
  const auto& tissues = outcome.steps.back().tissues;
  if (!tissues || tissues->empty()) return std::nullopt;
  const planner::CompartmentReport* best = &tissues->front();
  // With >= a later equal report wins. Comparing keys instead of doubles gives NaN a fixed place:
  // a positive NaN beats every number and a negative one loses to all.
  for (const auto& report : *tissues)
    if (total_order_key(report.gf_percent) >= total_order_key(best->gf_percent)) best = &report;
  return best->compartment;
}

std::optional<std::size_t> probe_limiting_compartment(const PlanInput& plan, std::size_t level_index,
                                                      std::uint32_t time_min) {
  return probe_limiting_compartment(plan, level_index, time_min, plan_with_run_plan());
}

std::expected<NdlSearchResult, std::string> ndl_for_level(const PlanInput& plan, std::size_t level_index, bool probe,
                                                          const TrialPlanner& planner) {
  auto result = ndl_for_level_judged(plan, level_index, judge_by_planning(planner));
  // The probe plans one more dive after the search. It is skipped when no limit was found or the
  // limit is 0, as there is then no time to hold the level for.
  if (result && probe && result->ndl_min && *result->ndl_min > 0)
    result->limiting_compartment = probe_limiting_compartment(plan, level_index, *result->ndl_min, planner);
  return result;
}

namespace {

std::expected<NdlSearchResult, std::string> ndl_for_level_judged(const PlanInput& plan, std::size_t level_index,
                                                                 const TrialJudge& judge) {
  // All checks come before the first trial, so a refused request costs no planning.
  if (!has_no_deco_limit(plan.config.algorithm))
    return std::unexpected("A no-decompression limit is available for Bühlmann and Thalmann only.");
  // Must precede the loop below, which indexes the levels before this one, and trial_input, which
  // needs the level to exist. Messages count from 1: index 3 in a plan of two levels is reported
  // as level 4.
  if (level_index >= plan.levels.size())
    return std::unexpected(fmt::format("Level {} does not exist; the plan has {} level(s).", level_index + 1,
                                       plan.levels.size()));
  bool earlier_no_deco = false;
  // Levels after this one may still be noDeco, since the trials cut them off.
  for (std::size_t i = 0; i < level_index; ++i) earlier_no_deco = earlier_no_deco || is_no_deco(plan.levels[i]);
  for (const auto& dive : plan.preceding_dives) earlier_no_deco = earlier_no_deco || has_no_deco_level(dive.levels);
  if (earlier_no_deco)
    return std::unexpected("Earlier no-deco levels must be resolved to minutes before this one is searched.");

  const auto is_good = [&](std::uint32_t time_min) {
    return !judge(trial_input(plan, level_index, time_min, false), level_index);
  };

  // Gives the loop below a known good time to start from; a stop after one minute already means a
  // limit of 0.
  if (!is_good(kFirstTrialMin)) return NdlSearchResult{.ndl_min = 0};

  // From here good is a time without a stop and bad, once set, a time with one. The search relies
  // on every time longer than a bad one being bad too.
  std::uint32_t good = kFirstTrialMin;
  std::uint32_t bad = 0;
  for (std::uint32_t candidate = 2;; candidate *= 2) {
    // The doublings run 2, 4 and so on to 256; the next, 512, is replaced by 301. The loop leaves
    // there at the latest, so candidate cannot overflow.
    const std::uint32_t trial = candidate <= kNdlSearchCapMin ? candidate : kFirstTrialBeyondCapMin;
    if (!is_good(trial)) {
      bad = trial;
      break;
    }
    // The absent limit tells this case from a limit of exactly 300, where 301 needs a stop.
    if (trial == kFirstTrialBeyondCapMin) return NdlSearchResult{};
    good = trial;
  }
  // Ends when bad is good + 1, which makes good the longest whole minute without a stop. For a
  // limit of 100 the search starts with good 64 and bad 128, tries 96, 112, 104, 100, 102 and 101,
  // and ends with good 100.
  while (bad - good >= 2) {
    const std::uint32_t mid = good + (bad - good) / 2;
    if (is_good(mid))
      good = mid;
    else
      bad = mid;
  }
  return NdlSearchResult{.ndl_min = good};
}

}  // namespace

std::expected<NdlSearchResult, std::string> ndl_for_level(const PlanInput& plan, std::size_t level_index,
                                                          bool probe) {
  return ndl_for_level(plan, level_index, probe, plan_with_run_plan());
}

std::expected<DiveLevelSearch, UnresolvableReason> search_dive_ndl_levels(const PlanInput& dive,
                                                                          std::optional<std::size_t> dive_number,
                                                                          const TrialPlanner& planner) {
  return search_dive_ndl_levels_judged(dive, dive_number, judge_by_planning(planner));
}

namespace {

// The trials one plan's search may still make, over all the dives of its series.
struct TrialBudget {
  // The searches of one plan get the same object by reference, so trials of one level leave fewer
  // for later ones.
  std::size_t trials_left = kMaxNoDecoTrials;
  double work_left = kMaxNoDecoTrialWork;
  bool is_overdrawn = false;  // a trial was asked for past the budget
};

// A trial of two levels after a preceding dive of three, held for 64 minutes, costs 2 + 3 + 64 =
// 69. fmax turns a NaN or negative time into 0.
double trial_work(const PlanInput& trial, std::size_t level_index) {
  double work = static_cast<double>(trial.levels.size());
  for (const auto& dive : trial.preceding_dives) work += static_cast<double>(dive.levels.size());
  if (level_index < trial.levels.size()) work += std::fmax(trial.levels[level_index].bottom_time_min, 0.0);
  return work;
}

UnresolvableReason trials_spent_reason() {
  return UnresolvableReason{
      .reason = UnresolvableKind::InvalidRequest,
      .detail = fmt::format("The levels set to \"until the no-decompression limit\" take more trial dives to resolve "
                            "than one plan's search makes (at most {}, fewer with many levels or earlier dives), so "
                            "the dive has no schedule. Give some of "
                            "them a time in minutes, or plan fewer of them, and plan again.",
                            kMaxNoDecoTrials)};
}

std::expected<DiveLevelSearch, UnresolvableReason> search_dive_levels(const PlanInput& dive,
                                                                      std::optional<std::size_t> dive_number,
                                                                      const TrialJudge& judge, TrialBudget& budget) {
  // A trial past the budget needs a stop, which ends the level's search at once.
  const TrialJudge counted = [&judge, &budget](const PlanInput& trial, std::size_t level_index) {
    const double work = trial_work(trial, level_index);
    if (budget.trials_left == 0 || !(work <= budget.work_left)) {
      // The answer true is no finding about the dive here. The flag stays set, so the caller
      // discards whatever limit comes out of this search.
      budget.is_overdrawn = true;
      return true;
    }
    --budget.trials_left;
    budget.work_left -= work;
    return judge(trial, level_index);
  };
  // Resolved levels are written back into this copy, so trials of later levels see the earlier
  // ones in minutes, as ndl_for_level_judged demands.
  PlanInput trial_plan = clone_plan_input(dive);
  DiveLevelSearch search;
  for (std::size_t i = 0; i < trial_plan.levels.size(); ++i) {
    DiveLevel& level = trial_plan.levels[i];
    // Minutes levels need no trial but still get an entry, which keeps level_times at one per
    // level.
    if (!is_no_deco(level)) {
      search.level_times.push_back(LevelResolution{.level_index = i,
                                                   .time_mode = LevelTimeMode::Minutes,
                                                   .margin_min = 0.0,
                                                   .resolved_min = level.bottom_time_min});
      continue;
    }
    const issue::LevelRef where{.level_number = i + 1, .dive_number = dive_number};

    const double entered = level.ndl_margin_min;
    double margin = kNdlDefaultMarginMin;
    // A non-finite margin keeps the default of 3, and a negative one or -0.0 becomes +0.0, so the
    // level times do not report -0.0.
    if (std::isfinite(entered)) margin = entered > 0.0 ? entered : 0.0;
    // signbit is needed for -0.0, which compares equal to 0 and passes the < test unnoticed.
    const bool margin_changed = !std::isfinite(entered) || entered < 0.0 || std::signbit(entered);
    if (margin_changed)
      push_plan_warning(search.warnings,
                        report_issue(issue::NoDecoMarginInvalid{.level = where, .margin_used_min = margin}, PrimaryScope{}));

    const auto limit = ndl_for_level_judged(trial_plan, i, counted);
    // Checked before the limit, because an overdrawn search can still return one that rests on
    // refused trials.
    if (budget.is_overdrawn) return std::unexpected(trials_spent_reason());
    // Every message of the limit search ends the dive under this one kind, be it the algorithm or
    // a preceding dive that is still noDeco.
    if (!limit)
      return std::unexpected(UnresolvableReason{.reason = UnresolvableKind::NoDecoModeUnsupported, .detail = limit.error()});

    double time_min = 0.0;
    if (limit->ndl_min) {
      // A limit of 23 with margin 3 leaves 20 minutes; a limit of 3 leaves 0, which is planned but
      // warned about.
      const double remaining = static_cast<double>(*limit->ndl_min) - margin;
      if (remaining <= 0.0)
        push_plan_warning(search.warnings,
                          report_issue(issue::NoDecoTimeExhausted{.level = where, .ndl_min = *limit->ndl_min,
                                                                  .margin_min = margin},
                                       PrimaryScope{}));
      time_min = std::fmax(remaining, 0.0);
    } else {
      // The cap stands in for the unknown limit, so margin 3 gives 300 - 3 = 297 minutes.
      time_min = std::fmax(static_cast<double>(limit->cap_min) - margin, 0.0);
      push_plan_warning(search.warnings,
                        report_issue(issue::NoDecoLimitBeyondCap{.level = where, .planned_time_min = time_min,
                                                                 .search_cap_min = limit->cap_min},
                                     PrimaryScope{}));
    }

    // Only mode and time change; the level keeps its margin as entered.
    level.time_mode = LevelTimeMode::Minutes;
    level.bottom_time_min = time_min;
    search.level_times.push_back(LevelResolution{.level_index = i,
                                                 .time_mode = LevelTimeMode::NoDeco,
                                                 .ndl_min = limit->ndl_min,
                                                 .margin_min = margin,
                                                 .resolved_min = time_min});
  }
  search.levels = std::move(trial_plan.levels);
  return search;
}

}  // namespace

std::expected<DiveLevelSearch, UnresolvableReason> search_dive_ndl_levels_judged(
    const PlanInput& dive, std::optional<std::size_t> dive_number, const TrialJudge& judge) {
  // A dive searched on its own gets a full budget; dives of a series share one in
  // resolve_ndl_levels_judged.
  TrialBudget budget;
  return search_dive_levels(dive, dive_number, judge, budget);
}

ResolvedLevels resolve_ndl_levels(const PlanInput& plan, const TrialPlanner& planner) {
  return resolve_ndl_levels_judged(plan, judge_by_planning(planner));
}

ResolvedLevels resolve_ndl_levels_judged(const PlanInput& plan, const TrialJudge& judge) {
  bool any_no_deco = has_no_deco_level(plan.levels);
  for (const auto& dive : plan.preceding_dives) any_no_deco = any_no_deco || has_no_deco_level(dive.levels);
  if (!any_no_deco) return LevelsUnchanged{};

  // Checked after the noDeco test, so a plan of minutes levels passes with any algorithm.
  if (!has_no_deco_limit(plan.config.algorithm))
    return UnresolvableReason{
        .reason = UnresolvableKind::NoDecoModeUnsupported,
        .detail = "A level set to \"until the no-decompression limit\" can only be planned with Bühlmann or "
                  "Thalmann: this algorithm has no single no-stop limit to stop at, so the dive has no schedule. "
                  "Choose Bühlmann or Thalmann, or give the level a time in minutes."};

  // Given only to dives that had a noDeco level and have no safety stop configured.
  const input::SafetyStopConfig resolved_stop{.depth_m = kResolvedSafetyStopDepthM,
                                              .duration_min = kResolvedSafetyStopDurationMin};
  TrialBudget budget;
  LevelsResolved resolved{.input = clone_plan_input(plan)};
  PlanInput& copy = resolved.input;

  // The order matters: dive d takes the dives before it from copy, where they are already in
  // minutes. Dives still holding noDeco levels would make the limit search refuse.
  for (std::size_t d = 0; d < copy.preceding_dives.size(); ++d) {
    input::PrecedingDive& dive = copy.preceding_dives[d];
    input::PlanConfig dive_config = clone_plan_config(dive.config ? *dive.config : plan.config);
    // Algorithm and variant come from the plan even when the dive has its own config, so the whole
    // series is planned with one model.
    dive_config.algorithm = plan.config.algorithm;
    dive_config.thalmann_variant = plan.config.thalmann_variant;
    if (has_no_deco_level(dive.levels)) {
      PlanInput dive_input;
      dive_input.config = clone_plan_config(dive_config);
      dive_input.levels = dive.levels;
      dive_input.gases = clone_planned_gases(dive.gases);
      dive_input.preceding_dives =
          clone_preceding_dives(std::span(copy.preceding_dives).first(d));
      dive_input.start_offset_min = dive.start_offset_min;
      auto search = search_dive_levels(dive_input, d + 1, judge, budget);
      // A failed dive ends the resolution, and the warnings collected so far are dropped with it.
      if (!search) return std::move(search.error());
      dive.levels = std::move(search->levels);
      append_plan_warnings(resolved.warnings, std::move(search->warnings));
      if (!dive_config.safety_stop) dive_config.safety_stop = resolved_stop;
    }
    // Every preceding dive leaves with a config of its own, taken before the planned dive may be
    // given a safety stop below.
    dive.config = std::move(dive_config);
  }

  if (has_no_deco_level(plan.levels)) {
    // Searches copy and not plan, because the preceding dives of copy are resolved by now.
    auto search = search_dive_levels(copy, std::nullopt, judge, budget);
    if (!search) return std::move(search.error());
    copy.levels = std::move(search->levels);
    append_plan_warnings(resolved.warnings, std::move(search->warnings));
    if (!copy.config.safety_stop) copy.config.safety_stop = resolved_stop;
    // Set only here, so it stays absent when just preceding dives had noDeco levels; their own
    // level times are not passed on.
    resolved.level_times = std::move(search->level_times);
  }
  return resolved;
}

ResolvedLevels resolve_ndl_levels(const PlanInput& plan) {
  return resolve_ndl_levels_judged(plan, planned_trial_judge(plan.config));
}

std::expected<PlanInput, std::string> resolve_ndl_levels_owned(PlanInput plan, const TrialPlanner& planner) {
  ResolvedLevels answer = resolve_ndl_levels(plan, planner);
  if (auto* resolved = std::get_if<LevelsResolved>(&answer)) return std::move(resolved->input);
  if (auto* reason = std::get_if<UnresolvableReason>(&answer)) return std::unexpected(std::move(reason->detail));
  // Only LevelsUnchanged is left here, so the caller gets its own input back.
  return plan;
}

std::expected<PlanInput, std::string> resolve_ndl_levels_owned(PlanInput plan) {
  ResolvedLevels answer = resolve_ndl_levels(plan);
  if (auto* resolved = std::get_if<LevelsResolved>(&answer)) return std::move(resolved->input);
  if (auto* reason = std::get_if<UnresolvableReason>(&answer)) return std::unexpected(std::move(reason->detail));
  return plan;
}

}  // namespace benthorix::engine::plan
