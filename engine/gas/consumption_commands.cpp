/*
 * Answers four questions about breathing a tank along a list of segments: gas used, time until the
 * budget is gone, turn pressure, and gas needed from a waypoint. Each command first builds a Frame
 * with make_frame, which refuses impossible inputs and records whether the numbers lie inside the
 * envelope. The Frame then picks the validated or the raw formulas, so the commands themselves
 * don't branch on it. Errors come back as text for the diver, and the JSON functions turn each
 * result into an object.
 */
#include "engine/gas/consumption_commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/invariant.hpp"
#include "engine/core/invariant_reasons.hpp"
#include "engine/core/number_format.hpp"

namespace benthorix::engine::gas {
namespace {

// A pressure shortfall up to this is rounding, not a deficit; the same margin keeps a turn
// pressure a hair above a whole bar on that bar.
constexpr double kPressureToleranceBar = 1e-9;

constexpr std::string_view kSacNegative = "SAC must be 0 L/min or more.";
constexpr std::string_view kSizeNegative = "Cylinder size must be 0 L or more.";
constexpr std::string_view kStartPressureNegative = "Start pressure must be 0 bar or more.";
constexpr std::string_view kSizeNotPositive = "Cylinder size must be more than 0 L.";
constexpr std::string_view kStartPressureNotPositive = "Start pressure must be more than 0 bar.";
constexpr std::string_view kReserveOutOfRange = "Reserve must be between 0 and 1 of the cylinder.";
// make_frame writes these two bounds out again in its messages, so a changed bound needs its text
// changed too.
constexpr double kMaxSegmentDepthM = 1000.0;
constexpr double kMaxSegmentDurationMin = 100000.0;
constexpr std::string_view kSurfacePressureNotPositive = "Surface pressure must be more than 0 bar.";
constexpr std::string_view kVolumeNotFinite =
    "These segments use more gas than can be computed. Check the depths, times, SAC and surface pressure.";

// The value as the diver entered it, or "not a number".
std::string found_text(double value, std::string_view unit) {
  if (!std::isfinite(value)) return "not a number";
  return core::format_number(value) + std::string(unit);
}

// -0 counts as 0, also in what is written.
double unsigned_zero(double value) { return value + 0.0; }

// The numbers every command computes with, after the inputs no diver or cylinder can have are
// refused. `envelope` is set on the validated path.
struct Frame {
  // A view, not a copy: the caller's segments must outlive the frame.
  std::span<const DiveSegment> segments;
  std::optional<ConsumptionEnvelope> envelope;
  core::WaterType water = core::WaterType::Salt;
  double sac = 0.0;
  double surface_bar = 0.0;
  double size = 0.0;
  double start_pressure = 0.0;
  double reserve = 0.0;  // clamped to [0, 1]

  bool checked() const { return envelope.has_value(); }

  double rate(double depth_m) const { return breathing_rate_l_per_min(depth_m, sac, surface_bar, water, checked()); }

  double volume() const {
    // The validated path reads its inputs from the envelope, the raw path from the frame's own
    // fields. The tests hold both to the same number.
    if (envelope) {
      return segment_gas_volume(envelope->segments, envelope->sac, envelope->surface_pressure, water).value();
    }
    return unchecked_gas_volume_l(segments, sac, surface_bar, water);
  }

