/*
 * Turns the rows of a planned scenario into the litres a degraded loop draws, with bounds, and
 * judges them against the cylinder. The plug gas enters through plug_gas_figure, which cuts the
 * rows into loop segments, sums their time and fill volume, and passes them to the manual-add,
 * metered-flow or periodic-flush estimate. Those estimates all end in make_gas_figure, where
 * rounding, clamping and the verdict are done. The failed oxygen cylinder bypasses that step
 * because it gets no verdict. No state is kept between calls.
 */
#include "engine/gas/contingency_gas_figures.hpp"

#include <fmt/format.h>

#include <cmath>
#include <variant>

#include "engine/gas/resolved_gas.hpp"
#include "engine/plan/message_number.hpp"

namespace benthorix::engine::gas {
namespace {

using plan::fixed_number;

// This is both the low bound and the least value a configured nominal factor may take; the
// captions print both constants, so text and bounds change together.
constexpr double kLowWasteFactor = 1.0;
constexpr double kHighWasteFactor = 1.5;
constexpr double kLowFlushFactor = 10.0;   // 2 loop volumes of a 5 L loop
constexpr double kHighFlushFactor = 21.0;  // 3 loop volumes of a 7 L loop
constexpr double kDefaultFlushLoopVolumes = 2.0;
// Measured from the first segment of a group, so a chain of small depth changes cannot drag a
// group along.
constexpr double kFlushGroupToleranceM = 0.05;
// Keeps the division by pressure in the manual estimate away from zero.
constexpr double kSmallPressureBar = 1e-9;

bool is_positive_finite(double value) { return std::isfinite(value) && value > 0.0; }

// NaN, infinity and negatives become 0, which hides a failed calculation; make_gas_figure
// therefore tests for non-finite volumes before calling this.
double volume_or_zero(double litres) { return std::isfinite(litres) && litres > 0.0 ? litres : 0.0; }

double pressure_at(double depth_m, double surface_bar, double bar_per_metre) {
  return surface_bar + depth_m * bar_per_metre;
}

// Empty when the index is out of range or the size or pressure is missing or not above zero; the
// verdict is then Unknown. An 11 L cylinder at 200 bar gives 2200 L, and 4400 L with a multiplier
// of 2.
std::optional<double> carried_litres(const input::PlanInput& input, std::size_t gas_index) {
  if (gas_index >= input.gases.size()) return std::nullopt;
  const input::PlannedGas& gas = input.gases[gas_index];
  if (!gas.tank_size_l || !gas.working_pressure_bar || !(*gas.tank_size_l > 0.0) || !(*gas.working_pressure_bar > 0.0))
    return std::nullopt;
  // A multiplier below 1 or NaN counts as 1, and rounding down avoids overstating what is carried.
  return std::floor(std::fmax(gas.volume_multiplier, 1.0) * *gas.tank_size_l * *gas.working_pressure_bar);
}

double manual_sac(const input::PlanConfig& config, bool is_stop) {
  if (is_stop) return config.ccr_bailout_deco_sac_l_per_min.value_or(config.deco_sac_l_per_min);
  return config.ccr_bailout_working_sac_l_per_min.value_or(config.working_sac_l_per_min);
}

// Adds rate times duration over the segments three times, once per waste factor, each total
// starting from the same fill volume. Each rate is capped at what breathing the mix on open
// circuit would take.
GasFigure manual_loop_figure(const input::PlanInput& input, std::span<const LoopSegment> segments,
                             double fill_l, std::size_t gas_index, double fo2, double fhe, const DegradedLoop& loop) {
  // There is no upper cap here: a factor above 1.5 can push the nominal past the high total, and
  // make_gas_figure then pulls it back.
  const double nominal_factor = std::fmax(loop.manual_add_waste_factor, kLowWasteFactor);
  double nominal = fill_l;
  double low = fill_l;
  double high = fill_l;
  bool is_open_circuit_somewhere = false;
  for (const LoopSegment& segment : segments) {
    // The shallower end sets the rates, because there the mix has the least oxygen to spare above
    // the target.
    const double pressure = std::fmax(segment.min_pressure_bar, kSmallPressureBar);
    const double oc_rate = pressure * manual_sac(input.config, segment.is_stop);
    // Capped at fo2 so the excess cannot go negative. With air, a 0.7 bar target and 30 m (4.03
    // bar), 0.174 is needed and 0.036 is spare, so a factor of 1.25 at 1 L/min costs about 34
    // L/min. At 3 m (1.31 bar) 0.53 would be needed, so nothing is spare.
    const double needed_fraction = std::fmin(loop.target_ppo2_bar / pressure, fo2);
    const double excess = fo2 - needed_fraction;
    // The manual-add rate, or the open-circuit one when it is no cheaper; `took_oc` says which.
    const auto rate = [&](double factor, bool& took_oc) {
      // Without spare oxygen no finite addition holds the target, and the division below would
      // blow up.
      if (excess <= 1e-9) {
        took_oc = true;
        return oc_rate;
      }
      const double manual = factor * loop.metabolic_o2_l_per_min / excess;
      // The negated comparison sends a tie or a NaN to the open-circuit rate.
      took_oc = !(manual < oc_rate);
      return took_oc ? oc_rate : manual;
    };
    bool took_oc = false;
    // The flags of the two bounds are dropped: the nominal factor alone decides whether the figure
    // is reported as Bounded.
    bool unused = false;
    nominal += rate(nominal_factor, took_oc) * segment.duration_min;
    low += rate(kLowWasteFactor, unused) * segment.duration_min;
    high += rate(kHighWasteFactor, unused) * segment.duration_min;
    is_open_circuit_somewhere = is_open_circuit_somewhere || took_oc;
  }
  if (is_open_circuit_somewhere) {
    return make_gas_figure(
        input, gas_index, fo2, fhe, nominal, low, high, GasFigureConfidence::Bounded,
        fmt::format("an upper bound: over part of this ascent the loop cannot hold {} bar on this mix, so it is an "
                    "open circuit and the figure is the open-circuit one there. Assumes a {}-{}x manual-add waste "
                    "factor elsewhere.",
                    fixed_number(loop.target_ppo2_bar, 2), fixed_number(kLowWasteFactor, 1),
                    fixed_number(kHighWasteFactor, 1)));
  }
  return make_gas_figure(input, gas_index, fo2, fhe, nominal, low, high, GasFigureConfidence::Estimated,
                         fmt::format("assumes a {}-{}x manual-add waste factor; every other term is metabolic or "
                                     "geometric.",
                                     fixed_number(kLowWasteFactor, 1), fixed_number(kHighWasteFactor, 1)));
}

// Sums the loop fill, the oxygen metabolised and the flushes. Flushes are counted per depth group,
// because both the interval and the cost of a flush depend on pressure.
GasFigure flushed_loop_figure(const input::PlanInput& input, std::span<const LoopSegment> segments, double fill_l,
                              double total_min, std::size_t gas_index, double fo2, double fhe,
                              const DegradedLoop& loop, const input::ScrConfig& settings) {
  // The fallback also keeps per_flush_l, a divisor further down, from being zero through this
  // setting.
  const double flush_volumes =
      is_positive_finite(settings.flush_loop_volumes) ? settings.flush_loop_volumes : kDefaultFlushLoopVolumes;
  const double volume_l = loop.loop_volume_l;
  // Fall of the loop's ppO2 between flushes: air at 1 L/min in a 6 L loop loses 0.79 / 6 = 0.13
  // bar per minute, pure oxygen loses none.
  const double decline_bar_per_min = volume_l > 0.0 ? (1.0 - fo2) * loop.metabolic_o2_l_per_min / volume_l : 0.0;
  // plug_gas_figure has already dealt with ConstantFlow, so one of these two pointers is set.
  const auto* floor = std::get_if<input::ScrModelConfig::MaintainFloor>(&settings.model.value);
  const auto* fixed = std::get_if<input::ScrModelConfig::FixedInterval>(&settings.model.value);

  double flush_l = 0.0;
  const auto add_group = [&](double group_min, double group_bar) {
    double interval_min = 0.0;
    if (fixed) {
      interval_min = fixed->interval_min;
    } else if (floor) {
      // With no decline the floor is not reached by breathing, so no flush is charged.
      if (!(decline_bar_per_min > 0.0)) return;
      // Minutes from a fresh flush down to the floor: air at 30 m starts at 0.846 bar, so a 0.5
      // bar floor is reached in 0.346 / 0.1317 = 2.63 minutes.
      interval_min = (fo2 * group_bar - floor->floor_ppo2_bar) / decline_bar_per_min;
    }
    if (!(interval_min > 0.0) || !(group_min > 0.0)) return;
    // A part interval costs a whole flush, and the pressure converts loop litres to surface
    // litres. Twenty minutes at 2.63 gives 8 flushes, or 8 * 2 * 6 * 4.03 = 387 L.
    flush_l += std::ceil(group_min / interval_min) * flush_volumes * volume_l * group_bar;
  };
  std::size_t first = 0;
  // Neighbouring segments that end at the same depth are merged before the flush count is rounded
  // up; otherwise a stay split over several rows would pay for an extra part flush per row. The
  // group is costed at its highest pressure.
  while (first < segments.size()) {
    double group_min = segments[first].duration_min;
    double group_bar = segments[first].max_pressure_bar;
    std::size_t next = first + 1;
    while (next < segments.size() &&
           std::fabs(segments[next].end_depth_m - segments[first].end_depth_m) <= kFlushGroupToleranceM) {
      group_min += segments[next].duration_min;
      group_bar = std::fmax(group_bar, segments[next].max_pressure_bar);
      ++next;
    }
    add_group(group_min, group_bar);
    first = next;
  }
  const double metabolic_l = total_min * loop.metabolic_o2_l_per_min;
  const double per_flush_l = flush_volumes * volume_l;
  const double nominal = metabolic_l + flush_l + fill_l;
  // Dividing by per_flush_l leaves flush count times pressure, which is scaled again by the
  // bound's own volume. The 387 L above become 322 L at 10 and 677 L at 21, while fill and
  // metabolism stay the same.
  const double low = fill_l + flush_l * kLowFlushFactor / per_flush_l + metabolic_l;
  const double high = fill_l + flush_l * kHighFlushFactor / per_flush_l + metabolic_l;
  return make_gas_figure(input, gas_index, fo2, fhe, nominal, low, high, GasFigureConfidence::Estimated,
                         fmt::format("assumes {}-{} loop volumes per flush and a {}-{} L loop; {} L of that is the "
                                     "oxygen the diver metabolises, which now comes out of the diluent.",
                                     2, 3, 5, 7, fixed_number(metabolic_l, 0)));
}

}  // namespace

// The mode on the arriving row decides whether a stretch counts, so the first row's own mode is
// not looked at.
std::vector<LoopSegment> loop_segments(std::span<const core::RuntimeRow> rows, double surface_bar,
                                       double bar_per_metre) {
  std::vector<LoopSegment> segments;
  // Comparing i + 1 avoids unsigned wrap on an empty list; zero or one row gives no segments.
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    const core::RuntimeRow& from = rows[i];
    const core::RuntimeRow& to = rows[i + 1];
    if (!to.loop_mode) continue;
    const double start_bar = pressure_at(from.depth_m, surface_bar, bar_per_metre);
    const double end_bar = pressure_at(to.depth_m, surface_bar, bar_per_metre);
    // Times that run backwards give a zero duration, and an ascent gives a zero rise, so expanding
    // gas is not credited against the need.
    segments.push_back(LoopSegment{.duration_min = std::fmax(to.time_min - from.time_min, 0.0),
                                   .min_pressure_bar = std::fmin(start_bar, end_bar),
                                   .max_pressure_bar = std::fmax(start_bar, end_bar),
                                   .rise_bar = std::fmax(end_bar - start_bar, 0.0),
                                   .end_depth_m = to.depth_m,
                                   .is_stop = to.step_type == core::StepType::Stop});
  }
  return segments;
}

