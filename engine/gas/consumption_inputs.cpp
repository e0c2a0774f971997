/*
 * Turns JSON into raw dive, tank and breathing records, decides whether those fit the validated
 * path, and adds up the gas breathed. The surface pressure must be resolved first and handed on,
 * because the envelope check takes it as an argument and does not look at the one in the
 * configuration. Input that passes goes to the checked sum as quantity types, and the rest can go
 * to the unchecked sum as plain doubles. Both sums run the same arithmetic and differ only in
 * whether broken invariants stop them.
 */
#include "engine/gas/consumption_inputs.hpp"

#include <array>
#include <cmath>
#include <string>

#include "engine/core/invariant.hpp"
#include "engine/core/invariant_reasons.hpp"
#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"
#include "engine/tools/tool_water_type.hpp"

namespace benthorix::engine::gas {
namespace {

using input::field;
using input::FieldPolicy;

// The order of the entries is also the order of the array form: [0, 30, 25] is start 0, depth 30,
// duration 25. Moving an entry changes what existing arrays mean.
constexpr std::array<input::Field<DiveSegment>, 3> kSegmentFields{
    field<&DiveSegment::start_time_min, input::read_f64>("startTimeMin", FieldPolicy::Required),
    field<&DiveSegment::depth_m, input::read_f64>("depthM", FieldPolicy::Required),
    field<&DiveSegment::duration_min, input::read_f64>("durationMin", FieldPolicy::Required),
};

constexpr std::array<input::Field<Tank>, 2> kTankFields{
    field<&Tank::size_l, input::read_f64>("sizeL", FieldPolicy::Required),
    field<&Tank::start_pressure_bar, input::read_f64>("startPressureBar", FieldPolicy::Required),
};

// The altitude stays last so that an array may end before it: [20, 1.0, "fresh"] leaves it empty,
// and so does an explicit null.
constexpr std::array<input::Field<BreathingConfig>, 4> kBreathingFields{
    field<&BreathingConfig::sac_l_per_min, input::read_f64>("sacLPerMin", FieldPolicy::Required),
    field<&BreathingConfig::surface_pressure_bar, input::read_f64>("surfacePressureBar", FieldPolicy::Required),
    field<&BreathingConfig::water_type, tools::deserialize_water_type>("waterType", FieldPolicy::Required),
    field<&BreathingConfig::altitude_m, input::read_optional<input::read_f64>>("altitudeM", FieldPolicy::MayBeLeftOff),
};

// The segment bounds of the validated path: beyond them the sums could leave the finite range.
constexpr double kMaxSegmentDepthM = 1000.0;
// With every factor at its limit, about 0.1 bar per metre and 1 bar at the surface, one segment
// gives (100 + 1) / 1 × 1000 × 100000, roughly 1e10 L, so sums stay far from overflow.
constexpr double kMaxSegmentDurationMin = 100000.0;
constexpr double kMaxTankSizeL = 10000.0;
constexpr double kMaxTankPressureBar = 10000.0;
constexpr double kMaxSacLPerMin = 1000.0;

// All three quantity checks come before both envelope bounds, so a depth of 2000 with a duration
// of -1 reports the duration. The start time has no upper bound here because it never enters a
// sum.
std::expected<ValidatedSegment, core::QuantityError> validate_segment(const DiveSegment& segment) {
  auto start = core::RuntimeMinutes::make(segment.start_time_min);
  if (!start) return std::unexpected(start.error());
  auto depth = core::DepthMeters::make(segment.depth_m);
  if (!depth) return std::unexpected(depth.error());
  auto duration = core::SegmentDurationMinutes::make(segment.duration_min);
  if (!duration) return std::unexpected(duration.error());
  // The 0.0 is the lower limit quoted in the error; negative depths have already been refused by
  // the quantity type.
  if (auto bound = core::check_at_most("DiveSegment.depth_m (validated-path envelope)", segment.depth_m, 0.0,
                                       kMaxSegmentDepthM);
      !bound) {
    return std::unexpected(bound.error());
  }
  if (auto bound = core::check_at_most("DiveSegment.duration_min (validated-path envelope)", segment.duration_min,
                                       0.0, kMaxSegmentDurationMin);
      !bound) {
    return std::unexpected(bound.error());
  }
  return ValidatedSegment{.start_time = *start, .depth = *depth, .duration = *duration};
}

// A quantity that also stays at or below `max`; the error is of no interest to anyone.
template <class Q>
std::optional<Q> bounded(double value, double max) {
  // The comparison alone would let NaN through, since NaN > max is false; refusing it is left to
  // make.
  auto made = Q::make(value);
  if (!made || value > max) return std::nullopt;
  return *made;
}

// These overloads let one template read raw and validated segments alike.
double depth_of(const DiveSegment& segment) { return segment.depth_m; }
double depth_of(const ValidatedSegment& segment) { return segment.depth.value(); }
double duration_of(const DiveSegment& segment) { return segment.duration_min; }
double duration_of(const ValidatedSegment& segment) { return segment.duration.value(); }

// The one sum of both paths: duration × rate over the segments with a duration.
template <class Segment>
double volume_sum(std::span<const Segment> segments, double sac_l_per_min, double surface_bar, core::WaterType water,
                  bool checked) {
  double sum = 0.0;
  for (const Segment& segment : segments) {
    const double duration = duration_of(segment);
    // Written as a negation so that a NaN duration is skipped along with zero and negative ones.
    // Skipping also keeps 0 × an infinite rate from turning the raw sum into NaN.
    if (!(duration > 0.0)) continue;
    sum += duration * breathing_rate_l_per_min(depth_of(segment), sac_l_per_min, surface_bar, water, checked);
  }
  return sum;
}

}  // namespace

input::ReadResult<DiveSegment> read_dive_segment(const nlohmann::json& value) {
  return input::read_record(value, input::RecordShape{"DiveSegment"}, kSegmentFields);
}

input::ReadResult<std::vector<DiveSegment>> read_dive_segments(const nlohmann::json& value) {
  return input::read_list<read_dive_segment>(value);
}

input::ReadResult<Tank> read_tank(const nlohmann::json& value) {
  return input::read_record(value, input::RecordShape{"Tank"}, kTankFields);
}

input::ReadResult<BreathingConfig> read_breathing_config(const nlohmann::json& value) {
  return input::read_record(value, input::RecordShape{"BreathingConfig"}, kBreathingFields);
}

std::expected<std::vector<ValidatedSegment>, core::QuantityError> validate_dive_segments(
    std::span<const DiveSegment> segments) {
  std::vector<ValidatedSegment> validated;
  validated.reserve(segments.size());
  for (const DiveSegment& segment : segments) {
    auto checked = validate_segment(segment);
    // The first failure drops the segments already converted, so a caller never gets a partial
    // list.
    if (!checked) return std::unexpected(checked.error());
    validated.push_back(*checked);
  }
  return validated;
}

double resolve_surface_pressure(const BreathingConfig& config) {
  // Presence decides, not the value: an altitude of 0 still overrides the configured pressure.
  if (config.altitude_m) return core::surface_pressure_at_altitude(*config.altitude_m);
  return config.surface_pressure_bar;
}

std::optional<ConsumptionEnvelope> check_consumption_envelope(std::span<const DiveSegment> segments, const Tank& tank,
                                                              const BreathingConfig& config, double surface_bar,
                                                              std::optional<double> reserve_fraction) {
  auto validated = validate_dive_segments(segments);
  if (!validated) return std::nullopt;
  const auto size = bounded<core::CylinderVolumeLitres>(tank.size_l, kMaxTankSizeL);
  const auto pressure = bounded<core::CylinderPressureBar>(tank.start_pressure_bar, kMaxTankPressureBar);
  const auto sac = bounded<core::SurfaceGasConsumptionLitresPerMinute>(config.sac_l_per_min, kMaxSacLPerMin);
  // No extra maximum is needed here, as the quantity type brings its own range on both sides.
  const auto surface = core::SurfacePressureBar::make(surface_bar);
  if (!size || !pressure || !sac || !surface) return std::nullopt;
  // Both ends, 0 and 1, are allowed and an absent fraction passes. The fraction is only checked,
  // not returned, so the caller keeps using its own copy.
  if (reserve_fraction && !(std::isfinite(*reserve_fraction) && *reserve_fraction >= 0.0 && *reserve_fraction <= 1.0))
    return std::nullopt;
  return ConsumptionEnvelope{.segments = std::move(*validated),
                             .size = *size,
                             .start_pressure = *pressure,
                             .sac = *sac,
                             .surface_pressure = *surface};
}

// For 30 m in salt water with 1.01325 bar and 20 L/min, the ambient pressure is about 4.0288 bar,
// the ratio 3.976 and the result 79.52 L/min.
double breathing_rate_l_per_min(double depth_m, double sac_l_per_min, double surface_bar, core::WaterType water,
                                bool checked) {
  // NaN fails the comparison too and becomes 0, like a negative depth.
  const double depth = depth_m > 0.0 ? depth_m : 0.0;
  const double ambient_bar = core::bar_per_metre(water) * depth + surface_bar;
  if (checked) {
    BENTHORIX_INVARIANT(std::isfinite(ambient_bar) && ambient_bar > 0.0,
                        std::string(core::reason::kAmbientFiniteDepth));
  }
  // At depth 0 the ratio is exactly 1 for an ordinary surface pressure, so the rate equals the
  // SAC.
  const double rate = ambient_bar / surface_bar * sac_l_per_min;
  if (checked) BENTHORIX_INVARIANT(std::isfinite(rate) && rate >= 0.0, std::string(core::reason::kRmvScaled));
  return rate;
}

core::VolumeLitres segment_gas_volume(std::span<const ValidatedSegment> segments,
                                      core::SurfaceGasConsumptionLitresPerMinute sac,
                                      core::SurfacePressureBar surface_pressure, core::WaterType water) {
  const double sum = volume_sum(segments, sac.value(), surface_pressure.value(), water, true);
  // Finite terms can still add up to infinity, so the total is checked again. The dereference
  // below relies on this.
  BENTHORIX_INVARIANT(std::isfinite(sum) && sum >= 0.0, std::string(core::reason::kVolumeSegmentSum));
  return *core::VolumeLitres::make(sum);
}

double unchecked_gas_volume_l(std::span<const DiveSegment> segments, double sac_l_per_min, double surface_bar,
                              core::WaterType water) {
  // Without the invariants, an infinite or NaN result is handed back to the caller as it is.
  return volume_sum(segments, sac_l_per_min, surface_bar, water, false);
}

}  // namespace benthorix::engine::gas
