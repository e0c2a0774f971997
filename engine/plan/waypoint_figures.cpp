/*
 * Works out how a cylinder group stands at one row: gas used before it, gas still needed after it,
 * and the reserve on top. Litres are divided by the group's size, so the comparisons are made in
 * bar.
 */
#include "engine/plan/waypoint_figures.hpp"

#include <cmath>

#include "engine/plan/gas_reserve_rule.hpp"

namespace benthorix::engine::plan {

WaypointFigures waypoint_figures(const GasAccountingContext& context, std::span<const core::RuntimeRow> rows,
                                 std::size_t row, std::size_t last_row, const CylinderGroup& group) {
  // Counts the segments for this one call. A caller that asks about many rows can count once and
  // use the other overload.
  return waypoint_figures(context, rows, counted_segments(context, rows), row, last_row, group);
}

WaypointFigures waypoint_figures(const GasAccountingContext& context, std::span<const core::RuntimeRow> rows,
                                 std::span<const std::optional<SegmentUse>> segments, std::size_t row,
                                 std::size_t last_row, const CylinderGroup& group) {
  const double size_l = group.effective_size_l.value_or(1.0);
  const double fill_bar = group.effective_size_l ? group.fill_pressure_bar.value_or(0.0) : 0.0;
  // No label means that the gas of every segment is counted.
  const std::optional<std::string_view> label =
      context.counts_all_gases ? std::nullopt : std::optional<std::string_view>(group.label);
  const double used_before_l = gas_used_between(context, rows, segments, 0, row, label);
  WaypointFigures figures;
  figures.to_end_l = gas_used_between(context, rows, segments, row, last_row, label);
  figures.to_end_bar = figures.to_end_l / size_l;
  figures.rule = reserve_rule_for_role(
      context.reserve_policy, reserve_rule_slot(group.lead_use, group.lead_has_switch_depth, context.is_closed_circuit));
  // The rule receives the bar still needed as well as the fill, so this has to follow to_end_bar.
  figures.reserve_bar = reserve_pressure_bar(figures.rule, fill_bar, figures.to_end_bar);
  // For 2 L at 100 bar with 310 L used this is 100 - 155 = -55, reported as a deficit of 55 and a
  // remaining pressure of 0.
  const double remaining_bar = fill_bar - used_before_l / size_l;
  if (remaining_bar < 0.0) figures.deficit_bar = -remaining_bar;
  figures.remaining_bar = std::fmax(remaining_bar, 0.0);
  figures.minimum_gas_bar = figures.reserve_bar + figures.to_end_bar;
  // A remaining pressure exactly equal to the minimum still passes.
  figures.is_below_minimum = figures.minimum_gas_bar > figures.remaining_bar;
  return figures;
}

}  // namespace benthorix::engine::plan
