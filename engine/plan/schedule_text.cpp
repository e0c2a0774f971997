/*
 * Works out how much gas each cylinder group supplies over a schedule and whether that is enough.
 * For one group, the counted segments breathed from it are collected, neighbouring ones are merged
 * into phases, and a running total is taken off the opening volume; the totals then give the
 * closing, reserve and margin figures and the verdict. A segment is named by the row it ends on
 * and starts on the row before. build_schedule_text counts the segments once and shares them
 * between the groups; sorting the entries is a separate step for the caller.
 */
#include "engine/plan/schedule_text.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/invariant.hpp"
#include "engine/plan/caption_number.hpp"
#include "engine/plan/gas_reserve_rule.hpp"
#include "engine/plan/waypoint_figures.hpp"

namespace benthorix::engine::plan {
namespace {

using core::StepType;

// One counted stretch of the schedule, from row end - 1 to row end, so `end` is at least 1 in a
// filled segment.
struct Segment {
  std::size_t end = 0;  // row the segment ends on
  SegmentUse use{};
  StepType kind = StepType::Descent;
  std::optional<std::size_t> level{};
};

// Finds the first range that holds the row, both ends included. Missing ranges are skipped but
// keep their place, so the result is an index into `ranges`. With ranges 1 to 2 and 4 to 5, row 4
// gives 1 and row 3 gives nothing.
std::optional<std::size_t> level_of(std::span<const std::optional<RowRange>> ranges, std::size_t row) {
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i] && ranges[i]->first <= row && row <= ranges[i]->last) return i;
  }
  return std::nullopt;
}

// Laid out by hand: every phase of every cylinder gets one, and a format call costs more.
std::string phase_label(StepType kind, std::optional<std::size_t> level, const std::string& gas, double depth_m) {
  const std::string d = caption_number(depth_m);
  switch (kind) {
    case StepType::Descent:
      return "Descend to " + d + " m";
    case StepType::Level:
      // Level indices count from 0 and captions from 1, so index 0 at 40 m reads "Level 1 at 40
      // m".
      return level ? "Level " + std::to_string(*level + 1) + " at " + d + " m" : "Level at " + d + " m";
    case StepType::Stop:
      return "Stop at " + d + " m";
    case StepType::Ascent:
      return "Ascend to " + d + " m";
    case StepType::GasSwitch:
      return "Switch to " + gas + " at " + d + " m";
    case StepType::SetpointSwitch:
      return "Setpoint change at " + d + " m";
    case StepType::SafetyStop:
      return "Safety stop at " + d + " m";
  }
  return "Level at " + d + " m";
}

}  // namespace

// Convenience form for a single group: it counts the segments itself. For several groups over the
// same rows, count once and use the overload below.
GasLedgerEntry gas_ledger_entry(const GasAccountingContext& context, std::span<const core::RuntimeRow> rows,
                                std::span<const std::optional<RowRange>> level_ranges, std::size_t last_row,
                                const CylinderGroup& group) {
  return gas_ledger_entry(context, rows, counted_segments(context, rows), level_ranges, last_row, group);
}

