#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/input/gas_reserve.hpp"
#include "engine/input/plan_config.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/input/planned_gas.hpp"

namespace benthorix::engine::plan {

// The inputs of one gas ledger.
struct GasAccountingContext {
  std::optional<double> deco_start_min{};  // when the working SAC gives way to the deco SAC
  double working_sac_l_per_min = 0.0;
  double deco_sac_l_per_min = 0.0;
  std::optional<input::GasReservePolicy> reserve_policy{};
  std::vector<gas::ResolvedGas> gases{};  // switch depths clamped
  double surface_bar = 0.0;
  double bar_per_metre = 0.0;
  double start_time_min = 0.0;  // rows ending at or before this time are not counted
  bool is_closed_circuit = false;
  bool counts_all_gases = false;  // every row counts for every entry, whatever its label
  bool operator==(const GasAccountingContext&) const = default;
};

// One gas of a list with its position in the plan's gas list.
struct IndexedGas {
  std::size_t index = 0;
  gas::ResolvedGas gas{};
  bool operator==(const IndexedGas&) const = default;
};

// An inclusive range of row indices.
struct RowRange {
  std::size_t first = 0;
  std::size_t last = 0;
  bool operator==(const RowRange&) const = default;
};

// The accounting context of a plan over its rows: surface pressure from the altitude, the water's
// bar per metre, the clamped gases, the SAC rates (bailout rates on a rebreather plan), the deco
// start (the first Stop after the start, plus the bailout delay on a rebreather plan) and the
// reserve policy. Never fails.
GasAccountingContext gas_accounting_setup(const input::PlanConfig& config,
                                          std::span<const input::PlannedGas> planned_gases,
                                          std::span<const core::RuntimeRow> rows);
GasAccountingContext gas_accounting_setup(const input::PlanInput& input, std::span<const core::RuntimeRow> rows);

// Minutes after the deco start during which a bailout diver still breathes at the working rate:
// ccrBailoutDecoDelayMin when finite and not negative, else 10.
double bailout_deco_delay_min(const input::PlanConfig& config);

// The Level rows that cover each level's minutes (one row per started minute), or none for a level
// without rows; levels are matched in order from row 1 on.
std::vector<std::optional<RowRange>> level_row_ranges(std::span<const input::DiveLevel> levels,
                                                      std::span<const core::RuntimeRow> rows);

// The gases paired with their positions in the list.
std::vector<IndexedGas> indexed_gases(std::span<const gas::ResolvedGas> gases);

// The litres and SAC of the segment ending on row `end` (from row end − 1).
struct SegmentUse {
  double used_l = 0.0;
  double sac_l_per_min = 0.0;  // SAC-minutes / duration; 0 for a segment of no duration
};

// The segment ending on row `end` (≥ 1) as the ledger counts it, or none when it is not counted:
// it ends by the start time, uses nothing, or (unless every gas counts, or `label` is none)
// ends on a row of another gas.
std::optional<SegmentUse> counted_segment(const GasAccountingContext& context, std::span<const core::RuntimeRow> rows,
                                          std::size_t end, std::optional<std::string_view> label);

// Litres of the segments from row a to row b counted for `label` (none: every gas); 0 when
// a ≥ b or b is not a row index.
double gas_used_between(const GasAccountingContext& context, std::span<const core::RuntimeRow> rows, std::size_t a,
                        std::size_t b, std::optional<std::string_view> label);

// counted_segment of every row with no label (entry 0 none), one entry per row: the ledgers of a
// schedule's gases count the same segments, and each then only picks the rows of its own gas.
std::vector<std::optional<SegmentUse>> counted_segments(const GasAccountingContext& context,
                                                        std::span<const core::RuntimeRow> rows);

// gas_used_between over `segments`, the counted_segments of the same context and rows.
double gas_used_between(const GasAccountingContext& context, std::span<const core::RuntimeRow> rows,
                        std::span<const std::optional<SegmentUse>> segments, std::size_t a, std::size_t b,
                        std::optional<std::string_view> label);

}  // namespace benthorix::engine::plan
