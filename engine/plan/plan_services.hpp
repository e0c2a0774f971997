#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/ccr_gas_budget.hpp"
#include "engine/plan/plan_outcome.hpp"
#include "engine/plan/plan_warning.hpp"

namespace benthorix::engine::plan {

// The planners and gas accounting that the plan entry calls. An empty member is a part this build
// lacks: an empty planner arm answers "not available", an empty check adds nothing. Tests pass
// their own to count and steer what is planned.
struct PlanServices {
  // The Bühlmann ZHL-16C plan of one input without a scenario, series replay included.
  std::function<PlanOutcome(input::PlanInput)> plan_buhlmann{};
  // Appends the warnings of the checks that need the whole schedule (hypoxia, narcotic depth,
  // density, HPNS), completes the ppO2-limit warnings and adds the scrubber warnings.
  std::function<void(const input::PlanInput&, PlanOutcome&)> check_schedule{};
  // Replaces levelGasLedger and gasLedger of a schedule of at least two rows.
  std::function<void(const input::PlanInput&, PlanOutcome&)> build_gas_tables{};
  // The closed-circuit gas budget; nullopt for open circuit.
  std::function<std::optional<CcrGasBudget>(const input::PlanInput&, const std::vector<core::RuntimeRow>&)>
      ccr_gas_budget{};
  // The gas-sufficiency verdicts of a finished outcome under the Primary scope.
  std::function<std::vector<PlanWarning>(const PlanOutcome&, bool is_open_circuit)> check_gas_sufficiency{};
};

// The after-schedule checks of a main plan, in their order: hypoxia, narcotic depth, density,
// HPNS, the ppO2-limit placement and the scrubber warnings.
void check_main_schedule(const input::PlanInput& plan, PlanOutcome& outcome);

// What this build plans with.
const PlanServices& default_plan_services();

}  // namespace benthorix::engine::plan
