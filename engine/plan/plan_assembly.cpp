/*
 * Turns a computed schedule into the reported plan. assemble_main_plan runs the optional services
 * in a set order over one PlanOutcome, which gathers warnings, ledgers and summary figures, and
 * finish_plan_rows rounds the depths last, so the services and warning rules before it work on
 * unrounded figures. A service may be unset and is tested before its call. The gas warnings depend
 * on the first-stop depth being set, which is how this code knows the dive has stops.
 */
#include "engine/plan/plan_assembly.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/water.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/plan/plan_issue.hpp"

namespace benthorix::engine::plan {
namespace {

using input::GasUseType;

// Absorbs floating-point error before a floor, ceil or comparison, so that a value a hair off a
// whole step is not moved to the next one.
constexpr double kDepthTolerance = 1e-9;

// Bailout gases count too, so a plan with just a bailout gas does not get the missing deco gas
// warning.
bool has_deco_gas(const input::PlanInput& plan) {
  for (const auto& gas : plan.gases)
    if (gas.use_type == GasUseType::DecoGas || gas.use_type == GasUseType::OcBailout ||
        gas.use_type == GasUseType::DiluentBailout)
      return true;
  return false;
}

bool is_breathed(std::span<const core::RuntimeRow> steps, const std::string& label) {
  for (const auto& row : steps)
    if (row.gas == label) return true;
  return false;
}

}  // namespace

double round_depth_up(double depth_m) {
  if (depth_m <= 1e-6) return 0.0;
  // Taking off 1e-9 keeps a depth already on a tenth in place: 12.3 stays 12.3, while 12.31 scales
  // to 123.1 and becomes 12.4.
  return std::ceil(10.0 * depth_m - 1e-9) / 10.0;
}

std::optional<double> controlling_limit_percent(const core::RuntimeRow& row) {
  if (!row.tissues) return std::nullopt;
  for (const auto& report : *row.tissues) {
    if (!report.is_controlling) continue;
    if (std::isfinite(report.gf_percent) && report.gf_percent > 0.0) return report.gf_percent;
    // The search ends at the first controlling compartment even when its figure is unusable; a
    // later one is not tried.
    return std::nullopt;
  }
  return std::nullopt;
}

std::vector<GasWaypointRow> empty_level_waypoints(std::span<const input::DiveLevel> levels) {
  std::vector<GasWaypointRow> rows;
  rows.reserve(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i)
    rows.push_back(GasWaypointRow{.level_index = i, .depth_m = levels[i].depth_m, .runtime_min = 0.0});
  return rows;
}

std::vector<PlanWarning> never_breathed_deco_gases(const input::PlanInput& plan,
                                                   std::span<const core::RuntimeRow> steps) {
  const auto& config = plan.config;
  const double surface_bar = core::surface_pressure_at_altitude(config.altitude_m);
  const double per_metre = core::bar_per_metre(config.water_type);
  const double deco_limit = gas::clamp_max_ppo2(config.max_ppo2_deco);
  const double last_stop = config.last_stop_depth_m;
  const double last_stop_bar = surface_bar + std::fmax(last_stop, 0.0) * per_metre;

  std::vector<PlanWarning> warnings;
  std::vector<std::string> reported;
  for (const auto& planned : plan.gases) {
    const gas::ResolvedGas resolved = gas::gas_from_planned(planned);
    if (resolved.use_type != GasUseType::DecoGas || resolved.switch_depth_m || resolved.limits_oc.switch_depth_m)
      continue;
    std::string label = gas::gas_label(resolved.fo2, resolved.fhe);
    // Gases with the same label are warned about once, and one breathed row clears them all.
    if (std::find(reported.begin(), reported.end(), label) != reported.end() || is_breathed(steps, label)) continue;
    const double fo2 = resolved.fo2;
    if (!(std::isfinite(fo2) && fo2 > 0.0 && fo2 <= 1.0)) continue;

    // An open-circuit limit on the gas takes precedence over its general one; the stricter of that
    // and the plan's deco limit then applies.
    const double own_limit = resolved.limits_oc.max_ppo2 ? *resolved.limits_oc.max_ppo2 : resolved.max_ppo2;
    const double limit = std::fmin(deco_limit, own_limit);
    double mod = std::fmax((limit / fo2 - surface_bar) / per_metre, 0.0);
    if (!std::isfinite(mod)) continue;
    // Whole metres, rounded to the shallow side. With 1.0 bar at the surface, 0.1 bar per metre,
    // pure oxygen and a limit of 1.4 bar, the depth is 4 m; the tolerance keeps a result just
    // under 4 from dropping to 3.
    if (mod > 0.0) mod = std::floor(mod + kDepthTolerance);

    if (std::isfinite(last_stop) && mod + kDepthTolerance < last_stop) {
      // The ppO2 at the last stop, rounded up to 0.01 bar so that the suggested limit reaches the
      // stop: for the same oxygen and a stop at 6 m, 1.6 bar.
      const double needed = std::ceil(last_stop_bar * fo2 * 100.0 - kDepthTolerance) / 100.0;
      push_plan_warning(warnings, report_issue(issue::DecoGasNeverBreathed{.gas_label = label,
                                                                           .ppo2_limit_bar = limit,
                                                                           .mod_m = mod,
                                                                           .last_stop_depth_m = last_stop,
                                                                           .suggested_ppo2_bar = needed},
                                               PrimaryScope{}));
      reported.push_back(std::move(label));
    }
  }
  return warnings;
}

void assemble_main_plan(const input::PlanInput& plan, PlanOutcome& outcome, std::vector<PlanWarning> entry_warnings,
                        const PlanServices& services) {
  if (outcome.summary.unresolvable) {
    append_plan_warnings(outcome.warnings, std::move(entry_warnings));
    return;
  }
  const auto& config = plan.config;

  if (services.check_schedule) services.check_schedule(plan, outcome);

  // With fewer than two rows the ledger is cleared as well, so no earlier figures remain beside
  // the empty waypoints.
  if (outcome.steps.size() >= 2) {
    if (services.build_gas_tables) services.build_gas_tables(plan, outcome);
  } else {
    outcome.summary.level_gas_ledger = empty_level_waypoints(plan.levels);
    outcome.summary.gas_ledger.clear();
  }

  outcome.summary.ccr_gas_plan =
      services.ccr_gas_budget ? services.ccr_gas_budget(plan, outcome.steps) : std::optional<CcrGasBudget>{};

  append_plan_warnings(outcome.warnings, std::move(entry_warnings));

  const bool has_stops = outcome.summary.first_stop_depth_m.has_value();
  if (!has_deco_gas(plan) && has_stops)
    push_plan_warning(outcome.warnings,
                      report_issue(issue::GasSetNoDecoGas{.is_closed_circuit = config.ccr_mode}, PrimaryScope{}));

  if (!config.ccr_mode && has_stops)
    append_plan_warnings(outcome.warnings, never_breathed_deco_gases(plan, outcome.steps));

  if (services.check_gas_sufficiency)
    append_plan_warnings(outcome.warnings, services.check_gas_sufficiency(outcome, !config.ccr_mode));

  finish_plan_rows(outcome);
}

void finish_plan_rows(PlanOutcome& outcome) {
  for (auto& row : outcome.steps) {
    row.limit_used_percent = controlling_limit_percent(row);
    row.ceiling_m = round_depth_up(row.ceiling_m);
    row.depth_m = round_depth_up(row.depth_m);
  }
  outcome.summary.max_depth_m = round_depth_up(outcome.summary.max_depth_m);
  // The optional stays set even if the depth rounds to 0, so a plan with stops still reads as one.
  if (outcome.summary.first_stop_depth_m)
    outcome.summary.first_stop_depth_m = round_depth_up(*outcome.summary.first_stop_depth_m);
}

}  // namespace benthorix::engine::plan
