#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/plan/plan_outcome.hpp"

// The stored scenarios of plan_ccr_bailout: each a re-plan of the dive with one thing changed,
// found again by its id.
namespace benthorix::engine::gas {

// One open-circuit bailout of a closed-circuit plan.
struct BailoutScenario {
  std::optional<double> loop_assumed_to_m{};  // the ascent stayed on the loop up to this depth
  plan::PlanOutcome output{};
  std::string id{};
  std::string label{};
  std::vector<std::size_t> gas_indices{};  // the gases the ascent may use, into the plan's gases
  double bailout_at_min = 0.0;
  double bailout_depth_m = 0.0;
  bool operator==(const BailoutScenario&) const = default;
};

// The dive planned without one or more deco gases.
struct LostGasScenario {
  plan::PlanOutcome output{};
  std::string id{};
  std::string label{};
  std::vector<std::size_t> lost_gas_indices{};
  std::vector<std::size_t> gas_indices{};  // the gases kept, ascending
  bool operator==(const LostGasScenario&) const = default;
};

// The dive planned longer or deeper, with its own bailouts (closed circuit) or lost-gas cases
// (open circuit).
struct OverrunScenario {
  plan::PlanOutcome output{};
  std::string id{};
  std::string label{};
  std::vector<BailoutScenario> bailouts{};
  std::vector<LostGasScenario> loss_of_deco{};
  double extra_time_min = 0.0;
  double extra_depth_m = 0.0;
  bool operator==(const OverrunScenario&) const = default;
};

}  // namespace benthorix::engine::gas
