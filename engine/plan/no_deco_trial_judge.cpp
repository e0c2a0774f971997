/*
 * Builds the function that tells whether a trial dive needs a decompression stop. The algorithm in
 * the config picks a tissue model once, and the returned judge then sorts each trial it is given:
 * one the model can continue goes to a shared NoDecoTrials, anything else to a full run_plan. The
 * full route is made first because it is also the whole answer for algorithms with no model here.
 */
#include "engine/plan/no_deco_trial_judge.hpp"

#include <memory>
#include <utility>

#include "engine/plan/plan_validation.hpp"
#include "engine/plan/run_plan.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"
#include "engine/planner/no_deco_trials.hpp"
#include "engine/thalmann/thalmann_scenario.hpp"

namespace benthorix::engine::plan {
namespace {

using input::DecoAlgorithm;
using input::PlanInput;

bool all_minutes(const std::vector<input::DiveLevel>& levels) {
  for (const auto& level : levels)
    if (level.time_mode != input::LevelTimeMode::Minutes) return false;
  return true;
}

// Trials the search makes: minutes levels only, no safety stop, on the algorithm the judge models.
bool continues(const PlanInput& trial, const input::PlanConfig& expected) {
  if (trial.config.algorithm != expected.algorithm || trial.config.safety_stop) return false;
  // The variant counts only for Thalmann, whose model is built from it; a Bühlmann trial may carry
  // another value and still continue.
  if (expected.algorithm == DecoAlgorithm::Thalmann && trial.config.thalmann_variant != expected.thalmann_variant)
    return false;
  if (!all_minutes(trial.levels)) return false;
  for (const auto& dive : trial.preceding_dives)
    if (!all_minutes(dive.levels)) return false;
  return true;
}

template <class Model>
TrialJudge continuing_judge(Model model, const input::PlanConfig& config, TrialJudge whole) {
  // Copies of the judge share this object, so they also share the work it keeps between trials.
  // The config is captured by value and may go out of scope before the judge.
  auto trials = std::make_shared<planner::NoDecoTrials<Model>>(std::move(model));
  return [trials, whole = std::move(whole), expected = config](const PlanInput& trial, std::size_t level_index) {
    if (!continues(trial, expected)) return whole(trial, level_index);
    // run_plan refuses what validation refuses: no schedule, so a stop is needed.
    if (validate_plan_input(trial)) return true;
    return trials->needs_stop(trial, level_index);
  };
}

}  // namespace

TrialJudge planned_trial_judge(const input::PlanConfig& config) {
  TrialJudge whole = judge_by_planning([](PlanInput trial) { return run_plan(std::move(trial)); });
  switch (config.algorithm) {
    case DecoAlgorithm::Buhlmann:
      return continuing_judge(planner::buhlmann::Zhl16c{}, config, std::move(whole));
    case DecoAlgorithm::Thalmann:
      return continuing_judge(thalmann::thalmann_model_for(config.thalmann_variant), config, std::move(whole));
    default:
      return whole;
  }
}

}  // namespace benthorix::engine::plan
