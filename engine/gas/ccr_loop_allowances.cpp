/*
 * Resolves the optional rebreather settings of a plan into one complete cylinder-requirement
 * input. ccr_loop_allowances is the way in: it copies the caller's own figures, then takes the
 * loop gas from loop_volumes and the setpoint from highest_setpoint_bar. A number outside its
 * range is replaced or dropped without a report, so a caller who wants to warn about it has to
 * check the config itself.
 */
#include "engine/gas/ccr_loop_allowances.hpp"

#include <cmath>

namespace benthorix::engine::gas {
namespace {

// A volume setting that keeps 0 but not a negative or non-finite value.
double volume_or(const std::optional<double>& value, double fallback) {
  return value && std::isfinite(*value) && *value >= 0.0 ? *value : fallback;
}

}  // namespace

plan::LoopVolumes loop_volumes(const input::PlanConfig& config) {
  plan::LoopVolumes loop;
  // A loop of no volume is not a loop: 0 takes the default as well.
  const auto& loop_l = config.ccr_loop_volume_l;
  loop.loop_volume_l = loop_l && std::isfinite(*loop_l) && *loop_l > 0.0 ? *loop_l : 5.0;
  // value_or replaces only an absent setting, so an explicit count of 0 stays 0.
  loop.mask_clear_count = config.ccr_mask_clear_count.value_or(2);
  loop.mask_clear_volume_l = volume_or(config.ccr_mask_clear_volume_l, 1.0);
  loop.diluent_flush_count = config.ccr_diluent_flush_count.value_or(1);
  loop.flush_loop_volumes = volume_or(config.ccr_flush_loop_volumes, 2.0);
  loop.wing_lift_l = volume_or(config.ccr_wing_lift_l, 4.0);
  loop.wing_from_diluent = config.ccr_wing_from_diluent.value_or(true);
  loop.suit_lift_l = volume_or(config.ccr_suit_lift_l, 3.0);
  loop.suit_from_diluent = config.ccr_suit_from_diluent.value_or(false);
  loop.diluent_buffer_l = volume_or(config.ccr_diluent_buffer_l, 0.0);
  return loop;
}

double highest_setpoint_bar(const input::PlanConfig& config) {
  double highest = 0.0;
  const auto consider = [&](double ppo2_bar) {
    // The finite check keeps an infinite setpoint from winning; starting at 0 keeps negative ones
    // out.
    if (std::isfinite(ppo2_bar) && ppo2_bar > highest) highest = ppo2_bar;
  };
  for (const auto& setpoint : config.ccr_setpoints) consider(setpoint.ppo2_bar);
  if (config.ccr_deco_setpoint_bar) consider(*config.ccr_deco_setpoint_bar);
  // 0.7 is a fallback, not a floor: a plan whose only setpoint is 0.5 answers 0.5.
  return highest > 0.0 ? highest : 0.7;
}

core::CcrRequirementInput ccr_loop_allowances(double working_min, double deco_min,
                                              std::vector<core::DiluentGasRow> diluents,
                                              const input::PlanConfig& config, double surface_bar,
                                              std::optional<core::OxygenCylinder> oxygen_cylinder) {
  core::CcrRequirementInput input;
  const auto& metabolic = config.ccr_metabolic_o2_l_per_min;
  // A refused rate leaves the field unset instead of putting a default in it.
  if (metabolic && std::isfinite(*metabolic) && *metabolic > 0.0) input.metabolic_o2_l_per_min = *metabolic;
  input.working_workload = config.ccr_o2_working_workload.value_or(input::Workload::Effort);
  input.deco_workload = config.ccr_o2_deco_workload.value_or(input::Workload::Rest);
  input.working_min = working_min;
  input.deco_min = deco_min;
  input.oxygen_cylinder = oxygen_cylinder;
  input.diluents = std::move(diluents);
  input.loop = loop_volumes(config);
  input.highest_setpoint_bar = highest_setpoint_bar(config);
  input.surface_bar = surface_bar;
  input.water_type = config.water_type;
  const auto& multiple = config.ccr_gas_reserve_multiple;
  // A multiple below 1 takes the default and is not raised to 1: 0.8 gives 2.0, while 1.0 stays
  // 1.0.
  input.reserve_multiple = multiple && std::isfinite(*multiple) && *multiple >= 1.0 ? *multiple : 2.0;
  input.loop_kind = config.ccr_loop_mode.value_or(input::CcrLoopKind::Closed);
  return input;
}

}  // namespace benthorix::engine::gas
