#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "engine/core/water.hpp"
#include "engine/gas/scenario_spec.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/planner/deco_model.hpp"
#include "engine/planner/scenario_planner.hpp"
#include "engine/planner/series_replay.hpp"

namespace benthorix::engine::planner {

// The trials of the no-decompression search planned with one model, each continuing from the
// state after the levels before the one it tries rather than planning those again. A trial is
// a dive cut after level `level_index`, every level a minutes level and no safety stop; the
// answer is whether its plan holds a decompression stop or has no schedule, as the whole plan
// would say. The caller validates the trial first. Not shared between threads.
template <DecoModel Model>
class NoDecoTrials {
 public:
  explicit NoDecoTrials(Model model) : model_(std::move(model)) {}

  bool needs_stop(const input::PlanInput& trial, std::size_t level_index) {
    if (!reusable(trial, level_index)) restart(trial);
    input_->levels = trial.levels;
    prefix_->fly_trial_prefix(level_index);
    detail::ScenarioPlanner<Model> run = *prefix_;
    return run.trial_needs_stop(level_index);
  }

 private:
  // The planner stands after levels the trial shares, on the same dive settings and with the
  // same deepest level, which shapes the descent and the switch checks from the start.
  bool reusable(const input::PlanInput& trial, std::size_t level_index) const {
    if (!prefix_ || prefix_->levels_flown() > level_index || level_index >= trial.levels.size()) return false;
    const input::PlanInput& held = *input_;
    if (!(held.config == trial.config && held.gases == trial.gases && held.preceding_dives == trial.preceding_dives &&
          held.start_offset_min == trial.start_offset_min &&
          held.surface_interval_override_min == trial.surface_interval_override_min))
      return false;
    double deepest = 0.0;
    for (const auto& level : trial.levels) deepest = std::fmax(deepest, detail::level_depth(level));
    if (deepest != prefix_->deepest_level_m()) return false;
    for (std::size_t i = 0; i < prefix_->levels_flown(); ++i)
      if (!(held.levels[i] == trial.levels[i])) return false;
    return true;
  }

  void restart(const input::PlanInput& trial) {
    prefix_.reset();
    input_ = std::make_unique<input::PlanInput>(trial);
    const double surface_bar = core::surface_pressure_at_altitude(input_->config.altitude_m);
    auto replay = replay_series(model_, *input_, surface_bar);
    prefix_.emplace(model_, *input_, no_spec_, std::move(replay.start_state));
  }

  Model model_;
  std::optional<gas::ScenarioSpec> no_spec_;
  std::unique_ptr<input::PlanInput> input_;  // the prefix planner's input, at a fixed address
  std::optional<detail::ScenarioPlanner<Model>> prefix_;
};

}  // namespace benthorix::engine::planner