// The result is above zero and finite, so make_gas_figure can divide by it.
double figure_reserve_multiple(const input::PlanConfig& config) {
  const auto& multiple = config.ccr_gas_reserve_multiple;
  return multiple && is_positive_finite(*multiple) ? *multiple : 2.0;
}

GasFigure make_gas_figure(const input::PlanInput& input, std::size_t gas_index, double fo2, double fhe,
                          double nominal_l, double low_l, double high_l, GasFigureConfidence confidence,
                          std::string caption) {
  // A need that cannot be computed is no figure to judge the cylinder by.
  const bool has_unknown_volume = !std::isfinite(nominal_l) || !std::isfinite(low_l) || !std::isfinite(high_l);
  const double low_in = volume_or_zero(low_l);
  const double high_in = volume_or_zero(high_l);
  GasFigure figure{.gas_index = gas_index, .gas = gas_label(fo2, fhe), .confidence = confidence};
  // Low and high may arrive in either order: 120.2 and 80.6 become 80 and 121.
  figure.volume_high_l = std::ceil(std::fmax(low_in, high_in));
  // Equal bounds share the upward rounding, so a figure without spread stays one number: 100.2
  // gives 101 for both, not 100 and 101.
  figure.volume_low_l = std::fabs(low_in - high_in) < 1e-9 ? figure.volume_high_l
                                                           : std::floor(std::fmax(std::fmin(low_in, high_in), 0.0));
  figure.volume_liters =
      std::fmin(std::fmax(std::ceil(volume_or_zero(nominal_l)), figure.volume_low_l), figure.volume_high_l);

  const std::optional<double> carried_l = carried_litres(input, gas_index);
  const double reserve = figure_reserve_multiple(input.config);
  if (!carried_l || has_unknown_volume) {
    figure.verdict = plan::GasVerdict::Unknown;
    figure.caption = std::move(caption);
    return figure;
  }
  const double usable_l = *carried_l / reserve;
  // A range that straddles the usable gas cannot be judged. With 1100 L usable, 1000-1200 L is
  // Unknown, but a bound that equals 1100 is decided below. This test has to come first, or such a
  // range would be reported as IntoReserve or Short.
  if (figure.volume_high_l > usable_l && figure.volume_low_l < usable_l) {
    figure.verdict = plan::GasVerdict::Unknown;
    figure.caption = fmt::format("between {} and {} L needed against {} L carried at a {}x reserve - too close to "
                                 "call. {}",
                                 fixed_number(figure.volume_low_l, 0), fixed_number(figure.volume_high_l, 0),
                                 fixed_number(*carried_l, 0), fixed_number(reserve, 1), caption);
    return figure;
  }
  // Moved only here, because the branch above still reads the caption.
  figure.caption = std::move(caption);
  // With 2200 L carried and 1100 L usable, 900-1000 L is Ok, 1200-1300 L is IntoReserve and 2500 L
  // is Short.
  if (figure.volume_high_l <= usable_l) {
    figure.verdict = plan::GasVerdict::Ok;
  } else if (*carried_l >= figure.volume_high_l) {
    figure.verdict = plan::GasVerdict::IntoReserve;
  } else {
    figure.verdict = plan::GasVerdict::Short;
  }
  return figure;
}

