/*
 * Builds two gas tables for a finished schedule: one waypoint per planned level and one ledger
 * entry per gas label. Both work from one LedgerBasis, so they count with the same context, row
 * ranges and segment uses. On open circuit the gas comes from the schedule rows; on closed circuit
 * the rows' gas is ignored and the bailout gases are used instead. Figures for a label come from
 * its cylinder group, and a label without a group gets no figures.
 */
#include "engine/plan/level_gas_tables.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/gas/resolved_gas.hpp"
#include "engine/plan/cylinder_group.hpp"
#include "engine/plan/gas_accounting.hpp"
#include "engine/plan/gas_reserve_rule.hpp"
#include "engine/plan/schedule_text.hpp"
#include "engine/plan/waypoint_figures.hpp"

namespace benthorix::engine::plan {
namespace {

using input::GasUseType;

bool is_bailout(GasUseType use) { return use == GasUseType::OcBailout || use == GasUseType::DiluentBailout; }

// The leanest bailout gas breathable at the deepest level at the bottom ppO2 limit, the later one
// of equals; none when no bailout qualifies.
std::optional<std::string> closed_circuit_bailout_label(const input::PlanInput& plan,
                                                        const GasAccountingContext& context) {
  // Starting at zero means a plan without levels is judged at surface pressure.
  double deepest = 0.0;
  for (const auto& level : plan.levels) deepest = std::fmax(deepest, level.depth_m);
  const double limit = gas::clamp_max_ppo2(plan.config.max_ppo2_bottom);
  // With 1 bar at the surface and 0.1 bar per metre, 30 m gives 4 bar, so a 50% gas has a ppO2 of
  // 2.0 and a 21% gas 0.84.
  const double pressure = context.surface_bar + deepest * context.bar_per_metre;
  const gas::ResolvedGas* chosen = nullptr;
  for (const auto& gas : context.gases) {
    // The small tolerance keeps a gas that sits exactly on the limit from being dropped by
    // rounding.
    if (!is_bailout(gas.use_type) || !(pressure * gas.fo2 <= limit + 1e-9)) continue;
    // The <= rather than < lets a later gas of equal oxygen replace the earlier one.
    if (chosen == nullptr || gas.fo2 <= chosen->fo2) chosen = &gas;
  }
  if (chosen == nullptr) return std::nullopt;
  return gas::gas_label(chosen->fo2, chosen->fhe);
}

// What the waypoints and the ledger of one schedule both count with.
struct LedgerBasis {
  GasAccountingContext context;
  // Indexed by level; an empty entry marks a level that has no rows in the schedule.
  std::vector<std::optional<RowRange>> ranges;
  std::vector<std::optional<SegmentUse>> counted;
};

std::vector<GasWaypointRow> level_waypoints(const input::PlanInput& plan, std::span<const core::RuntimeRow> steps,
                                            const LedgerBasis& basis) {
  const GasAccountingContext& context = basis.context;
  const auto& ranges = basis.ranges;
  const auto records = indexed_gases(context.gases);
  const std::optional<std::string> bailout_label =
      context.is_closed_circuit ? closed_circuit_bailout_label(plan, context) : std::nullopt;
  // Needs a non-empty schedule, since size() - 1 would wrap around on zero; build_level_gas_tables
  // returns early in that case.
  const std::size_t last_row = steps.size() - 1;

  std::vector<GasWaypointRow> rows;
  for (std::size_t i = 0; i < plan.levels.size(); ++i) {
    // A level past the end of ranges is treated like one without rows, so the result still holds
    // one waypoint per level, in plan order.
    const auto& range = i < ranges.size() ? ranges[i] : std::nullopt;
    if (!range) {
      rows.push_back(GasWaypointRow{.level_index = i, .depth_m = plan.levels[i].depth_m, .runtime_min = 0.0});
      continue;
    }
    const core::RuntimeRow& row = steps[range->last];
    GasWaypointRow waypoint{.level_index = i, .depth_m = row.depth_m, .runtime_min = row.time_min};
    const std::optional<std::string> label = context.is_closed_circuit ? bailout_label : row.gas;
    const auto group = label ? cylinder_group(records, *label) : std::nullopt;
    // Without a known size, pressures can't be derived from litres, so the waypoint keeps only its
    // index, depth and time.
    if (!group || !group->effective_size_l) {
      rows.push_back(std::move(waypoint));
      continue;
    }
    const WaypointFigures figures = waypoint_figures(context, steps, basis.counted, range->last, last_row, *group);
    waypoint.gas_name = *label;
    waypoint.start_pressure_bar = group->fill_pressure_bar;
    waypoint.waypoint_remaining_bar = figures.remaining_bar;
    waypoint.gas_to_next_switch_l = figures.to_end_l;
    waypoint.gas_to_next_switch_bar = figures.to_end_bar;
    waypoint.reserve_bar = figures.reserve_bar;
    waypoint.minimum_gas_bar = figures.minimum_gas_bar;
    // The turn pressure is the minimum gas pressure itself, not a separate calculation.
    waypoint.turn_pressure_bar = figures.minimum_gas_bar;
    waypoint.deficit_bar = figures.deficit_bar;
    // Bar times cylinder size gives litres: a deficit of 10 bar on 12 L is 120 L.
    if (figures.deficit_bar) waypoint.deficit_l = *figures.deficit_bar * *group->effective_size_l;
    waypoint.below_turn_pressure = figures.is_below_minimum;
    waypoint.reserve_rule = reserve_rule_caption(figures.rule);
    rows.push_back(std::move(waypoint));
  }
  return rows;
}

std::vector<GasLedgerEntry> gas_ledger(std::span<const core::RuntimeRow> steps, const LedgerBasis& basis) {
  const GasAccountingContext& context = basis.context;
  std::vector<IndexedGas> records = indexed_gases(context.gases);

  std::vector<std::string> labels;
  // A schedule names one gas on row after row: a label is copied only when it is new.
  const auto add_label = [&labels](const std::string& label) {
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
  };
  if (context.is_closed_circuit) {
    for (const auto& gas : context.gases)
      if (is_bailout(gas.use_type)) add_label(gas::gas_label(gas.fo2, gas.fhe));
    // Drops the other records too, so a cylinder group is formed from bailout gases alone even if
    // another gas carries the same label.
    std::erase_if(records, [](const IndexedGas& record) { return !is_bailout(record.gas.use_type); });
  } else {
    // Row 0 is skipped because no earlier row exists for it to close a segment with.
    for (std::size_t i = 1; i < steps.size(); ++i) add_label(steps[i].gas);
  }

  std::vector<GasLedgerEntry> entries;
  for (const auto& label : labels) {
    if (auto group = cylinder_group(records, label))
      entries.push_back(gas_ledger_entry(context, steps, basis.counted, basis.ranges, steps.size() - 1, *group));
  }
  // Labels were gathered in order of appearance or of the gas list, so the final order is set only
  // here.
  sort_ledger_by_first_use(entries);
  return entries;
}

}  // namespace

void build_level_gas_tables(const input::PlanInput& plan, PlanOutcome& outcome) {
  if (outcome.steps.empty()) return;
  LedgerBasis basis{.context = gas_accounting_setup(plan, outcome.steps),
                    .ranges = level_row_ranges(plan.levels, outcome.steps),
                    .counted = {}};
  // Filled after construction because counting the segments needs the finished context; both
  // tables below read the result.
  basis.counted = counted_segments(basis.context, outcome.steps);
  outcome.summary.level_gas_ledger = level_waypoints(plan, outcome.steps, basis);
  outcome.summary.gas_ledger = gas_ledger(outcome.steps, basis);
}

}  // namespace benthorix::engine::plan
