#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/plan/ccr_gas_budget.hpp"
#include "engine/plan/plan_issue.hpp"
#include "engine/plan/plan_summary.hpp"
#include "engine/plan/plan_warning.hpp"

namespace benthorix::engine::gas {

// " (17.1 bar)": a positive finite figure rounded up to 0.1 bar, whole numbers without decimals;
// "" for an absent, zero, negative or non-finite figure.
std::string bar_suffix(std::optional<double> bar);

// The note after a missing or reserve volume: `bar_suffix(bar)`, unless those bar would not fit
// in the cylinder (more than its working pressure); then the cylinder capacity that holds the
// litres at that pressure, " (97.1 L of cylinder at 232 bar)", rounded up to 0.1 L.
std::string pressure_note(std::optional<double> litres, std::optional<double> bar,
                          std::optional<double> working_bar);

// A litre figure as a whole number: the ceiling, NaN as 0, clamped to the signed 64-bit range.
std::int64_t whole_litres(double litres);

// loopGasThin for Thin, loopGasShort (with the missing litres; absent available counts as 0) for
// Short, nothing for Ample and Unknown.
std::optional<plan::PlanIssue> loop_verdict_issue(std::string_view cylinder_name, plan::GasSufficiency sufficiency,
                                                  double required_l, std::optional<double> available_l,
                                                  double reserve_multiple);

// The warnings of the bad gas verdicts of a plan, at most one per label (the most severe, in the
// place of the first): the open-circuit ledger's when `has_oc_verdicts`, then the rebreather
// budget's oxygen and diluents. Reported under `scope`. Never fails.
std::vector<plan::PlanWarning> check_gas_sufficiency(const plan::PlanSummary& summary, const plan::WarningScope& scope,
                                                     bool has_oc_verdicts);

}  // namespace benthorix::engine::gas
