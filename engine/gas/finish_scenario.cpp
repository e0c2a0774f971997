/*
 * Turns the warnings of a plan run for a scenario into warnings about that scenario, with its gas
 * verdicts judged afresh.
 */
#include "engine/gas/finish_scenario.hpp"

#include <algorithm>
#include <variant>

#include "engine/gas/gas_sufficiency.hpp"

namespace benthorix::engine::gas {
namespace {

bool is_gas_verdict(plan::WarningCode code) {
  using C = plan::WarningCode;
  return code == C::GasShort || code == C::GasIntoReserve || code == C::LoopGasShort || code == C::LoopGasThin;
}

}  // namespace

void finish_scenario(plan::PlanOutcome& outcome, const plan::WarningScope& scope, bool has_oc_verdicts) {
  if (std::holds_alternative<plan::PrimaryScope>(scope)) return;
  // This has to run before the verdicts are appended below. Otherwise the old ones would stay
  // beside the new, and a scenario short of gas would say so twice.
  std::erase_if(outcome.warnings, [](const plan::PlanWarning& warning) { return is_gas_verdict(warning.code); });
  for (plan::PlanWarning& warning : outcome.warnings) {
    if (!std::holds_alternative<plan::PrimaryScope>(warning.scope)) continue;
    warning.message = plan::prefix_warning_message(scope, warning.message);
    warning.scope = scope;
  }
  plan::append_plan_warnings(outcome.warnings, check_gas_sufficiency(outcome.summary, scope, has_oc_verdicts));
}

}  // namespace benthorix::engine::gas
