#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/input/plan_config.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/gas_ledger.hpp"

namespace benthorix::engine::core {

// The gas ledger of a bailout scenario: one entry per distinct label of the scenario's gases, each
// charged only for the rows breathed on its own label after the bailout time, at the bailout rates
// (deco rate from the bailout delay after the first stop past the bailout). plan_indices gives each
// scenario gas its plan position; levels find the level phases. Sorted by first breath; empty with
// fewer than two rows. Never fails.
std::vector<plan::GasLedgerEntry> assemble_gas_figures(const input::PlanConfig& config,
                                                       std::span<const input::DiveLevel> levels,
                                                       std::span<const RuntimeRow> rows, double bailout_time_min,
                                                       std::span<const gas::ResolvedGas> gases,
                                                       std::span<const std::size_t> plan_indices);

}  // namespace benthorix::engine::core
