/*
 * Works out how much oxygen and diluent a rebreather dive needs and whether the cylinders hold
 * enough. The loop's volumes, the reserve multiple and the surface pressure are cleaned of
 * unusable values first, and the oxygen and each diluent row are then budgeted from them. Needs
 * are rounded up and contents rounded down, so rounding leans towards carrying more. Each budget
 * also lists its parts in litres, and in bar where the cylinder size is known.
 */
#include "engine/core/ccr_cylinder_requirements.hpp"

#include <array>
#include <cmath>

namespace benthorix::engine::core {
namespace {

using plan::BudgetTermKind;
using plan::GasSufficiency;

// Negative and non-finite amounts count as none.
double non_negative(double value) { return std::isfinite(value) && value > 0.0 ? value : 0.0; }

bool is_positive_finite(double value) { return std::isfinite(value) && value > 0.0; }

// Rounds up to a multiple of `step`; a sum that is not a positive finite number needs nothing.
double round_up_to(double litres, double step) {
  if (!is_positive_finite(litres)) return 0.0;
  // The small allowance keeps floating-point noise from adding a step. With a step of 5, 21 L
  // becomes 25 L, but 20.000000001 L stays at 20 L.
  return std::ceil(litres / step - 1e-9) * step;
}

GasSufficiency sufficiency(std::optional<double> available_l, double required_l, double reserve_multiple) {
  // Written as a negated comparison so that a NaN need also gives Unknown.
  if (!available_l || !std::isfinite(*available_l) || !(required_l > 0.0)) return GasSufficiency::Unknown;
  // With a multiple of 2 and a need of 100 L, 200 L is ample, 150 L thin and 99 L short. The
  // larger threshold must be tested first, which holds because the caller keeps the multiple at 1
  // or more.
  if (*available_l >= reserve_multiple * required_l) return GasSufficiency::Ample;
  if (*available_l >= required_l) return GasSufficiency::Thin;
  return GasSufficiency::Short;
}

plan::LoopVolumes sanitised(const plan::LoopVolumes& loop) {
  // Starts from a copy, so the counts and the wing and suit flags pass through unchanged.
  plan::LoopVolumes out = loop;
  out.loop_volume_l = non_negative(loop.loop_volume_l);
  out.mask_clear_volume_l = non_negative(loop.mask_clear_volume_l);
  out.flush_loop_volumes = non_negative(loop.flush_loop_volumes);
  out.wing_lift_l = non_negative(loop.wing_lift_l);
  out.suit_lift_l = non_negative(loop.suit_lift_l);
  out.diluent_buffer_l = non_negative(loop.diluent_buffer_l);
  return out;
}

plan::OxygenBudget oxygen_requirement(const CcrRequirementInput& input, const plan::LoopVolumes& loop,
                                      double reserve_multiple, double surface_for_offsets) {
  plan::OxygenBudget oxygen;
  // A usable measured rate replaces both workloads, so work and decompression are then charged
  // alike.
  if (input.metabolic_o2_l_per_min && is_positive_finite(*input.metabolic_o2_l_per_min)) {
    oxygen.working_l_per_min = *input.metabolic_o2_l_per_min;
    oxygen.deco_l_per_min = *input.metabolic_o2_l_per_min;
  } else {
    oxygen.working_l_per_min = workload_oxygen_rate(input.working_workload);
    oxygen.deco_l_per_min = workload_oxygen_rate(input.deco_workload);
  }
  oxygen.metabolic_l_per_min = oxygen.working_l_per_min;
  oxygen.breakdown.metabolic_l = non_negative(input.working_min) * oxygen.working_l_per_min +
                                 non_negative(input.deco_min) * oxygen.deco_l_per_min;
  // The oxygen that raises one loop of surface air to the setpoint.
  oxygen.breakdown.loop_fill_l =
      std::fmax(non_negative(input.highest_setpoint_bar) - 0.21 * surface_for_offsets, 0.0) * loop.loop_volume_l;
  // For example, 60 min at 2 L/min is 120 L. A setpoint of 1.3 bar, a surface pressure of 1 bar
  // and a 6 L loop add (1.3 - 0.21) * 6 = 6.54 L, and the sum rounds up to 130 L.
  oxygen.required_l = round_up_to(oxygen.breakdown.metabolic_l + oxygen.breakdown.loop_fill_l, 5.0);

  const bool has_cylinder = input.oxygen_cylinder && is_positive_finite(input.oxygen_cylinder->size_l);
  const double size_l = has_cylinder ? input.oxygen_cylinder->size_l : 0.0;
  if (has_cylinder) {
    // Rounded up to whole bars: 130 L from a 3 L cylinder needs 44 bar.
    oxygen.required_bar = std::ceil(oxygen.required_l / size_l - 1e-9);
    const double fill_bar = input.oxygen_cylinder->fill_bar;
    if (is_positive_finite(fill_bar)) {
      // A full cylinder is not drawn to the last bar above 150 bar.
      const double usable = fill_bar >= 150.0 ? 0.95 : 1.0;
      const double product = size_l * fill_bar * usable;
      // A product that overflows counts as nothing available. Otherwise the litres are rounded
      // down, with an allowance so that 3 L * 200 bar * 0.95 gives 570 and not 569.
      oxygen.available_l = std::isinf(product) || product == 0.0 ? 0.0 : std::floor(product + 1e-9);
      oxygen.sufficiency = sufficiency(oxygen.available_l, oxygen.required_l, reserve_multiple);
    }
  }
  const std::array<std::pair<BudgetTermKind, double>, 2> parts{{
      {BudgetTermKind::MetabolicOxygen, oxygen.breakdown.metabolic_l},
      {BudgetTermKind::OxygenLoopFill, oxygen.breakdown.loop_fill_l},
  }};
  oxygen.terms = ccr_budget_terms(parts, size_l, has_cylinder);
  return oxygen;
}

plan::DiluentBudget diluent_requirement(const DiluentGasRow& row, const CcrRequirementInput& input,
                                        const plan::LoopVolumes& loop, double reserve_multiple,
                                        double surface_for_offsets) {
  plan::DiluentBudget out;
  out.gas_name = row.gas_name;
  out.gas_id = row.gas_id;
  out.gas_index = row.gas_index;
  out.offboard = row.offboard;
  const double depth_m = non_negative(row.depth_m);
  out.depth_m = depth_m;
  out.ambient_bar = depth_m * bar_per_metre(input.water_type) + input.surface_bar;
  const double refill_bar = non_negative(row.refill_pressure_bar);

  plan::DiluentBreakdown& parts = out.breakdown;
  double fill_pressure_bar = refill_bar;
  // A gas that is not on the loop is charged only for its refill pressure; the parts below are
  // worked out for loop gases alone.
  if (row.on_loop) {
    // The fill must cover at least the pressure gained since the surface. With 5 bar ambient, 1
    // bar at the surface and a refill of 3 bar, 4 bar is used, which is 24 L for a 6 L loop.
    fill_pressure_bar = std::fmax(refill_bar, std::fmax(out.ambient_bar - surface_for_offsets, 0.0));
    parts.mask_clear_l = loop.mask_clear_volume_l * loop.mask_clear_count * out.ambient_bar;
    // Volumes used at depth are multiplied by the ambient pressure to give surface litres: two
    // flushes of 1.5 loops of 6 L at 5 bar take 90 L.
    parts.flush_l = loop.loop_volume_l * loop.diluent_flush_count * loop.flush_loop_volumes * out.ambient_bar;
    parts.wing_l = loop.wing_from_diluent ? loop.wing_lift_l * out.ambient_bar : 0.0;
    parts.suit_l = loop.suit_from_diluent ? loop.suit_lift_l * out.ambient_bar : 0.0;
    // The buffer is a fixed amount of gas and does not grow with depth.
    parts.buffer_l = loop.diluent_buffer_l;
  }
  parts.descent_fill_l = fill_pressure_bar * loop.loop_volume_l;
  out.required_l = round_up_to(parts.descent_fill_l + parts.mask_clear_l + parts.flush_l + parts.wing_l +
                                   parts.suit_l + parts.buffer_l,
                               10.0);
  if (row.available_l && is_positive_finite(*row.available_l)) out.available_l = std::floor(*row.available_l + 1e-9);
  const bool is_size_known = row.effective_size_l && is_positive_finite(*row.effective_size_l);
  const double size_l = is_size_known ? *row.effective_size_l : 0.0;
  // Without a usable size the need stays in litres only, as there is nothing to divide by.
  if (is_size_known) out.required_bar = std::ceil(out.required_l / size_l - 1e-9);
  const std::array<std::pair<BudgetTermKind, double>, 6> terms{{
      {BudgetTermKind::LoopFill, parts.descent_fill_l},
      {BudgetTermKind::MaskClear, parts.mask_clear_l},
      {BudgetTermKind::DiluentFlush, parts.flush_l},
      {BudgetTermKind::Wing, parts.wing_l},
      {BudgetTermKind::Suit, parts.suit_l},
      {BudgetTermKind::Buffer, parts.buffer_l},
  }};
  out.terms = ccr_budget_terms(terms, size_l, is_size_known);
  out.sufficiency = sufficiency(out.available_l, out.required_l, reserve_multiple);
  return out;
}

}  // namespace

double workload_oxygen_rate(input::Workload workload) {
  switch (workload) {
    case input::Workload::Rest:
      return 1.0;
    case input::Workload::Moderate:
      return 2.0;
    case input::Workload::Effort:
      return 3.0;
    case input::Workload::Extreme:
      return 5.0;
  }
  // Reached only by a value outside the enum, which is charged like Effort.
  return 3.0;
}

plan::CcrGasBudget ccr_cylinder_requirements(const CcrRequirementInput& input) {
  plan::CcrGasBudget budget;
  budget.loop_config = sanitised(input.loop);
  // A multiple that is below 1 or not finite becomes 2, so the ample threshold never falls below
  // the need itself.
  budget.reserve_multiple =
      std::isfinite(input.reserve_multiple) && input.reserve_multiple >= 1.0 ? input.reserve_multiple : 2.0;
  budget.loop_mode = input.loop_kind;
  // An unusable surface pressure becomes 0, so the offsets subtract nothing and the need comes out
  // larger, not smaller.
  const double surface_for_offsets = is_positive_finite(input.surface_bar) ? input.surface_bar : 0.0;
  budget.oxygen = oxygen_requirement(input, budget.loop_config, budget.reserve_multiple, surface_for_offsets);
  budget.diluents.reserve(input.diluents.size());
  for (const DiluentGasRow& row : input.diluents) {
    budget.diluents.push_back(
        diluent_requirement(row, input, budget.loop_config, budget.reserve_multiple, surface_for_offsets));
  }
  return budget;
}

std::vector<plan::BudgetTerm> ccr_budget_terms(std::span<const std::pair<plan::BudgetTermKind, double>> parts,
                                               double size_l, bool is_size_known) {
  std::vector<plan::BudgetTerm> terms;
  for (const auto& [kind, litres] : parts) {
    // Parts that need nothing get no term, so the list can be shorter than `parts`.
    if (!is_positive_finite(litres)) continue;
    plan::BudgetTerm term{.kind = kind, .litres_l = litres};
    // The bars are not rounded here, so the terms can add up to less than the rounded requirement.
    if (is_size_known && size_l > 0.0) term.bar = litres / size_l;
    terms.push_back(term);
  }
  return terms;
}

}  // namespace benthorix::engine::core
