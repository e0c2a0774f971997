/*
 * Turns a JSON request into one of two gas figures: the breathing rate of a dive that was made, or
 * the gas to hold back for a shared ascent. A deserialize function checks form and types,
 * rmv_from_dive or minimum_gas then checks ranges and calculates, and a json function writes the
 * result. The range checks stop at the first failure, so their order decides which sentence the
 * user sees. minimum_gas_volume does the arithmetic without checks and relies on minimum_gas
 * having made them. Nothing is kept between calls.
 */
#include "engine/tools/rmv_minimum_gas.hpp"

#include <array>
#include <cmath>

#include "engine/core/water.hpp"
#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"

namespace benthorix::engine::tools {
namespace {

using input::field;
using input::FieldPolicy;
using Failure = std::unexpected<std::string>;

// The finite test is needed for infinity, which would pass the comparison; NaN fails either way.
bool is_valid_positive(double value) { return std::isfinite(value) && value > 0.0; }
// Negative zero passes, since -0.0 >= 0.0 holds.
bool is_valid_non_negative(double value) { return std::isfinite(value) && value >= 0.0; }

constexpr double kMinimumStopDepthM = 3.0;

}  // namespace

// The table order is also the position of each value in the array form and the order in which
// missing fields are reported, so moving a row changes what callers must send. Only the last field
// may be left off, which is why seven values are enough.
input::ReadResult<RmvFromDiveInput> deserialize_rmv_from_dive_input(const nlohmann::json& value) {
  using R = RmvFromDiveInput;
  static constexpr auto P = FieldPolicy::Required;
  static constexpr std::array<input::Field<R>, 8> kFields{
      field<&R::cylinder_size_l, input::read_f64>("cylinderSizeL", P),
      field<&R::cylinder_count, input::read_u32>("cylinderCount", P),
      field<&R::start_pressure_bar, input::read_f64>("startPressureBar", P),
      field<&R::end_pressure_bar, input::read_f64>("endPressureBar", P),
      field<&R::duration_min, input::read_f64>("durationMin", P),
      field<&R::avg_depth_m, input::read_f64>("avgDepthM", P),
      field<&R::water_type, deserialize_water_type>("waterType", P),
      field<&R::altitude_m, input::read_optional<input::read_f64>>("altitudeM", FieldPolicy::MayBeLeftOff),
  };
  return input::read_record(value, input::RecordShape{"RmvFromDiveInput"}, kFields);
}

// The same position rule holds for these twelve fields. The counts use read_u32, so 1.5 divers,
// and even a cylinder count written 1.0, are refused while reading.
input::ReadResult<MinimumGasInput> deserialize_minimum_gas_input(const nlohmann::json& value) {
  using R = MinimumGasInput;
  static constexpr auto P = FieldPolicy::Required;
  static constexpr std::array<input::Field<R>, 12> kFields{
      field<&R::depth_m, input::read_f64>("depthM", P),
      field<&R::target_depth_m, input::read_f64>("targetDepthM", P),
      field<&R::rmv_l_per_min, input::read_f64>("rmvLPerMin", P),
      field<&R::stress_factor, input::read_f64>("stressFactor", P),
      field<&R::divers, input::read_u32>("divers", P),
      field<&R::problem_solving_min, input::read_f64>("problemSolvingMin", P),
      field<&R::ascent_rate_m_per_min, input::read_f64>("ascentRateMPerMin", P),
      field<&R::stop_min, input::read_f64>("stopMin", P),
      field<&R::cylinder_size_l, input::read_f64>("cylinderSizeL", P),
      field<&R::cylinder_count, input::read_u32>("cylinderCount", P),
      field<&R::water_type, deserialize_water_type>("waterType", P),
      field<&R::altitude_m, input::read_optional<input::read_f64>>("altitudeM", FieldPolicy::MayBeLeftOff),
  };
  return input::read_record(value, input::RecordShape{"MinimumGasInput"}, kFields);
}

// Shared by both calculators. It keeps the cylinder volume above zero, which minimum_gas_volume
// divides by.
std::expected<void, std::string> check_minimum_gas_cylinders(double cylinder_size_l, std::uint32_t cylinder_count) {
  if (!is_valid_positive(cylinder_size_l)) return Failure("Cylinder size must be more than 0 litres.");
  if (cylinder_count < 1) return Failure("Use at least one cylinder.");
  return {};
}

// No altitude passes; the callers then take it as 0 m.
std::expected<void, std::string> check_tool_altitude(std::optional<double> altitude_m) {
  if (altitude_m && !is_valid_non_negative(*altitude_m)) {
    return Failure("Altitude must be 0 metres (sea level) or higher.");
  }
  return {};
}

std::expected<RmvFromDiveResult, std::string> rmv_from_dive(const RmvFromDiveInput& in) {
  if (auto cylinders = check_minimum_gas_cylinders(in.cylinder_size_l, in.cylinder_count); !cylinders) {
    return Failure(std::move(cylinders.error()));
  }
  // Both must be finite before they are compared or subtracted, so that the later messages speak
  // of real pressures.
  if (!std::isfinite(in.start_pressure_bar) || !std::isfinite(in.end_pressure_bar)) {
    return Failure("Enter both the start and end pressures.");
  }
  if (in.end_pressure_bar < 0.0) return Failure("End pressure cannot be below 0 bar.");
  // Equal pressures are refused as well, so drop_bar is above zero from here on.
  if (!(in.start_pressure_bar > in.end_pressure_bar)) return Failure("Start pressure must be higher than end pressure.");
  if (!is_valid_positive(in.duration_min)) return Failure("Time must be more than 0 minutes.");
  if (!is_valid_non_negative(in.avg_depth_m)) return Failure("Average depth must be 0 metres or deeper.");
  if (auto altitude = check_tool_altitude(in.altitude_m); !altitude) return Failure(std::move(altitude.error()));

  const double g = core::bar_per_metre(in.water_type);
  const double surface_bar = core::surface_pressure_at_altitude(in.altitude_m.value_or(0.0));
  const double drop_bar = in.start_pressure_bar - in.end_pressure_bar;
  // Litres at 1 bar: 12 L × 1 cylinder × 100 bar gives 1200 L.
  const double gas_used_l = in.cylinder_size_l * static_cast<double>(in.cylinder_count) * drop_bar;
  const double avg_ambient_bar = in.avg_depth_m * g + surface_bar;
  // Surface-equivalent breathing minutes; the reference never drops below 1 bar, so an altitude
  // site reports the rate a diver would see at sea level.
  const double surface_minutes = in.duration_min * avg_ambient_bar / std::fmax(surface_bar, 1.0);
  // Worked dive: 40 min at 2.521 bar count as 40 × 2.521 / 1.01325 = 99.52 surface minutes, so
  // 1200 L gives 12.06 L/min and 100 bar gives 1.005 bar/min. The bar rate is the drop shared by
  // the whole set, not a sum over its cylinders.
  return RmvFromDiveResult{gas_used_l, gas_used_l / surface_minutes, drop_bar / surface_minutes, avg_ambient_bar};
}

MinimumGasResult minimum_gas_volume(const MinimumGasInput& in, double surface_bar) {
  const double g = core::bar_per_metre(in.water_type);
  const double depth_bar = surface_bar + in.depth_m * g;
  const double target_bar = surface_bar + in.target_depth_m * g;
  // Pressure grows linearly with depth and the ascent rate is constant, so the midpoint is the
  // true mean over the ascent.
  const double avg_bar = (target_bar + depth_bar) / 2.0;
  const double ascent_min = (in.depth_m - in.target_depth_m) / in.ascent_rate_m_per_min;
  // The stop is made at the target, but never shallower than 3 m.
  const double stop_bar = in.stop_min > 0.0 ? surface_bar + std::fmax(in.target_depth_m, kMinimumStopDepthM) * g : 0.0;
  // Bar-minutes of ascent, problem solving and stop. For 40 to 6 m in the worked case: 3.325 ×
  // 3.778 + 5.034 × 1 + 3 × 1.616 = 22.44.
  const double pressure_minutes = avg_bar * ascent_min + depth_bar * in.problem_solving_min + in.stop_min * stop_bar;
  // The divisor is at most 1, so thin air can only raise the need: at 0.789 bar it grows by a
  // factor of about 1.27. rmv_from_dive uses fmax instead, as its reference must not fall below 1
  // bar.
  const double gas_l = static_cast<double>(in.divers) * in.rmv_l_per_min * in.stress_factor * pressure_minutes /
                       std::fmin(surface_bar, 1.0);
  // The small subtraction keeps a whole result that rounding error pushed just above its integer
  // from gaining a litre. Here 80 × 22.44 = 1795.6 becomes 1796.
  const double volume_l = std::ceil(gas_l - 1e-9);
  // Starts from the rounded litres: 1796 / 12 = 149.7 bar, or 29.93 steps of 5, becomes 30 steps
  // and 150 bar.
  const double pressure_bar =
      5.0 * std::ceil(volume_l / (static_cast<double>(in.cylinder_count) * in.cylinder_size_l) / 5.0 - 1e-9);
  return MinimumGasResult{volume_l, pressure_bar, ascent_min, avg_bar};
}

std::expected<MinimumGasResult, std::string> minimum_gas(const MinimumGasInput& in) {
  if (!std::isfinite(in.depth_m) || !std::isfinite(in.target_depth_m)) {
    return Failure("Enter both the depth and the target depth.");
  }
  if (in.target_depth_m < 0.0) return Failure("Target depth must be 0 metres or deeper.");
  // The strict comparison makes the ascent distance, and with it the ascent time, positive.
  if (!(in.depth_m > in.target_depth_m)) return Failure("Depth must be deeper than the target depth.");
  if (!is_valid_positive(in.rmv_l_per_min)) return Failure("RMV must be more than 0 litres per minute.");
  // 1 means normal breathing; a lower factor would shrink the reserve.
  if (!(std::isfinite(in.stress_factor) && in.stress_factor >= 1.0)) return Failure("Stress factor must be 1 or more.");
  if (in.divers < 1) return Failure("Use at least one diver.");
  if (!is_valid_non_negative(in.problem_solving_min)) {
    return Failure("Problem-solving time must be 0 minutes or more.");
  }
  if (!is_valid_positive(in.ascent_rate_m_per_min)) {
    return Failure("Ascent rate must be more than 0 metres per minute.");
  }
  if (!is_valid_non_negative(in.stop_min)) return Failure("Stop time must be 0 minutes or more.");
  if (auto cylinders = check_minimum_gas_cylinders(in.cylinder_size_l, in.cylinder_count); !cylinders) {
    return Failure(std::move(cylinders.error()));
  }
  if (auto altitude = check_tool_altitude(in.altitude_m); !altitude) return Failure(std::move(altitude.error()));

  // Planned at the site and at sea level; the larger need is kept, so no altitude lowers it.
  const MinimumGasResult site = minimum_gas_volume(in, core::surface_pressure_at_altitude(in.altitude_m.value_or(0.0)));
  // Sea level can win: a site at exactly 1.0 bar divides by 1 too but has lower ambient pressures,
  // and alone would give the worked case 1788 L against 1796 L. Cylinder pressure never falls as
  // volume rises, so both maxima agree. The ascent time does not depend on surface pressure.
  const MinimumGasResult sea_level = minimum_gas_volume(in, core::kSeaLevelPressureBar);
  return MinimumGasResult{std::fmax(site.volume_l, sea_level.volume_l),
                          std::fmax(site.pressure_bar, sea_level.pressure_bar), site.ascent_time_min,
                          site.avg_ascent_ambient_bar};
}

// ordered_json keeps insertion order, so the order of these assignments is the order in the text.
// The values go out unrounded.
nlohmann::ordered_json rmv_from_dive_json(const RmvFromDiveResult& result) {
  nlohmann::ordered_json out;
  out["gasUsedL"] = result.gas_used_l;
  out["rmvLPerMin"] = result.rmv_l_per_min;
  out["sacBarPerMin"] = result.sac_bar_per_min;
  out["avgAmbientBar"] = result.avg_ambient_bar;
  return out;
}

nlohmann::ordered_json minimum_gas_json(const MinimumGasResult& result) {
  nlohmann::ordered_json out;
  out["volumeL"] = result.volume_l;
  out["pressureBar"] = result.pressure_bar;
  out["ascentTimeMin"] = result.ascent_time_min;
  out["avgAscentAmbientBar"] = result.avg_ascent_ambient_bar;
  return out;
}

}  // namespace benthorix::engine::tools
