#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "engine/input/loop_mode.hpp"

// Which variant of a dive the generic planner is asked to plan: where the event happens and what
// changes from there on. Main plans, loss-of-deco-gas and overrun scenarios carry no spec.
namespace benthorix::engine::gas {

// Every level is flown; the event happens where the last level ends.
struct EndOfBottom {
  bool operator==(const EndOfBottom&) const = default;
};
// Levels 0..level are flown; the event happens at the end of `level` (0-based index into levels).
struct EndOfLevel {
  std::size_t level = 0;
  bool operator==(const EndOfLevel&) const = default;
};
// The whole profile is flown; the changed breathing applies from the start of `level` on.
struct StartOfLevel {
  std::size_t level = 0;
  bool operator==(const StartOfLevel&) const = default;
};

using ScenarioPoint = std::variant<EndOfBottom, EndOfLevel, StartOfLevel>;

// From the point on the diver breathes open circuit, ascending only on the listed gases (0-based
// indices into the plan's gases).
struct OpenCircuitBailout {
  std::vector<std::size_t> gas_indices{};
  bool operator==(const OpenCircuitBailout&) const = default;
};

// How the dive goes on after the loop fails.
enum class LoopContinuation : std::uint8_t { AbortAscend = 0, CompleteProfile = 1, ExitThenAscend = 2 };

// Open-circuit gases taken over from the failed loop at depth_m.
struct LoopHandoff {
  std::vector<std::size_t> gas_indices{};
  double depth_m = 0.0;
  bool operator==(const LoopHandoff&) const = default;
};

// The rebreather keeps being breathed in a degraded way, fed by the plug gas.
struct LoopFailure {
  LoopContinuation continuation = LoopContinuation::AbortAscend;
  double exit_time_min = 0.0;        // read only for ExitThenAscend
  input::LoopMode loop_mode{};       // replaces the plan's loop mode for the failed part
  std::optional<LoopHandoff> handoff{};
  std::size_t plug_gas_index = 0;    // an index past the gas list means no plug gas
  bool operator==(const LoopFailure&) const = default;
};

using ScenarioMode = std::variant<OpenCircuitBailout, LoopFailure>;

struct ScenarioSpec {
  ScenarioPoint point{};
  ScenarioMode mode{};
  bool operator==(const ScenarioSpec&) const = default;
};

// The level after which the level loop ends: set only for EndOfLevel.
std::optional<std::size_t> level_loop_ends_after(const ScenarioSpec& spec);

// The level from which a failed loop applies: set only for StartOfLevel.
std::optional<std::size_t> failure_applies_from(const ScenarioSpec& spec);

// The open-circuit bailout of the scenario, or null for a loop failure.
const OpenCircuitBailout* bailout_of(const ScenarioSpec& spec);

// The loop failure of the scenario, or null for an open-circuit bailout.
const LoopFailure* loop_failure_of(const ScenarioSpec& spec);

}  // namespace benthorix::engine::gas