  // S × P0; an invariant on the validated path.
  double available() const {
    const double volume = size * start_pressure;
    if (checked()) {
      BENTHORIX_INVARIANT(std::isfinite(volume) && volume >= 0.0,
                          std::string(core::reason::kVolumeSizeTimesPressure));
    }
    return volume;
  }
};

// `is_strict`: the cylinder must hold gas, each segment lie between the surface and 1000 m for 0
// to 100000 min, and the reserve be a fraction of the cylinder; otherwise only what no cylinder
// can have is refused.
std::expected<Frame, std::string> make_frame(std::span<const DiveSegment> segments, const Tank& tank,
                                             const BreathingConfig& config, std::optional<double> reserve_fraction,
                                             bool is_strict) {
  // The reserve starts at 0 and is set last, after its range check; without a reserve fraction it
  // stays 0.
  Frame frame{.segments = segments,
              .envelope = std::nullopt,
              .water = config.water_type,
              .sac = unsigned_zero(config.sac_l_per_min),
              .surface_bar = unsigned_zero(resolve_surface_pressure(config)),
              .size = unsigned_zero(tank.size_l),
              .start_pressure = unsigned_zero(tank.start_pressure_bar),
              .reserve = 0.0};
  // Negative rates, sizes and pressures would come out as figures that look like answers.
  if (frame.sac < 0.0) return std::unexpected(std::string(kSacNegative));
  // The order of the checks decides which message an input with several faults gets: SAC, size,
  // start pressure, surface pressure, reserve, then the segments in order.
  if (is_strict) {
    // An empty cylinder, a depth above the surface, a negative time or reserve would answer as if
    // breathed.
    if (!(frame.size > 0.0)) return std::unexpected(std::string(kSizeNotPositive));
    if (!(frame.start_pressure > 0.0)) return std::unexpected(std::string(kStartPressureNotPositive));
  } else {
    if (frame.size < 0.0) return std::unexpected(std::string(kSizeNegative));
    if (frame.start_pressure < 0.0) return std::unexpected(std::string(kStartPressureNegative));
  }
  // Written as a negated comparison so that NaN is refused too; `<= 0.0` would let it through.
  if (!(frame.surface_bar > 0.0)) return std::unexpected(std::string(kSurfacePressureNotPositive));
  if (is_strict && reserve_fraction && !(*reserve_fraction >= 0.0 && *reserve_fraction <= 1.0))
    return std::unexpected(std::string(kReserveOutOfRange));
  // With is_strict false the loop body does not run, so a waypoint's segments are not
  // range-checked. Messages count segments from 1.
  for (std::size_t i = 0; is_strict && i < segments.size(); ++i) {
    const DiveSegment& segment = segments[i];
    if (!(segment.depth_m >= 0.0 && segment.depth_m <= kMaxSegmentDepthM))
      return std::unexpected(fmt::format("Segment {} depth must be between 0 and 1000 m. It is {}.", i + 1,
                                         found_text(segment.depth_m, " m")));
    if (!(segment.duration_min >= 0.0 && segment.duration_min <= kMaxSegmentDurationMin))
      return std::unexpected(fmt::format("Segment {} duration must be between 0 and 100000 min. It is {}.", i + 1,
                                         found_text(segment.duration_min, " min")));
  }
  // An empty envelope is not an error: it sends volume, rate and available down the raw path.
  frame.envelope = check_consumption_envelope(segments, tank, config, frame.surface_bar, reserve_fraction);
  // The clamp has an effect only when the range was not enforced above: 1.5 becomes 1 and -0.2
  // becomes 0.
  if (reserve_fraction) frame.reserve = unsigned_zero(std::clamp(*reserve_fraction, 0.0, 1.0));
  return frame;
}

// P − used, never below 0; not a number counts as 0.
double remaining_pressure(double pressure_bar, double used_bar) {
  const double remaining = pressure_bar - used_bar;
  // Infinity minus infinity is NaN, and std::max with NaN as its first argument returns NaN, so
  // this test has to come first.
  if (std::isnan(remaining)) return 0.0;
  return unsigned_zero(std::max(remaining, 0.0));
}

}  // namespace

std::string_view turn_limit_name(TurnLimit limit) { return limit == TurnLimit::Gas ? "gas" : "plan"; }

std::expected<ConsumptionResult, std::string> consumption_calculate(std::span<const DiveSegment> segments,
                                                                    const Tank& tank, const BreathingConfig& config) {
  auto frame = make_frame(segments, tank, config, std::nullopt, true);
  if (!frame) return std::unexpected(std::move(frame.error()));
  const double volume = frame->volume();
  if (!std::isfinite(volume)) return std::unexpected(std::string(kVolumeNotFinite));
  const double available = frame->available();
  const double size = frame->size;
  const double p0 = frame->start_pressure;

  ConsumptionResult result;
  result.volume_consumed_l = volume;
  result.pressure_consumed_bar = volume / size;
  result.remaining_bar = remaining_pressure(p0, result.pressure_consumed_bar);
  // The ratio of gas left to gas at the start: 12 L with 34.33 bar left of 200 gives 412 / 2400,
  // about 0.1716. The guard covers a product so small that it rounds to 0.
  result.remaining_fraction = available > 0.0 ? size * result.remaining_bar / available : 0.0;
  if (result.pressure_consumed_bar - p0 > kPressureToleranceBar) {
    result.deficit_l = volume - available;
    result.deficit_bar = result.pressure_consumed_bar - p0;
  }
  return result;
}

std::expected<MaxTimeResult, std::string> consumption_max_time(std::span<const DiveSegment> segments,
                                                               const Tank& tank, const BreathingConfig& config,
                                                               double reserve_fraction) {
  auto frame = make_frame(segments, tank, config, reserve_fraction, true);
  if (!frame) return std::unexpected(std::move(frame.error()));
  // The rates are checked here, not the total volume: the walk below can stop long before an
  // overflow of the total matters. Segments without duration are skipped, as in the walk.
  for (const DiveSegment& segment : segments) {
    if (segment.duration_min > 0.0 && !std::isfinite(frame->rate(segment.depth_m)))
      return std::unexpected(std::string(kVolumeNotFinite));
  }
  // The gas that may be breathed: 12 L at 200 bar with a reserve of 1/3 leaves 1600 L of 2400.
  const double budget = (1.0 - frame->reserve) * frame->available();

  MaxTimeResult result;
  double used = 0.0;
  bool exhausted = false;
  for (const DiveSegment& segment : segments) {
    const double duration = segment.duration_min;
    // Without this skip, a budget of 0 would count as used up in a segment that breathes nothing.
    if (!(duration > 0.0)) continue;
    const double rate = frame->rate(segment.depth_m);
    const double next = used + duration * rate;
    // Using exactly the budget counts as reaching the limit. An infinite `next` also ends here,
    // with a time worked out from the finite rate.
    if (next >= budget) {
      // With 1600 L left at 79.52 L/min this gives 20.12 min. The cap keeps rounding from passing
      // the segment's end; a rate of 0 gets here only with a budget of 0 and then spends the whole
      // segment.
      const double spent = rate > 0.0 ? std::min((budget - used) / rate, duration) : duration;
      // Times come from each segment's own start, so a gap between segments counts as elapsed time
      // but uses no gas.
      result.max_time_min = segment.start_time_min + spent;
      result.gas_consumed_l = budget;
      result.reached_limit = true;
      exhausted = true;
      break;
    }
    used = next;
  }
  if (!exhausted) {
    // The end of the last segment, even one of no duration: start 45 and duration 0 give 45.
    result.max_time_min = segments.empty() ? 0.0 : segments.back().start_time_min + segments.back().duration_min;
    result.gas_consumed_l = used;
  }
  result.remaining_bar = remaining_pressure(frame->start_pressure, result.gas_consumed_l / frame->size);
  return result;
}

std::expected<TurnPressureResult, std::string> consumption_turn_pressure(std::span<const DiveSegment> outbound,
                                                                         const Tank& tank,
                                                                         const BreathingConfig& config,
                                                                         double reserve_fraction) {
  auto frame = make_frame(outbound, tank, config, reserve_fraction, true);
  if (!frame) return std::unexpected(std::move(frame.error()));
  const double volume = frame->volume();
  if (!std::isfinite(volume)) return std::unexpected(std::string(kVolumeNotFinite));
  const double p0 = frame->start_pressure;

  TurnPressureResult result;
  result.gas_to_switch_bar = frame->size > 0.0 ? volume / frame->size : 0.0;
  result.reserve_bar = frame->reserve * p0;
  // Half of what lies above the reserve; the other half is left for after the turn. From 232 bar
  // with a reserve of 77.33, (232 - 77.33) / 2 = 77.33.
  result.outbound_allowance_bar = std::max((p0 - result.reserve_bar) * 0.5, 0.0);
  if (result.reserve_bar < p0) {
    // The smaller of the leg's use and the allowance is taken off, then rounded up to a whole bar:
    // 232 - 58 = 174, while 232 - 77.33 = 154.67 becomes 155. Taking the tolerance off first keeps
    // 174.0000000001 at 174 and not 175.
    const double leg_end = std::ceil(p0 - std::min(result.gas_to_switch_bar, result.outbound_allowance_bar) -
                                     kPressureToleranceBar);
    const double reserve_floor = std::ceil(result.reserve_bar - kPressureToleranceBar);
    // Rounding up can pass the start pressure, as 200.5 to 201, so p0 caps it.
    result.turn_pressure_bar = unsigned_zero(std::min(p0, std::max(leg_end, reserve_floor)));
  } else {
    result.turn_pressure_bar = p0;
  }
  // A tie counts as Plan.
  result.limited_by = result.gas_to_switch_bar > result.outbound_allowance_bar ? TurnLimit::Gas : TurnLimit::Plan;
  return result;
}

std::expected<WaypointGasResult, std::string> consumption_waypoint_gas(std::span<const DiveSegment> remaining,
                                                                       const Tank& tank,
                                                                       const BreathingConfig& config,
                                                                       double reserve_fraction) {
  // Not strict: the tank may be empty here, since the answer is a need and not a use of its gas.
  auto frame = make_frame(remaining, tank, config, reserve_fraction, false);
  if (!frame) return std::unexpected(std::move(frame.error()));
  const double volume = frame->volume();
  if (!std::isfinite(volume)) return std::unexpected(std::string(kVolumeNotFinite));
  const double r = frame->reserve;

  WaypointGasResult result;
  result.minimum_volume_l = volume;
  // Dividing by 1 - r makes the reserve a share of the total: 471.98 / (2/3) = 707.97 L, of which
  // a third is 235.99. At r = 1 no finite amount is enough.
  result.minimum_volume_with_reserve_l = r < 1.0 ? volume / (1.0 - r) : std::numeric_limits<double>::infinity();
  result.minimum_bar_required = frame->size > 0.0 ? result.minimum_volume_with_reserve_l / frame->size : 0.0;
  result.reserve_fraction = r;
  return result;
}

nlohmann::json consumption_result_json(const ConsumptionResult& result) {
  nlohmann::json object;
  object["volumeConsumedL"] = result.volume_consumed_l;
  object["pressureConsumedBar"] = result.pressure_consumed_bar;
  object["remainingBar"] = result.remaining_bar;
  object["remainingFraction"] = result.remaining_fraction;
  // The key is written either way, with null for no deficit, so readers find the same six keys
  // each time.
  object["deficitL"] = result.deficit_l ? nlohmann::json(*result.deficit_l) : nlohmann::json(nullptr);
  object["deficitBar"] = result.deficit_bar ? nlohmann::json(*result.deficit_bar) : nlohmann::json(nullptr);
  return object;
}

nlohmann::json max_time_result_json(const MaxTimeResult& result) {
  nlohmann::json object;
  object["maxTimeMin"] = result.max_time_min;
  object["gasConsumedL"] = result.gas_consumed_l;
  object["remainingBar"] = result.remaining_bar;
  object["reachedLimit"] = result.reached_limit;
  return object;
}

nlohmann::json turn_pressure_result_json(const TurnPressureResult& result) {
  nlohmann::json object;
  object["turnPressureBar"] = result.turn_pressure_bar;
  object["gasToSwitchBar"] = result.gas_to_switch_bar;
  object["reserveBar"] = result.reserve_bar;
  object["outboundAllowanceBar"] = result.outbound_allowance_bar;
  object["limitedBy"] = std::string(turn_limit_name(result.limited_by));
  return object;
}

nlohmann::json waypoint_gas_result_json(const WaypointGasResult& result) {
  nlohmann::json object;
  object["minimumVolumeL"] = result.minimum_volume_l;
  object["minimumVolumeWithReserveL"] = result.minimum_volume_with_reserve_l;
  object["minimumBarRequired"] = result.minimum_bar_required;
  object["reserveFraction"] = result.reserve_fraction;
  return object;
}

}  // namespace benthorix::engine::gas
