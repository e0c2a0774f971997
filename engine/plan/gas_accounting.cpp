/*
 * Works out how much gas a schedule uses. The setup turns the configuration, gases and rows into a
 * context holding pressures, breathing rates and the start of decompression. Each pair of
 * neighbouring rows is then a segment, priced from that context and identified by the index of its
 * end row. Sums over a span of rows add those segments, filtered by gas label unless the context
 * counts all gases.
 */
#include "engine/plan/gas_accounting.hpp"

#include <cmath>

#include "engine/core/invariant.hpp"
#include "engine/core/water.hpp"

namespace benthorix::engine::plan {

double bailout_deco_delay_min(const input::PlanConfig& config) {
  const auto& delay = config.ccr_bailout_deco_delay_min;
  // An unset, NaN, infinite or negative delay falls back to 10 minutes, while an explicit 0 is
  // kept.
  return delay && std::isfinite(*delay) && *delay >= 0.0 ? *delay : 10.0;
}

GasAccountingContext gas_accounting_setup(const input::PlanConfig& config,
                                          std::span<const input::PlannedGas> planned_gases,
                                          std::span<const core::RuntimeRow> rows) {
  GasAccountingContext context;
  context.surface_bar = core::surface_pressure_at_altitude(config.altitude_m);
  context.bar_per_metre = core::bar_per_metre(config.water_type);
  // Switch depths are clamped for this dive's surface pressure and water before the gases are
  // resolved, so both pressure figures must be set first.
  context.gases = gas::gases_from_planned(
      gas::clamp_gas_switch_depths(planned_gases, context.surface_bar, context.bar_per_metre));
  context.working_sac_l_per_min = config.working_sac_l_per_min;
  context.deco_sac_l_per_min = config.deco_sac_l_per_min;
  if (config.ccr_mode) {
    // On closed circuit the ledger prices a bailout, so the bailout rates apply, each falling back
    // to the ordinary rate when unset.
    context.working_sac_l_per_min = config.ccr_bailout_working_sac_l_per_min.value_or(config.working_sac_l_per_min);
    context.deco_sac_l_per_min = config.ccr_bailout_deco_sac_l_per_min.value_or(config.deco_sac_l_per_min);
  }
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].step_type == core::StepType::Stop && rows[i].time_min > 1e-9) {
      // A row's time marks its end, so decompression begins at the time of the row before the
      // first stop. With a level row at 25 min and the stop row at 30 min it starts at 25, or at
      // 35 on closed circuit with a 10 min delay.
      double start = std::fmax(rows[i - 1].time_min, 0.0);
      if (config.ccr_mode) start += bailout_deco_delay_min(config);
      context.deco_start_min = start;
      break;
    }
  }
  context.reserve_policy = config.gas_reserve;
  context.start_time_min = 0.0;
  context.is_closed_circuit = config.ccr_mode;
  context.counts_all_gases = config.ccr_mode;
  return context;
}

GasAccountingContext gas_accounting_setup(const input::PlanInput& input, std::span<const core::RuntimeRow> rows) {
  return gas_accounting_setup(input.config, input.gases, rows);
}

std::vector<std::optional<RowRange>> level_row_ranges(std::span<const input::DiveLevel> levels,
                                                      std::span<const core::RuntimeRow> rows) {
  std::vector<std::optional<RowRange>> ranges;
  ranges.reserve(levels.size());
  // Row 0 is only a starting point with no segment leading to it, so the search begins at row 1.
  std::size_t cursor = 1;
  for (const auto& level : levels) {
    const double t = level.bottom_time_min;
    // One row per started minute; a count beyond the rows can never fit.
    const double steps = t > 0.0 ? std::ceil(t) : 0.0;
    if (steps == 0.0) {
      // An empty entry keeps the result aligned with the levels by index. A NaN time also ends up
      // here, because t > 0.0 is false for it.
      ranges.emplace_back();
      continue;
    }
    while (cursor < rows.size() && rows[cursor].step_type != core::StepType::Level) ++cursor;
    // The first test also rejects an infinite or huge count before the cast, which is undefined
    // for values a size_t cannot hold. The cursor does not move past the rows, so a shorter level
    // later may still fit.
    if (!(steps <= static_cast<double>(rows.size())) || cursor + static_cast<std::size_t>(steps) > rows.size()) {
      ranges.emplace_back();
      continue;
    }
    const auto k = static_cast<std::size_t>(steps);
    // Both ends are inclusive: a level of 2.5 min takes 3 rows, so from row 4 the range is 4 to 6
    // and the next search starts at 7.
    ranges.push_back(RowRange{cursor, cursor + k - 1});
    cursor += k;
  }
  return ranges;
}

