/*
 * Turns a dive schedule into rows saying how much of each gas is used and what that leaves in its
 * cylinders. Litres are first summed by gas label, then matched to the gas list through the same
 * label. On a rebreather the loop's diluent and oxygen needs are worked out separately and joined
 * by label as well. A plan without bailout yields rows per gas, while a bailout scenario groups
 * cylinders of one mix and adds what the loop already drew from them. Cylinder figures come last
 * because they depend on the row's final volume.
 */
#include "engine/core/gas_use.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/ccr_cylinder_requirements.hpp"
#include "engine/gas/ccr_loop_allowances.hpp"
#include "engine/gas/loop_gas_tally.hpp"
#include "engine/plan/caption_number.hpp"
#include "engine/plan/cylinder_group.hpp"
#include "engine/plan/gas_accounting.hpp"

namespace benthorix::engine::core {
namespace {

using input::GasUseType;
using plan::GasRole;
using plan::GasUseRow;

// Fills the identity and volume of a row and leaves its cylinder fields unset. The index list
// starts with this one gas; a caller that groups several has to rebuild it.
GasUseRow base_row(const gas::ResolvedGas& gas, std::size_t index, double volume_l, GasRole role) {
  GasUseRow row;
  row.o2_percent = std::round(gas.fo2 * 100.0);
  row.he_percent = std::round(gas.fhe * 100.0);
  row.volume_liters = volume_l;
  row.gas_index = index;
  row.gas_indices = {index};
  row.gas_id = gas.id;
  row.role = role;
  return row;
}

// The cylinder figures of a row that accounts for volume_liters from size_l litres filled to fill_bar.
void set_cylinder_figures(GasUseRow& row, double size_l, double fill_bar) {
  // Needs size_l above 0, since it divides by it. For 3000 L from a 12 L cylinder at 232 bar,
  // opening and delivered are 2784 L and the deficit is 216 L or 18 bar.
  const double v = row.volume_liters;
  const double opening_l = size_l * fill_bar;
  row.remaining_bar = std::fmax(fill_bar - v / size_l, 0.0);
  row.effective_size_l = size_l;
  row.fill_pressure_bar = fill_bar;
  row.opening_volume_l = opening_l;
  row.delivered_l = std::fmax(std::fmin(v, opening_l), 0.0);
  row.end_volume_l = std::fmax(opening_l - *row.delivered_l, 0.0);
  // An empty cylinder has no meaningful fraction, so the field stays unset and the division by
  // zero is avoided.
  if (opening_l > 0.0) row.remaining_fraction = std::clamp(*row.end_volume_l / opening_l, 0.0, 1.0);
  // The deficit fields are set only on a shortage, so their presence alone tells that the gas runs
  // out.
  if (v > opening_l) {
    row.deficit_l = v - opening_l;
    row.deficit_bar = *row.deficit_l / size_l;
  }
}

double required_of(const GasUseMap& map, const std::string& label) {
  const auto it = map.find(label);
  return it == map.end() ? 0.0 : it->second;
}

}  // namespace

std::optional<std::size_t> air_break_gas_index(const input::PlanConfig& config, std::optional<std::size_t> gas_count) {
  const auto& breaks = config.air_breaks;
  if (!breaks || !breaks->enabled || !breaks->break_gas_index) return std::nullopt;
  // Written as negated comparisons so that NaN is rejected along with zero and negative values.
  if (!(breaks->deco_interval_min > 0.0) || !(breaks->break_duration_min > 0.0)) return std::nullopt;
  if (gas_count && *breaks->break_gas_index >= *gas_count) return std::nullopt;
  return breaks->break_gas_index;
}

std::vector<GasUseRow> plan_gas_use(std::span<const RuntimeRow> rows, std::span<const gas::ResolvedGas> gases,
                                    double surface_bar, double bar_per_metre, const input::PlanConfig& config) {
  // The 1e-9 threshold passes over stop rows that end at time 0; without a later stop the working
  // rate holds throughout.
  const std::optional<double> deco_start = decompression_start(rows, 1e-9, 0.0);
  GasUseMap use;
  add_gas_use(use, rows, surface_bar, bar_per_metre,
              ConsumptionRates{config.working_sac_l_per_min, config.deco_sac_l_per_min, deco_start});

  double bailout_l = 0.0;
  LoopGasPlan loop;
  if (config.ccr_mode) {
    ConsumptionRates rates = bailout_rates(config);
    // The deco rate of a bailout starts a delay after decompression does. With no stop the split
    // stays unset and the bailout working rate covers everything.
    if (deco_start) rates.split_min = *deco_start + plan::bailout_deco_delay_min(config);
    // Breathes the whole schedule on open circuit whatever its labels, because a bailout gas must
    // be able to replace any of them.
    bailout_l = total_gas_use(rows, surface_bar, bar_per_metre, rates);
    loop = loop_gas_plan(rows, gases, config, surface_bar, bar_per_metre);
  }
  const std::optional<std::size_t> air_break = air_break_gas_index(config, gases.size());

  std::vector<GasUseRow> result;
  for (std::size_t i = 0; i < gases.size(); ++i) {
    const gas::ResolvedGas& gas = gases[i];
    const std::string label = gas::gas_label(gas.fo2, gas.fhe);
    // The lookup is by mix, so two gases with the same label each carry that label's full litres
    // rather than a share.
    const auto used = use.find(label);
    std::optional<GasUseRow> row;
    if (!config.ccr_mode) {
      if (used != use.end()) row = base_row(gas, i, used->second, GasRole::OpenCircuit);
    } else {
      switch (gas.use_type) {
        case GasUseType::BottomGas:
        case GasUseType::DecoGas:
        case GasUseType::TravelGas:
          if (used != use.end()) {
            // An unset air-break index compares unequal to every position, so the gas then keeps
            // the open-circuit role.
            row = base_row(gas, i, used->second, air_break == i ? GasRole::AirBreak : GasRole::OpenCircuit);
          }
          break;
        case GasUseType::OcBailout:
          if (bailout_l > 0.0) row = base_row(gas, i, bailout_l, GasRole::Bailout);
          break;
        case GasUseType::CcrDiluent:
          // A diluent keeps its row even when the loop needs 0 L of it, unlike the open-circuit
          // and bailout cases above.
          row = base_row(gas, i, required_of(loop.required_by_label, label), GasRole::LoopDiluent);
          break;
        case GasUseType::DiluentBailout:
          // If the schedule breathes this mix on the loop, it is charged the loop's need;
          // otherwise it stands by for the full bailout volume.
          row = base_row(gas, i,
                         loop.breathed_labels.contains(label) ? required_of(loop.required_by_label, label) : bailout_l,
                         GasRole::LoopDiluentAndBailout);
          break;
        case GasUseType::CcrOxygen:
          row = base_row(gas, i, loop.oxygen_required_l, GasRole::LoopOxygen);
          break;
      }
    }
    if (!row) continue;
    if (const auto size_l = plan::counted_cylinder_volume_l(gas)) {
      // Dereferencing the fill pressure relies on a counted volume being given only for a gas that
      // has one.
      set_cylinder_figures(*row, *size_l, *gas.working_pressure_bar);
    }
    result.push_back(std::move(*row));
  }
  return result;
}

LoopGasPlan loop_gas_plan(std::span<const RuntimeRow> rows, std::span<const gas::ResolvedGas> gases,
                          const input::PlanConfig& config, double surface_bar, double bar_per_metre) {
  const gas::LoopGasTally tally = gas::loop_gas_by_label(rows, bar_per_metre);
  std::vector<DiluentGasRow> diluents;
  for (std::size_t i = 0; i < gases.size(); ++i) {
    const gas::ResolvedGas& gas = gases[i];
    if (!input::is_diluent(gas.use_type)) continue;
    DiluentGasRow row;
    row.gas_name = gas::gas_label(gas.fo2, gas.fhe);
    row.gas_id = gas.id;
    row.gas_index = i;
    if (gas.tank_size_l && *gas.tank_size_l > 0.0) {
      // A multiplier below 1, or NaN, counts as 1.
      row.effective_size_l = *gas.tank_size_l * std::fmax(gas.volume_multiplier, 1.0);
    }
    const auto deepest = tally.max_depth_by_label.find(row.gas_name);
    const bool is_breathed = deepest != tally.max_depth_by_label.end();
    // A breathed diluent is charged at its own deepest depth, an unbreathed one at its switch
    // depth, or at the dive's maximum if it has none.
    double depth_m = is_breathed ? deepest->second : gas.switch_depth_m.value_or(tally.max_depth_m);
    // Caps a switch depth deeper than the dive: 50 m on a 30 m dive counts as 30 m.
    row.depth_m = plan::round_up_to_tenth(std::fmin(depth_m, tally.max_depth_m));
    const auto rise = tally.descent_rise_bar.find(row.gas_name);
    row.refill_pressure_bar = rise == tally.descent_rise_bar.end() ? 0.0 : rise->second;
    // A pure diluent is on the loop even if no row names it, but one that doubles as bailout must
    // have been breathed.
    row.on_loop = gas.use_type == GasUseType::CcrDiluent || is_breathed;
    diluents.push_back(std::move(row));
  }
  const plan::CcrGasBudget budget = ccr_cylinder_requirements(gas::ccr_loop_allowances(
      tally.working_min, tally.deco_min, std::move(diluents), config, surface_bar, std::nullopt));
  LoopGasPlan result;
  for (const auto& diluent : budget.diluents) result.required_by_label[diluent.gas_name] = diluent.required_l;
  for (const auto& entry : tally.max_depth_by_label) result.breathed_labels.insert(entry.first);
  result.oxygen_required_l = budget.oxygen.required_l;
  return result;
}

std::vector<GasUseRow> gas_use_rows(std::span<const RuntimeRow> rows, double bailout_time_min,
                                    std::span<const gas::ResolvedGas> gases, std::span<const std::size_t> plan_indices,
                                    double surface_bar, double bar_per_metre, const input::PlanConfig& config,
                                    const LoopGasPlan& loop_plan) {
  ConsumptionRates rates = bailout_rates(config);
  // A stop already under way at the bailout began before it, so its start is raised to the bailout
  // time: a stop from 25 with a bailout at 30 splits at 30 plus the delay.
  if (const auto start = decompression_start(rows, bailout_time_min + 1e-9, bailout_time_min)) {
    rates.split_min = *start + plan::bailout_deco_delay_min(config);
  }
  GasUseMap use;
  add_gas_use(use, rows, surface_bar, bar_per_metre, rates, bailout_time_min);

  struct Group {
    std::string label;
    std::vector<std::size_t> members;  // positions in the scenario's list
  };
  std::vector<Group> groups;
  // Surplus entries in the longer list are ignored, which keeps both index lookups in range.
  const std::size_t count = std::min(gases.size(), plan_indices.size());
  for (std::size_t i = 0; i < count; ++i) {
    std::string label = gas::gas_label(gases[i].fo2, gases[i].fhe);
    // A linear search over a vector keeps groups in order of first appearance; a sorted map would
    // reorder the rows.
    const auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.label == label; });
    if (it == groups.end()) {
      groups.push_back(Group{std::move(label), {i}});
    } else {
      it->members.push_back(i);
    }
  }
  // No gas count is passed: the index refers to the plan's list, which may be longer than the
  // scenario's.
  const std::optional<std::size_t> air_break = air_break_gas_index(config);

  std::vector<GasUseRow> result;
  for (const Group& group : groups) {
    const auto used = use.find(group.label);
    if (used == use.end()) continue;
    // The requirement map also holds diluents that were never breathed, so the draw counts only
    // for labels the loop breathed.
    const double loop_draw_l =
        loop_plan.breathed_labels.contains(group.label) ? required_of(loop_plan.required_by_label, group.label) : 0.0;
    const gas::ResolvedGas& first = gases[group.members.front()];
    // The loop's draw goes into the volume before the cylinder figures are computed, so remaining
    // gas and deficit reflect both uses.
    GasUseRow row = base_row(first, plan_indices[group.members.front()], used->second + loop_draw_l, GasRole::Bailout);
    // Drops the index set by base_row, which the loop below would otherwise list twice.
    row.gas_indices.clear();
    double size_l = 0.0;
    double pressure_volume = 0.0;
    for (const std::size_t member : group.members) {
      row.gas_indices.push_back(plan_indices[member]);
      // One member used for air breaks gives the whole group that role.
      if (air_break == plan_indices[member]) row.role = GasRole::AirBreak;
      if (const auto volume_l = plan::counted_cylinder_volume_l(gases[member])) {
        size_l += *volume_l;
        pressure_volume += *gases[member].working_pressure_bar * *volume_l;
      }
    }
    // The fill is weighted by volume: 11.1 L at 200 bar with 11.1 L at 180 bar acts as 22.2 L at
    // 190 bar. A group with no counted cylinder keeps its volume but gets no cylinder figures.
    if (size_l > 0.0) set_cylinder_figures(row, size_l, pressure_volume / size_l);
    if (loop_draw_l > 0.0) {
      row.loop_draw_l = loop_draw_l;
      if (size_l > 0.0) row.loop_draw_bar = loop_draw_l / size_l;
    }
    result.push_back(std::move(row));
  }
  return result;
}

}  // namespace benthorix::engine::core
