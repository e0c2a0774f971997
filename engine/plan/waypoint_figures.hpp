#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "engine/core/runtime_row.hpp"
#include "engine/input/gas_reserve.hpp"
#include "engine/plan/cylinder_group.hpp"
#include "engine/plan/gas_accounting.hpp"

namespace benthorix::engine::plan {

// A cylinder group's figures at one row of the schedule.
struct WaypointFigures {
  std::optional<double> deficit_bar{};  // present when the remaining pressure would be negative
  double remaining_bar = 0.0;           // not below 0
  double to_end_l = 0.0;                // this gas still used to the end of the dive
  double to_end_bar = 0.0;
  double reserve_bar = 0.0;
  double minimum_gas_bar = 0.0;  // reserve + bar still used
  bool is_below_minimum = false;  // minimum gas above the remaining pressure
  input::GasReserveRule rule{};
  bool operator==(const WaypointFigures&) const = default;
};

// The figures of `group` at row `row`, with `last_row` the end of the dive. A group without a size
// counts as 1 L filled to 0 bar. Never fails; out-of-range rows give zero use.
WaypointFigures waypoint_figures(const GasAccountingContext& context, std::span<const core::RuntimeRow> rows,
                                 std::size_t row, std::size_t last_row, const CylinderGroup& group);
// The same over `segments`, the counted_segments of the same context and rows.
WaypointFigures waypoint_figures(const GasAccountingContext& context, std::span<const core::RuntimeRow> rows,
                                 std::span<const std::optional<SegmentUse>> segments, std::size_t row,
                                 std::size_t last_row, const CylinderGroup& group);

}  // namespace benthorix::engine::plan