GasLedgerEntry gas_ledger_entry(const GasAccountingContext& context, std::span<const core::RuntimeRow> rows,
                                std::span<const std::optional<SegmentUse>> counted,
                                std::span<const std::optional<RowRange>> level_ranges, std::size_t last_row,
                                const CylinderGroup& group) {
  GasLedgerEntry entry;
  entry.gas_id = group.gas_id;
  entry.gas_indices = group.gas_indices;
  entry.gas_name = group.label;
  entry.o2_percent = group.o2_percent;
  entry.he_percent = group.he_percent;
  entry.cylinder_label = group.cylinder_text;
  entry.effective_size_l = group.effective_size_l;
  const std::optional<double> size_l = group.effective_size_l;
  std::optional<double> opening_l;
  if (size_l) {
    entry.fill_pressure_bar = group.fill_pressure_bar;
    // A known size with no fill pressure counts as an empty cylinder, so any gas used from it is a
    // shortfall. As an example, 12 L at 200 bar opens with 2400 L. Without a size the volume and
    // pressure figures stay unset.
    opening_l = *size_l * group.fill_pressure_bar.value_or(0.0);
    entry.opening_volume_l = opening_l;
  }

  std::vector<Segment> segments;
  // The loop below indexes `counted` with row numbers, so both must have the same length.
  BENTHORIX_INVARIANT(counted.size() == rows.size(), "the counted segments of a schedule are one per row");
  // `last_row` is inclusive and is clamped to the final row. The empty case is tested first
  // because size() - 1 would wrap around; it gives 0 and the loop does not run.
  const std::size_t last = std::min(last_row, rows.empty() ? 0 : rows.size() - 1);
  segments.reserve(last);
  for (std::size_t end = 1; end <= last; ++end) {
    const std::optional<SegmentUse>& use = counted[end];
    // A segment belongs to this group when the gas of its end row matches the group's label. When
    // the context counts all gases, every counted segment is taken, whatever its gas.
    if (!use || !(context.counts_all_gases || rows[end].gas == group.label)) continue;
    // Filled in place: a segment built aside and copied in stalls on its own stores.
    Segment& segment = segments.emplace_back();
    segment.end = end;
    segment.use = *use;
    segment.kind = rows[end].step_type;
    segment.level = level_of(level_ranges, end);
  }
  if (!segments.empty()) {
    // Breathing starts at the beginning of the first segment, which is the row before its end. The
    // index cannot go below 0 since `end` starts at 1.
    const core::RuntimeRow& first = rows[segments.front().end - 1];
    entry.first_breathed_at_min = first.time_min;
    entry.first_breathed_depth_m = round_up_to_tenth(first.depth_m);
  }

  double cumulative_l = 0.0;
  bool has_exhausted = false;
  for (std::size_t begin = 0; begin < segments.size();) {
    std::size_t stop = begin + 1;
    // Merges segments only while they end on consecutive rows and share kind and level. Segments
    // of one kind ending on rows 3, 4 and 6 give two phases, because row 5 was not taken for this
    // group.
    while (stop < segments.size() && segments[stop].end == segments[stop - 1].end + 1 &&
           segments[stop].kind == segments[begin].kind && segments[stop].level == segments[begin].level) {
      ++stop;
    }
    GasLedgerPhase phase;
    double sac_weight = 0.0;
    for (std::size_t s = begin; s < stop; ++s) {
      phase.used_l += segments[s].use.used_l;
      // Sums used / rate, so the phase rate becomes total gas over total weight. With 120 L at 20
      // and 60 L at 15 the weights are 6 and 4, giving 180 / 10 = 18. A zero rate is left out to
      // avoid dividing by it.
      if (segments[s].use.sac_l_per_min > 0.0) sac_weight += segments[s].use.used_l / segments[s].use.sac_l_per_min;
    }
    phase.sac_l_per_min = sac_weight > 0.0 ? phase.used_l / sac_weight : segments[begin].use.sac_l_per_min;
    cumulative_l += phase.used_l;
    const core::RuntimeRow& start_row = rows[segments[begin].end - 1];
    const std::size_t end_index = segments[stop - 1].end;
    const core::RuntimeRow& end_row = rows[end_index];
    phase.kind = segments[begin].kind;
    phase.level_index = segments[begin].level;
    phase.start_depth_m = round_up_to_tenth(start_row.depth_m);
    phase.end_depth_m = round_up_to_tenth(end_row.depth_m);
    phase.start_time_min = start_row.time_min;
    phase.end_time_min = end_row.time_min;
    phase.duration_min = phase.end_time_min - phase.start_time_min;
    if (size_l) {
      phase.used_bar = phase.used_l / *size_l;
      // The balance is the gas left at the end of the phase, held at zero. The running total
      // itself is not clamped, so the full need still reaches required_l.
      phase.balance_l = std::fmax(*opening_l - cumulative_l, 0.0);
      phase.balance_bar = *phase.balance_l / *size_l;
      // Marks only the first phase that goes past the opening volume. Using exactly 2400 L of 2400
      // does not count; the next litre does, and later phases stay unmarked.
      if (!has_exhausted && cumulative_l > *opening_l) {
        phase.exhausted = true;
        has_exhausted = true;
      }
      // Waypoint figures are worked out only for phases inside a level range, and from the row the
      // phase ends on.
      if (phase.level_index) {
        const WaypointFigures figures = waypoint_figures(context, rows, counted, end_index, last_row, group);
        phase.gas_to_next_switch_l = figures.to_end_l;
        phase.gas_to_next_switch_bar = figures.to_end_bar;
        phase.minimum_gas_bar = figures.minimum_gas_bar;
        phase.turn_pressure_bar = figures.minimum_gas_bar;
        phase.minimum_gas_l = *size_l * figures.minimum_gas_bar;
        phase.turn_volume_l = phase.minimum_gas_l;
        phase.below_turn_pressure = figures.minimum_gas_bar > *phase.balance_bar;
      }
    }
    phase.label = phase_label(phase.kind, phase.level_index, group.label, phase.end_depth_m);
    entry.phases.push_back(std::move(phase));
    begin = stop;
  }

  entry.required_l = cumulative_l;
  // The reserve rule and its caption do not depend on the cylinder size, so they are filled in
  // even when the volumes are unknown.
  const input::GasReserveRule rule = reserve_rule_for_role(
      context.reserve_policy, reserve_rule_slot(group.lead_use, group.lead_has_switch_depth, context.is_closed_circuit));
  entry.reserve_rule = reserve_rule_caption(rule);
  if (size_l) {
    // With 2400 L opened and 3000 L required, 2400 is delivered, the closing volume is 0 and the
    // shortfall is 600 L, or 50 bar in a 12 L cylinder.
    entry.delivered_l = std::fmax(std::fmin(entry.required_l, *opening_l), 0.0);
    entry.closing_volume_l = std::fmax(*opening_l - entry.required_l, 0.0);
    entry.closing_pressure_bar = *entry.closing_volume_l / *size_l;
    if (const double shortfall_l = entry.required_l - *opening_l; shortfall_l > 0.0) {
      entry.shortfall_l = shortfall_l;
      entry.shortfall_bar = shortfall_l / *size_l;
    }
    const double fill_bar = group.fill_pressure_bar.value_or(0.0);
    entry.reserve_pressure_bar = reserve_pressure_bar(rule, fill_bar, entry.required_l / *size_l);
    entry.reserve_volume_l = *size_l * *entry.reserve_pressure_bar;
    // Closing gas less the reserve. Closing at 600 L against a reserve of 480 L leaves 120 L; a
    // negative margin means the reserve was used.
    entry.margin_l = *entry.closing_volume_l - *entry.reserve_volume_l;
    entry.margin_bar = *entry.closing_pressure_bar - *entry.reserve_pressure_bar;
  }
  // The order matters: margin_l is set only when the size is known, so that case goes first, and a
  // shortfall outranks a used reserve. A margin of exactly 0 is Ok.
  if (!size_l) {
    entry.verdict = GasVerdict::Unknown;
  } else if (entry.shortfall_l) {
    entry.verdict = GasVerdict::Short;
  } else if (*entry.margin_l < 0.0) {
    entry.verdict = GasVerdict::IntoReserve;
  } else {
    entry.verdict = GasVerdict::Ok;
  }
  return entry;
}

