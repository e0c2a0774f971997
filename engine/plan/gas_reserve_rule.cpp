/*
 * Chooses the reserve rule for a group of cylinders and works out the pressure it keeps back. The
 * gas use, switch depth and circuit first give a slot of policy roles, the slot then picks a rule
 * from the policy, and that rule yields both a caption and a figure in bar. Caption and figure
 * share the same team and stress defaults, so the text states the factors used in the sum.
 */
#include "engine/plan/gas_reserve_rule.hpp"

#include <cmath>

#include <fmt/format.h>

#include "engine/plan/caption_number.hpp"

namespace benthorix::engine::plan {
namespace {

using input::GasReserveKind;
using input::GasReserveRule;
using input::GasUseType;

// Returns a reference into the policy, which must outlive it; the chosen rule may be empty.
const std::optional<GasReserveRule>& rule_of(const input::GasReservePolicy& policy, ReserveRole role) {
  switch (role) {
    case ReserveRole::BackGas:
      return policy.back_gas;
    case ReserveRole::StageGas:
      return policy.stage_gas;
    case ReserveRole::DecoGas:
      return policy.deco_gas;
    case ReserveRole::BailoutGas:
      return policy.bailout_gas;
  }
  return policy.back_gas;
}

// Divers sharing the gas; 0 counts as one.
double team_divers(const GasReserveRule& rule) {
  return rule.team_divers && *rule.team_divers > 0 ? static_cast<double>(*rule.team_divers) : 1.0;
}

// Values below 1 are raised to 1, so stress never lowers the use: 0.5 becomes 1. An unset, NaN or
// infinite multiplier becomes 1.5.
double stress_multiplier(const GasReserveRule& rule) {
  const auto& m = rule.stress_sac_multiplier;
  return m && std::isfinite(*m) ? std::fmax(*m, 1.0) : 1.5;
}

}  // namespace

ReserveRuleSlot reserve_rule_slot(GasUseType use, bool has_switch_depth, bool is_closed_circuit) {
  const bool is_bailout = use == GasUseType::OcBailout || use == GasUseType::DiluentBailout;
  // Must come before the deco check below: on a closed circuit a deco gas takes the stage rule,
  // not the deco rule.
  if (is_closed_circuit) {
    if (is_bailout) return {ReserveRole::BailoutGas, ReserveRole::StageGas};
    return {ReserveRole::StageGas, std::nullopt};
  }
  const ReserveRole open_water = has_switch_depth ? ReserveRole::StageGas : ReserveRole::BackGas;
  if (use == GasUseType::DecoGas) return {ReserveRole::DecoGas, std::nullopt};
  if (is_bailout) return {ReserveRole::BailoutGas, open_water};
  return {open_water, std::nullopt};
}

GasReserveRule reserve_rule_for_role(const std::optional<input::GasReservePolicy>& policy,
                                     const ReserveRuleSlot& slot) {
  if (policy) {
    if (const auto& rule = rule_of(*policy, slot.primary)) return *rule;
    if (slot.fallback) {
      if (const auto& rule = rule_of(*policy, *slot.fallback)) return *rule;
    }
  }
  GasReserveRule thirds;
  thirds.kind = GasReserveKind::Thirds;
  return thirds;
}

std::string reserve_rule_caption(const GasReserveRule& rule) {
  switch (rule.kind) {
    case GasReserveKind::Thirds:
      return "Rule of thirds";
    case GasReserveKind::Halves:
      return "Rule of halves";
    case GasReserveKind::RockBottom: {
      const double n = team_divers(rule);
      const double m = stress_multiplier(rule);
      if (n > 1.0) return fmt::format("Minimum gas (team of {}, {}× SAC)", caption_number(n), caption_number(m));
      return fmt::format("Minimum gas ({}× SAC)", caption_number(m));
    }
    case GasReserveKind::FixedBar:
      return fmt::format("Fixed {} bar", caption_number(rule.fixed_bar ? std::fmax(*rule.fixed_bar, 0.0) : 0.0));
    case GasReserveKind::NoneKind:
      return "No reserve";
  }
  return "Rule of thirds";
}

double reserve_pressure_bar(const GasReserveRule& rule, double fill_bar, double used_bar) {
  if (!(std::isfinite(fill_bar) && fill_bar > 0.0)) return 0.0;
  double reserve = 0.0;
  switch (rule.kind) {
    case GasReserveKind::Thirds:
      reserve = fill_bar / 3.0;
      break;
    case GasReserveKind::Halves:
      reserve = fill_bar * 0.5;
      break;
    case GasReserveKind::RockBottom:
      // Two divers at 2× SAC give a factor of 2 × 2 − 1 = 3, so 20 bar still to be used keep 60
      // bar. One diver at 1× gives 0.
      reserve = std::fmax(used_bar, 0.0) * (team_divers(rule) * stress_multiplier(rule) - 1.0);
      break;
    case GasReserveKind::FixedBar:
      reserve = rule.fixed_bar ? std::fmax(*rule.fixed_bar, 0.0) : 0.0;
      break;
    case GasReserveKind::NoneKind:
      reserve = 0.0;
      break;
  }
  if (!(std::isfinite(reserve) && reserve > 0.0)) return 0.0;
  // Works in tenths of a bar: 232 / 3 = 77.33 becomes 773.3, then 774, then 77.4. Subtracting 1e-9
  // stops rounding noise just above a whole tenth from adding another 0.1 bar. The cap at the fill
  // comes last, so rounding cannot exceed it.
  return std::fmin(std::ceil(10.0 * reserve - 1e-9) / 10.0, fill_bar);
}

}  // namespace benthorix::engine::plan
