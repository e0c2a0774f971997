/*
 * Asks each variant of a ScenarioSpec for one alternative, so another kind of point or mode comes
 * back as nullopt or null; the returned pointers lead into the spec and must not outlive it.
 */
#include "engine/gas/scenario_spec.hpp"

namespace benthorix::engine::gas {

std::optional<std::size_t> level_loop_ends_after(const ScenarioSpec& spec) {
  if (const auto* end = std::get_if<EndOfLevel>(&spec.point)) return end->level;
  return std::nullopt;
}

std::optional<std::size_t> failure_applies_from(const ScenarioSpec& spec) {
  if (const auto* start = std::get_if<StartOfLevel>(&spec.point)) return start->level;
  return std::nullopt;
}

const OpenCircuitBailout* bailout_of(const ScenarioSpec& spec) { return std::get_if<OpenCircuitBailout>(&spec.mode); }

const LoopFailure* loop_failure_of(const ScenarioSpec& spec) { return std::get_if<LoopFailure>(&spec.mode); }

}  // namespace benthorix::engine::gas