// Orders entries by the time they are first breathed, with those never breathed at the end. Times
// 12, none and 0 become 0, 12 and none; equal times keep their earlier order.
void sort_ledger_by_first_use(std::vector<GasLedgerEntry>& entries) {
  // A time that is not a number sorts with the never-breathed entries, keeping the order strict.
  const auto key = [](const GasLedgerEntry& e) {
    return e.first_breathed_at_min && !std::isnan(*e.first_breathed_at_min) ? e.first_breathed_at_min
                                                                            : std::optional<double>{};
  };
  std::stable_sort(entries.begin(), entries.end(), [&](const GasLedgerEntry& a, const GasLedgerEntry& b) {
    const auto ka = key(a);
    const auto kb = key(b);
    if (!ka) return false;
    if (!kb) return true;
    return *ka < *kb;
  });
}

// Returns entries in the order of `labels`, not of use. A label for which no cylinder group is
// found gets no entry, so the result can be shorter than the list.
std::vector<GasLedgerEntry> build_schedule_text(std::span<const std::string> labels,
                                                std::span<const IndexedGas> gases,
                                                const GasAccountingContext& context,
                                                std::span<const core::RuntimeRow> rows,
                                                std::span<const std::optional<RowRange>> level_ranges,
                                                std::size_t last_row) {
  const std::vector<std::optional<SegmentUse>> counted = counted_segments(context, rows);
  std::vector<GasLedgerEntry> entries;
  for (const std::string& label : labels) {
    if (const auto group = cylinder_group(gases, label)) {
      entries.push_back(gas_ledger_entry(context, rows, counted, level_ranges, last_row, *group));
    }
  }
  return entries;
}

}  // namespace benthorix::engine::plan
