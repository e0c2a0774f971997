/*
 * Routes a dive plan to the solver its configuration names, then passes the result through one
 * shared assembly. The Bühlmann planner comes from the injected services, while the other solvers
 * are called directly. Whichever arm ran, assemble_main_plan then works on the outcome in place,
 * together with the entry warnings.
 */
#include "engine/plan/dispatch_algorithm.hpp"

#include <fmt/format.h>

#include <string_view>

#include "engine/plan/gf_solver_run.hpp"
#include "engine/hybrid/frontier_solver.hpp"
#include "engine/hybrid/hybrid_arm.hpp"
#include "engine/hybrid/max_ceiling_solver.hpp"
#include "engine/plan/plan_assembly.hpp"
#include "engine/plan/plan_issue.hpp"
#include "engine/plan/run_plan.hpp"
#include "engine/thalmann/thalmann_plan.hpp"

namespace benthorix::engine::plan {
namespace {

using input::DecoAlgorithm;

PlanOutcome not_available(std::string_view algorithm_name) {
  return outcome_without_schedule(UnresolvableReason{
      .reason = UnresolvableKind::InvalidRequest,
      .detail = fmt::format("Planning with {} is not available in this build. Choose Bühlmann and plan again.",
                            algorithm_name)});
}

PlanOutcome plan_buhlmann(input::PlanInput plan, const PlanServices& services) {
  // Without a planner in the services the result is an outcome that carries a reason and no
  // schedule, not a call through an empty function.
  if (!services.plan_buhlmann) return not_available("Bühlmann");
  return services.plan_buhlmann(std::move(plan));
}

}  // namespace

PlanOutcome dispatch_algorithm(input::PlanInput plan, std::vector<PlanWarning> entry_warnings,
                               const PlanServices& services) {
  PlanOutcome outcome;
  switch (plan.config.algorithm) {
    case DecoAlgorithm::Buhlmann:
      // The arm gets its own copy because the assembly after the switch still reads plan.
      outcome = plan_buhlmann(input::PlanInput(plan), services);
      break;
    case DecoAlgorithm::VpmB:
      outcome = plan_buhlmann(input::PlanInput(plan), services);
      // Put at the front so that the notice comes before the warnings the planner itself raised.
      outcome.warnings.insert(outcome.warnings.begin(), report_issue(issue::VpmNotImplemented{}, PrimaryScope{}));
      break;
    case DecoAlgorithm::Thalmann:
      outcome = thalmann::plan_thalmann(plan);
      break;
    case DecoAlgorithm::HybridMaxCeiling:
      // Both hybrid arms share plan_hybrid_series and differ only in the solver handed over here,
      // which plans one dive from a given start state.
      outcome = hybrid::plan_hybrid_series(plan, [](const input::PlanInput& dive, const hybrid::HybridState& start) {
        return hybrid::solve_hybrid_max_ceiling(dive, start);
      });
      break;
    case DecoAlgorithm::HybridFrontier:
      outcome = hybrid::plan_hybrid_series(plan, [](const input::PlanInput& dive, const hybrid::HybridState& start) {
        return hybrid::solve_hybrid_frontier(dive, start);
      });
      break;
    case DecoAlgorithm::ThalmannGfSolver:
      outcome = run_gf_solver(plan);
      break;
  }
  assemble_main_plan(plan, outcome, std::move(entry_warnings), services);
  return outcome;
}

PlanOutcome dispatch_algorithm(input::PlanInput plan, std::vector<PlanWarning> entry_warnings) {
  return dispatch_algorithm(std::move(plan), std::move(entry_warnings), default_plan_services());
}

}  // namespace benthorix::engine::plan
