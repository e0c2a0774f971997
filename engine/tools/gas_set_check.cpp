/*
 * Looks for one counted gas whose maximum operating depth reaches the plan's deepest level. Gases
 * are tried in order, and the first that reaches it, or has no usable oxygen, ends the search
 * without a warning; only running out of gases produces one.
 */
#include "engine/tools/gas_set_check.hpp"

#include <cmath>

#include "engine/core/water.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/plan/plan_issue.hpp"

namespace benthorix::engine::tools {
namespace {

using input::GasUseType;

// On open circuit only the two loop gases are excluded, so bailout gases count there too.
bool counts(GasUseType use, bool is_closed_circuit) {
  if (is_closed_circuit) return use == GasUseType::OcBailout || use == GasUseType::DiluentBailout;
  return use != GasUseType::CcrDiluent && use != GasUseType::CcrOxygen;
}

}  // namespace

std::vector<plan::PlanWarning> check_gas_set(const input::PlanInput& plan) {
  double max_depth_m = 0.0;
  for (const auto& level : plan.levels) {
    if (std::isfinite(level.depth_m)) max_depth_m = std::fmax(max_depth_m, level.depth_m);
  }
  if (max_depth_m <= 0.0 || plan.gases.empty()) return {};

  const bool is_closed_circuit = plan.config.ccr_mode;
  const double surface_bar = core::surface_pressure_at_altitude(plan.config.altitude_m);
  const double bar_per_metre = core::bar_per_metre(plan.config.water_type);
  for (const gas::ResolvedGas& gas : gas::gases_from_planned(plan.gases)) {
    if (!counts(gas.use_type, is_closed_circuit)) continue;
    const double fo2 = gas.fo2;
    // A gas that cannot be breathed at all is the planner's to report, not this check's.
    if (!(std::isfinite(fo2) && fo2 > 0.0 && fo2 <= 1.0)) return {};
    // The gas's own open-circuit limit, when set, overrides its general one.
    const double limit_bar = gas.limits_oc.max_ppo2.value_or(gas.max_ppo2);
    double mod_m = std::fmax((limit_bar / fo2 - surface_bar) / bar_per_metre, 0.0);
    // Rounds down to whole metres; the small allowance keeps 32.9999999999 from becoming 32.
    if (mod_m > 0.0 && std::isfinite(mod_m)) mod_m = std::floor(mod_m + 1e-9);
    if (std::isinf(mod_m) || mod_m + 1e-9 >= max_depth_m) return {};
  }

  const plan::WarningScope primary = plan::PrimaryScope{};
  if (is_closed_circuit) return {plan::report_issue(plan::issue::GasSetNoBailoutAtMaxDepth{max_depth_m}, primary)};
  return {plan::report_issue(plan::issue::GasSetNoBreathableAtMaxDepth{max_depth_m}, primary)};
}

}  // namespace benthorix::engine::tools
