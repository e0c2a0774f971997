#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/gas_waypoint_row.hpp"
#include "engine/plan/plan_outcome.hpp"
#include "engine/plan/plan_services.hpp"
#include "engine/plan/plan_warning.hpp"

namespace benthorix::engine::plan {

// Finishes the main plan of an algorithm arm: after-schedule checks, gas tables, closed-circuit
// budget, the entry warnings, the deco-gas warnings, the sufficiency verdicts and the rounding of
// depths. An outcome without a schedule only gets the entry warnings appended.
void assemble_main_plan(const input::PlanInput& plan, PlanOutcome& outcome, std::vector<PlanWarning> entry_warnings,
                        const PlanServices& services);

// A reported depth rounded up to 0.1 m: at most 1e-6 m gives 0, else ceil(10 v − 1e-9) / 10.
double round_depth_up(double depth_m);

// The figures of the finished rows: each row's limitUsedPercent from its controlling compartment,
// and depths and ceilings, the summary's maximum and first-stop depth rounded up to 0.1 m.
void finish_plan_rows(PlanOutcome& outcome);

// gfPercent of the row's first controlling compartment when positive and finite, else nullopt.
std::optional<double> controlling_limit_percent(const core::RuntimeRow& row);

// One waypoint per level with only its index, depth and runtime 0: the table of a schedule too
// short to account gas on.
std::vector<GasWaypointRow> empty_level_waypoints(std::span<const input::DiveLevel> levels);

// The decoGasNeverBreathed warnings of an open-circuit plan with stops: deco gases without a
// switch depth that no row breathes and whose operating depth is shallower than the last stop.
std::vector<PlanWarning> never_breathed_deco_gases(const input::PlanInput& plan,
                                                   std::span<const core::RuntimeRow> steps);

}  // namespace benthorix::engine::plan