GasFigure plug_gas_figure(const input::PlanInput& input, std::span<const core::RuntimeRow> rows,
                          std::size_t gas_index, double fo2, double fhe, const DegradedLoop& loop) {
  const std::vector<LoopSegment> segments = loop_segments(rows, loop.surface_bar, loop.bar_per_metre);
  double total_min = 0.0;
  double fill_l = 0.0;
  for (const LoopSegment& segment : segments) {
    total_min += segment.duration_min;
    // Each descent has to top the loop up to the new pressure: 6 L over 3.02 bar, from the surface
    // to 30 m, takes 18.1 L.
    fill_l += segment.rise_bar * loop.loop_volume_l;
  }
  // Semi-closed without settings is costed as manual, which also makes the dereferences of
  // semi_closed below valid.
  if (loop.kind == ContingencyKind::ManualLoop || !loop.semi_closed) {
    return manual_loop_figure(input, segments, fill_l, gas_index, fo2, fhe, loop);
  }
  if (const auto* flow = std::get_if<input::ScrModelConfig::ConstantFlow>(&loop.semi_closed->model.value)) {
    // The flow does not depend on depth, so time is enough: 18.1 L of fill plus 27 min at 8 L/min
    // is 234.1 L, reported as 235.
    const double volume = fill_l + total_min * flow->flow_l_per_min;
    return make_gas_figure(input, gas_index, fo2, fhe, volume, volume, volume, GasFigureConfidence::Derived,
                           fmt::format("{} L/min for {} min - a metered flow is its own definition, so this figure "
                                       "has no spread.",
                                       fixed_number(flow->flow_l_per_min, 1), fixed_number(total_min, 0)));
  }
  return flushed_loop_figure(input, segments, fill_l, total_min, gas_index, fo2, fhe, loop, *loop.semi_closed);
}

