#pragma once

#include "engine/plan/plan_outcome.hpp"
#include "engine/plan/plan_warning.hpp"

namespace benthorix::engine::gas {

// Makes a scenario plan's warnings its own: drops the four gas verdicts, prefixes and scopes the
// primary-scope warnings (those with a scope keep it), then adds the verdicts again from the
// scenario's own figures under `scope` (the open-circuit ledger's only when `has_oc_verdicts`).
// The primary scope changes nothing.
void finish_scenario(plan::PlanOutcome& outcome, const plan::WarningScope& scope, bool has_oc_verdicts);

}  // namespace benthorix::engine::gas
