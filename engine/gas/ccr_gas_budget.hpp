#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/ccr_cylinder_requirements.hpp"
#include "engine/core/runtime_row.hpp"
#include "engine/gas/loop_gas_tally.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/ccr_gas_budget.hpp"

namespace benthorix::engine::gas {

// The labels of the diluents the budget counts, in gas order: every loop diluent, and every
// bailout diluent the runtime breathes.
std::vector<std::string> keep_diluent_labels(std::span<const input::PlannedGas> clamped_gases,
                                             const LoopGasTally& tally);

// One demand per diluent or bailout diluent of the (switch-depth clamped) gas list: its cylinder,
// the depth it is charged at (rounded up to 0.1 m, at most the runtime's deepest) and the
// runtime's pressure rises on its label.
std::vector<core::DiluentGasRow> diluent_demands(std::span<const input::PlannedGas> clamped_gases,
                                                 const LoopGasTally& tally);

// The oxygen cylinder of a rebreather plan: the first oxygen gas with a positive size and fill,
// else the configured oxygen cylinder when both its figures are positive, else none.
std::optional<core::OxygenCylinder> loop_oxygen_cylinder(const input::PlanInput& plan);

// The oxygen and diluent budget of a rebreather plan over the given rows (the whole runtime or
// its part before a bailout); nullopt for an open-circuit plan. Never fails.
std::optional<plan::CcrGasBudget> ccr_gas_budget(const input::PlanInput& plan, std::span<const core::RuntimeRow> rows);

}  // namespace benthorix::engine::gas
