#pragma once

#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_outcome.hpp"

namespace benthorix::engine::plan {

// Replaces the outcome's levelGasLedger (the gas state at the last Level row of each level) and
// gasLedger (one entry per gas label breathed after the first row, or per bailout gas on a
// rebreather, ordered by first use). The schedule must hold at least two rows.
void build_level_gas_tables(const input::PlanInput& plan, PlanOutcome& outcome);

}  // namespace benthorix::engine::plan
