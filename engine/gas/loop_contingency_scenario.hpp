#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/gas/contingency_detail.hpp"
#include "engine/gas/scenario_spec.hpp"
#include "engine/plan/plan_outcome.hpp"

namespace benthorix::engine::gas {

// How the failed loop is kept breathable: manual additions of the plug gas, or run semi-closed.
enum class ContingencyKind : std::uint8_t { ManualLoop = 0, SemiClosed = 1 };

// "manualLoop" or "semiClosed".
std::string_view contingency_kind_name(ContingencyKind kind);

// "abortAscend", "completeProfile" or "exitThenAscend".
std::string_view loop_continuation_name(LoopContinuation continuation);

// One planned oxygen failure of the loop: where it happens, how the dive goes on, and its plan.
struct LoopContingencyScenario {
  std::string id{};
  std::string label{};
  ContingencyKind kind = ContingencyKind::ManualLoop;
  LoopContinuation continuation = LoopContinuation::AbortAscend;
  std::size_t plug_gas_index = 0;
  std::optional<double> exit_time_min{};  // exitThenAscend only
  double at_min = 0.0;                    // failure time, as the planner reports it
  double at_depth_m = 0.0;
  ContingencyDetail detail{};
  plan::PlanOutcome output{};
  bool operator==(const LoopContingencyScenario&) const = default;
};

}  // namespace benthorix::engine::gas