std::vector<IndexedGas> indexed_gases(std::span<const gas::ResolvedGas> gases) {
  std::vector<IndexedGas> indexed;
  indexed.reserve(gases.size());
  // Keeps the position in the full list with each gas, so that a filtered subset can still refer
  // back to it.
  for (std::size_t i = 0; i < gases.size(); ++i) indexed.push_back(IndexedGas{i, gases[i]});
  return indexed;
}

namespace {

// The segment from `from` to `to` as the ledger counts it for every gas.
std::optional<SegmentUse> segment_use(const GasAccountingContext& context, const core::RuntimeRow& from,
                                      const core::RuntimeRow& to) {
  const double t0 = from.time_min;
  const double t1 = to.time_min;
  if (!(t1 > context.start_time_min + 1e-9)) return std::nullopt;
  const double duration = std::fmax(t1 - t0, 0.0);
  double working = duration;
  if (context.deco_start_min) {
    // Splits a segment that straddles the start of decompression. From 20 to 30 min with the start
    // at 26, 6 min go at the working rate and 4 at the deco rate. At 20 and 15 L/min that is 180 L
    // at surface pressure, or 360 L at a mean pressure of 2 bar. Without a start the whole
    // duration is working time.
    working = std::fmin(duration, std::fmax(std::fmin(*context.deco_start_min, t1) - t0, 0.0));
  }
  const double sac_minutes =
      working * context.working_sac_l_per_min + (duration - working) * context.deco_sac_l_per_min;
  const double mean_depth_m = (from.depth_m + to.depth_m) / 2.0;
  const double used_l = sac_minutes * (mean_depth_m * context.bar_per_metre + context.surface_bar);
  if (!(used_l > 0.0)) return std::nullopt;
  return SegmentUse{.used_l = used_l, .sac_l_per_min = duration > 0.0 ? sac_minutes / duration : 0.0};
}

bool is_of_label(const GasAccountingContext& context, const core::RuntimeRow& row,
                 const std::optional<std::string_view>& label) {
  // The label is compared with the row that ends the segment, so the gas named on a row is the one
  // breathed on the way to it.
  return context.counts_all_gases || !label || row.gas == *label;
}

}  // namespace

std::optional<SegmentUse> counted_segment(const GasAccountingContext& context, std::span<const core::RuntimeRow> rows,
                                          std::size_t end, std::optional<std::string_view> label) {
  if (end == 0 || end >= rows.size()) return std::nullopt;
  if (!is_of_label(context, rows[end], label)) return std::nullopt;
  return segment_use(context, rows[end - 1], rows[end]);
}

double gas_used_between(const GasAccountingContext& context, std::span<const core::RuntimeRow> rows, std::size_t a,
                        std::size_t b, std::optional<std::string_view> label) {
  // Rebuilds all segments on each call; for several queries on one schedule, build them once with
  // counted_segments and use the other overload.
  return gas_used_between(context, rows, counted_segments(context, rows), a, b, label);
}

std::vector<std::optional<SegmentUse>> counted_segments(const GasAccountingContext& context,
                                                        std::span<const core::RuntimeRow> rows) {
  // Entry 0 stays empty so that a segment and its end row share one index. No label is applied
  // here, which lets one list serve queries for different gases.
  std::vector<std::optional<SegmentUse>> segments(rows.size());
  for (std::size_t end = 1; end < rows.size(); ++end) segments[end] = segment_use(context, rows[end - 1], rows[end]);
  return segments;
}

double gas_used_between(const GasAccountingContext& context, std::span<const core::RuntimeRow> rows,
                        std::span<const std::optional<SegmentUse>> segments, std::size_t a, std::size_t b,
                        std::optional<std::string_view> label) {
  BENTHORIX_INVARIANT(segments.size() == rows.size(), "the counted segments of a schedule are one per row");
  if (a >= b || b >= rows.size()) return 0.0;
  double used_l = 0.0;
  // Starts after a because segment a ends at row a and belongs to the span before. Adjacent spans
  // such as 0 to 4 and 4 to 9 therefore add up without counting anything twice.
  for (std::size_t end = a + 1; end <= b; ++end) {
    if (segments[end] && is_of_label(context, rows[end], label)) used_l += segments[end]->used_l;
  }
  return used_l;
}

}  // namespace benthorix::engine::plan