// A negative failure time counts as 0 and a non-finite product becomes 0 L. The three volumes are
// equal because time and rate fix them.
GasFigure oxygen_cylinder_figure(std::size_t gas_index, double fo2, double fhe, double at_min,
                                 double metabolic_o2_l_per_min) {
  double volume = std::ceil(std::fmax(at_min, 0.0) * metabolic_o2_l_per_min);
  if (!std::isfinite(volume)) volume = 0.0;
  return GasFigure{.gas_index = gas_index,
                   .gas = gas_label(fo2, fhe),
                   .volume_liters = volume,
                   .volume_low_l = volume,
                   .volume_high_l = volume,
                   .confidence = GasFigureConfidence::Derived,
                   .caption = fmt::format("{} L to {} min, when the supply failed. This scenario draws nothing from "
                                          "the oxygen cylinder after that point, and no verdict is reported for a "
                                          "cylinder that has failed.",
                                          fixed_number(volume, 0), fixed_number(at_min, 0)),
                   .verdict = plan::GasVerdict::Unknown};
}

double gas_figure_upper_bound(std::span<const GasFigure> figures) {
  double bound = 0.0;
  for (const GasFigure& figure : figures) {
    if (figure.confidence == GasFigureConfidence::Derived && !(figure.volume_high_l > 0.0)) continue;
    // std::fmax returns the other operand when one is NaN, so a NaN volume leaves the bound found
    // so far intact.
    bound = std::fmax(bound, figure.volume_high_l);
  }
  return bound;
}

}  // namespace benthorix::engine::gas
