/*
 * Moves ppO2 warnings back in time to where the breathed gas first passed the limit. The entry
 * point that takes rows derives the spans and labelled gases and hands them to the other overload,
 * which picks a limit for each warning. A backward walk over the spans then looks for the
 * crossing, reading ppO2 through a callback so that loop and open-circuit spans are treated alike.
 * The walk relies on the spans being in time order.
 */
#include "engine/gas/ppo2_warning_placement.hpp"

#include <cmath>
#include <optional>

#include "engine/core/water.hpp"
#include "engine/gas/plan_gas_match.hpp"
#include "engine/gas/segment_span.hpp"

namespace benthorix::engine::gas {

namespace {

constexpr double kAbsoluteLimitBar = 1.6;

struct SpanPpo2 {
  double start_bar = 0.0;
  double end_bar = 0.0;
};

// Where along the spans up to the warning's time the ppO2 first passed the limit; nullopt leaves
// the warning alone.
std::optional<double> limit_crossing_time(std::span<const SegmentSpan> spans, double warning_time_min,
                                          double limit_bar, const auto& ppo2_of) {
  std::optional<std::size_t> last;
  for (std::size_t j = 0; j < spans.size(); ++j) {
    // The 1e-6 min tolerance keeps a span whose end differs from the warning's time only by
    // rounding.
    if (spans[j].end_time_min <= warning_time_min + 1e-6) last = j;
  }
  if (!last) return std::nullopt;
  const std::size_t k = *last;
  for (std::size_t j = k;; --j) {
    const SegmentSpan& span = spans[j];
    const std::optional<SpanPpo2> ppo2 = ppo2_of(span);
    if (!ppo2) return std::nullopt;
    if (ppo2->end_bar <= limit_bar) {
      // The warning's own span ends within the limit, so there is no crossing to trace. On an
      // earlier span the excess began at its end, as after a gas switch.
      if (j == k) return std::nullopt;
      return span.end_time_min;
    }
    // The walk stops at an earlier level: the limit was already passed while the diver stayed there.
    if (span.is_level && j < k) return span.end_time_min;
    // Testing j > 0 here keeps the unsigned index from wrapping below zero.
    if (j > 0 && ppo2->start_bar > limit_bar) continue;
    if (ppo2->start_bar > limit_bar) return span.start_time_min;
    // A NaN or infinite end gives nothing to interpolate towards.
    if (!std::isfinite(ppo2->end_bar)) return std::nullopt;
    return crossing_time(span, ppo2->start_bar, ppo2->end_bar, limit_bar);
  }
}

}  // namespace

void place_ppo2_warnings(const input::PlanInput& plan, std::span<const core::RuntimeRow> rows,
                         std::vector<plan::PlanWarning>& warnings) {
  place_ppo2_warnings(plan, segment_spans(rows), label_plan_gases(plan.gases), warnings);
}

void place_ppo2_warnings(const input::PlanInput& plan, std::span<const SegmentSpan> spans,
                         std::span<const LabelledGas> gases, std::vector<plan::PlanWarning>& warnings) {
  const double surface_bar = core::surface_pressure_at_altitude(plan.config.altitude_m);
  const double bar_per_metre = core::bar_per_metre(plan.config.water_type);
  const auto ppo2_of = [&](const SegmentSpan& span) -> std::optional<SpanPpo2> {
    if (span.is_closed_circuit) {
      if (!span.start_ppo2 || !span.end_ppo2) return std::nullopt;
      return SpanPpo2{.start_bar = *span.start_ppo2, .end_bar = *span.end_ppo2};
    }
    // Gases may share a label; the richest one gives the highest ppO2 and so the earliest
    // crossing.
    const double fo2 = largest_fo2_for_label(gases, span.label);
    const auto ambient = [&](double depth_m) {
      return core::ambient_pressure_at_depth(depth_m, surface_bar, bar_per_metre).value();
    };
    return SpanPpo2{.start_bar = fo2 * ambient(span.start_depth_m), .end_bar = fo2 * ambient(span.end_depth_m)};
  };

  for (plan::PlanWarning& warning : warnings) {
    double limit_bar = 0.0;
    if (warning.code == plan::WarningCode::Ppo2BottomExceeded) {
      limit_bar = plan.config.max_ppo2_bottom;
    } else if (warning.code == plan::WarningCode::Ppo2AbsoluteExceeded) {
      limit_bar = kAbsoluteLimitBar;
    } else {
      continue;
    }
    if (!warning.time_min) continue;
    const double time_min = *warning.time_min;
    const std::optional<double> crossing = limit_crossing_time(spans, time_min, limit_bar, ppo2_of);
    if (crossing && std::isfinite(*crossing) && *crossing < time_min) warning.time_min = *crossing;
  }
}

}  // namespace benthorix::engine::gas
