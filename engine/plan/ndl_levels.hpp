#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/input/plan_input.hpp"
#include "engine/plan/level_resolution.hpp"
#include "engine/plan/plan_outcome.hpp"
#include "engine/plan/plan_warning.hpp"
#include "engine/plan/unresolvable_reason.hpp"

// Levels planned "until the no-decompression limit" are turned into minutes levels by planning
// trial dives. Each function has an overload that takes the planner of the trials, so that a test
// can count and steer them; the others plan trials with run_plan.
namespace benthorix::engine::plan {

// Plans one trial dive; owns its input.
using TrialPlanner = std::function<PlanOutcome(input::PlanInput)>;

// Whether a trial dive (the input cut after level `level_index`, which it holds for a time)
// needs a decompression stop: what trial_needs_stop says of its plan.
using TrialJudge = std::function<bool(const input::PlanInput& trial, std::size_t level_index)>;

// The judge that plans each trial with `planner`.
TrialJudge judge_by_planning(TrialPlanner planner);

inline constexpr std::uint32_t kNdlSearchCapMin = 300;      // longest limit the search reports
inline constexpr std::size_t kMaxNoDecoTrials = 2048;     // trials of one plan's search, series included
// The work of one plan's search, series included: each trial costs the levels it plans (those of
// its preceding dives too) and its minutes at the level it tries.
inline constexpr double kMaxNoDecoTrialWork = 2e6;
inline constexpr double kNdlDefaultMarginMin = 3.0;         // margin used for a non-finite one
inline constexpr double kResolvedSafetyStopDepthM = 5.0;    // given to resolved dives without one
inline constexpr double kResolvedSafetyStopDurationMin = 3.0;

// No level of the dive or of its preceding dives is noDeco: plan the input as it is.
struct LevelsUnchanged {
  bool operator==(const LevelsUnchanged&) const = default;
};

// A resolved copy of the input. level_times is present when the planned dive had a noDeco level.
struct LevelsResolved {
  input::PlanInput input{};
  std::vector<PlanWarning> warnings{};
  std::optional<std::vector<LevelResolution>> level_times{};
  bool operator==(const LevelsResolved&) const = default;
};

// The answer of resolve_ndl_levels; an UnresolvableReason means the dive has no schedule.
using ResolvedLevels = std::variant<LevelsUnchanged, LevelsResolved, UnresolvableReason>;

// The answer of ndl_for_level.
struct NdlSearchResult {
  std::optional<std::size_t> limiting_compartment{};  // asked for by the probe flag, found by the search
  std::optional<std::uint32_t> ndl_min{};             // absent: no stop even beyond the cap
  std::uint32_t cap_min = kNdlSearchCapMin;
  bool operator==(const NdlSearchResult&) const = default;
};

// The levels of one dive with their noDeco levels resolved, one resolution per level, and the
// warnings of the search in level order.
struct DiveLevelSearch {
  std::vector<input::DiveLevel> levels{};
  std::vector<LevelResolution> level_times{};
  std::vector<PlanWarning> warnings{};
  bool operator==(const DiveLevelSearch&) const = default;
};

// Resolves the noDeco levels of the planned dive and of its preceding dives (oldest first).
// Unresolvable with NoDecoModeUnsupported when the algorithm has no single no-stop limit.
ResolvedLevels resolve_ndl_levels(const input::PlanInput& plan, const TrialPlanner& planner);
ResolvedLevels resolve_ndl_levels_judged(const input::PlanInput& plan, const TrialJudge& judge);
// With the trials run_plan would plan, each continuing from the levels before it.
ResolvedLevels resolve_ndl_levels(const input::PlanInput& plan);

// The input to plan: the same input when nothing was noDeco, else the resolved copy (its warnings
// and level times dropped); or the diver's message of why it cannot be resolved.
std::expected<input::PlanInput, std::string> resolve_ndl_levels_owned(input::PlanInput plan,
                                                                     const TrialPlanner& planner);
std::expected<input::PlanInput, std::string> resolve_ndl_levels_owned(input::PlanInput plan);

// Resolves the levels of the dive the input describes. dive_number (from 1) names a preceding
// dive in the warnings and is absent for the planned dive.
std::expected<DiveLevelSearch, UnresolvableReason> search_dive_ndl_levels(const input::PlanInput& dive,
                                                                          std::optional<std::size_t> dive_number,
                                                                          const TrialPlanner& planner);
std::expected<DiveLevelSearch, UnresolvableReason> search_dive_ndl_levels_judged(
    const input::PlanInput& dive, std::optional<std::size_t> dive_number, const TrialJudge& judge);

// The no-decompression limit of level `level_index` (from 0), whole minutes, found with at most 16
// trials; with `probe`, also the compartment that limits it. Fails with a message when the
// algorithm has no limit, the level does not exist, or an earlier level is still noDeco.
std::expected<NdlSearchResult, std::string> ndl_for_level(const input::PlanInput& plan, std::size_t level_index,
                                                          bool probe, const TrialPlanner& planner);
std::expected<NdlSearchResult, std::string> ndl_for_level(const input::PlanInput& plan, std::size_t level_index,
                                                          bool probe);

// The compartment with the greatest gfPercent at the end of a trial of `time_min` minutes at the
// level (the later one of equals), or nullopt when the trial reports no tissues.
std::optional<std::size_t> probe_limiting_compartment(const input::PlanInput& plan, std::size_t level_index,
                                                      std::uint32_t time_min, const TrialPlanner& planner);
std::optional<std::size_t> probe_limiting_compartment(const input::PlanInput& plan, std::size_t level_index,
                                                      std::uint32_t time_min);

// Whether a trial outcome needs a decompression stop: it has no schedule, or a Stop row.
bool trial_needs_stop(const PlanOutcome& outcome);

}  // namespace benthorix::engine::plan
