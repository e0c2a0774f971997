/*
 * Proposes a breathing mix for one depth by solving three limits in sequence. Oxygen comes first
 * from the ppO2 limit, because both helium formulas need it; the larger helium demand of the EAD
 * and density limits comes next, and nitrogen takes the rest. The bare computation accepts
 * out-of-range numbers, while the checked entry point validates, calls it and may add a hypoxia
 * warning. Both take the surface pressure from one helper, so the mix and its warning rest on the
 * same altitude fallback.
 */
#include "engine/tools/optimal_mix.hpp"

#include <array>
#include <cmath>

#include "engine/core/water.hpp"
#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"
#include "engine/tools/mix_advisory.hpp"
#include "engine/tools/mix_checks.hpp"
#include "engine/tools/mix_evaluation.hpp"
#include "engine/tools/tool_result_fields.hpp"

namespace benthorix::engine::tools {
namespace {

// 1.43 − 1.25 and 1.25 − 0.18 as the doubles they come out as: the density of a mix at 1 bar and
// 0 °C is (1.43 O2 + 0.18 He + 1.25 N2) / 100 g/L, solved here for helium.
constexpr double kOxygenOverNitrogenDensity = 0.17999999999999994;
constexpr double kNitrogenOverHeliumDensity = 1.07;

// A negative helium demand means the limit is already met without helium, so it counts as 0. NaN
// fails the comparison and becomes 0 too.
double positive_or_zero(double value) { return value > 0.0 ? value : 0.0; }

// These three bounds apply in checked_optimal_mix only. Its messages spell the same numbers out as
// text, so a change here needs the matching change there.
constexpr double kMaxTargetDepthM = 150.0;
constexpr double kMaxEadLimitM = 300.0;
constexpr double kMaxDensityLimitGl = 20.0;

// The surface pressure the tool plans against: sea level outside 0 to 6000 m.
double tool_surface_bar(const OptimalMixInput& in) {
  const double altitude_m = in.altitude_m && is_valid_tool_altitude(*in.altitude_m) ? *in.altitude_m : 0.0;
  return core::surface_pressure_at_altitude(altitude_m);
}

}  // namespace

input::ReadResult<OptimalMixInput> deserialize_optimal_mix_input(const nlohmann::json& value) {
  using R = OptimalMixInput;
  using input::field;
  using input::FieldPolicy;
  constexpr auto kOptional = FieldPolicy::MayBeLeftOff;
  // Row order is also the position of each value in the array form, so moving a row changes what
  // an array input means.
  static constexpr std::array<input::Field<R>, 7> kFields{
      field<&R::target_depth_m, input::read_f64>("targetDepthM", FieldPolicy::Required),
      field<&R::max_ppo2, input::read_f64>("maxPpo2", FieldPolicy::Required),
      field<&R::max_ead_m, input::read_optional<input::read_f64>>("maxEadM", kOptional),
      field<&R::max_density_gl, input::read_optional<input::read_f64>>("maxDensityGl", kOptional),
      field<&R::water_type, input::read_optional<deserialize_water_type>>("waterType", kOptional),
      field<&R::altitude_m, input::read_optional<input::read_f64>>("altitudeM", kOptional),
      field<&R::gas_temperature_c, input::read_optional<input::read_f64>>("gasTemperatureC", kOptional),
  };
  return input::read_record(value, input::RecordShape{"OptimalMixInput"}, kFields);
}

OptimalMixResult compute_optimal_mix(const OptimalMixInput& in) {
  const double b = core::bar_per_metre(in.water_type.value_or(WaterType::Salt));
  const double ps = tool_surface_bar(in);
  // The gas densities hold at 0 °C, and k scales them to the given temperature. An absent or
  // invalid temperature leaves them unscaled.
  const double k = in.gas_temperature_c && is_valid_gas_temperature(*in.gas_temperature_c)
                       ? density_temperature_factor(*in.gas_temperature_c)
                       : 1.0;
  const double p = in.target_depth_m * b + ps;

  // Rounding down keeps the ppO2 within its limit: 1.4 bar at 60 m in salt water gives 1.4 / 7.044
  // = 19.87, so 19 %. The clamp matters at the ends: 1.6 bar at the surface would give 157 %, and
  // a limit of 0 would give no oxygen.
  const double o2 = std::fmin(std::fmax(std::floor(in.max_ppo2 / p * 100.0), 1.0), 100.0);
  // The mix may hold at most 79 × P_ead / P percent nitrogen, P_ead the pressure at the EAD limit.
  const double he_for_ead =
      in.max_ead_m ? positive_or_zero(std::ceil((100.0 - o2) + ((*in.max_ead_m * b + ps) * -0.79 / p) * 100.0)) : 0.0;
  // Putting N2 = 100 − O2 − He into the density formula and solving for helium gives this
  // quotient. For 5.2 g/L at 60 m with 19 % oxygen it is (−73.82 + 3.42 + 125) / 1.07 = 51.03,
  // rounded up to 52 so that the limit holds.
  const double he_for_density =
      in.max_density_gl ? positive_or_zero(std::ceil((-100.0 * *in.max_density_gl / (k * p) +
                                                      kOxygenOverNitrogenDensity * o2 + 125.0) /
                                                     kNitrogenOverHeliumDensity))
                        : 0.0;
  // The larger demand satisfies both limits: with a 30 m EAD limit the 60 m example needs 36 % for
  // EAD and 52 % for density, so 52 % is used. Helium cannot exceed what oxygen leaves, and when
  // this cap applies a limit may remain unmet.
  const double he = std::fmin(std::fmax(he_for_ead, he_for_density), 100.0 - o2);
  const double n2 = std::fmax(100.0 - o2 - he, 0.0);

  OptimalMixResult result;
  result.o2_percent = o2;
  result.he_percent = he;
  result.n2_percent = n2;
  result.density_gl =
      k * (p * ((core::kHeliumDensityGl * he + core::kOxygenDensityGl * o2) + core::kNitrogenDensityGl * n2) / 100.0);
  // Dividing the nitrogen pressure by 0.79 gives the absolute pressure at which air would hold as
  // much nitrogen; removing the surface pressure and dividing by b turns it into metres. With 29 %
  // nitrogen at 60 m that is 15.65, reported as 15.7.
  result.ead_m = round_up_to_tenth(((n2 / 100.0) * p / 0.79 - ps) / b);
  // The demands are compared before the cap, and a tie, including two zeros, does not count as
  // density limited.
  result.is_density_limited = he_for_density > he_for_ead;
  if (result.density_gl > kDensityAdvisoryGl) result.density_status = LimitStatus::Warning;
  if (result.ead_m > kNarcosisAdvisoryM) result.narcosis_status = LimitStatus::Warning;
  return result;
}

std::expected<OptimalMixResult, std::string> checked_optimal_mix(const OptimalMixInput& in) {
  if (auto ppo2 = validate_max_ppo2(in.max_ppo2); !ppo2) return std::unexpected(std::move(ppo2.error()));
  // Negating the whole range test makes NaN fail as well, since every comparison with NaN is
  // false.
  if (!(std::isfinite(in.target_depth_m) && in.target_depth_m >= 0.0 && in.target_depth_m <= kMaxTargetDepthM))
    return std::unexpected("Target depth must be between 0 and 150 m.");
  if (in.max_ead_m && !(std::isfinite(*in.max_ead_m) && *in.max_ead_m >= 0.0 && *in.max_ead_m <= kMaxEadLimitM))
    return std::unexpected("Maximum EAD must be between 0 and 300 m.");
  if (in.max_density_gl &&
      !(std::isfinite(*in.max_density_gl) && *in.max_density_gl > 0.0 && *in.max_density_gl <= kMaxDensityLimitGl))
    return std::unexpected("Maximum density must be more than 0 and at most 20 g/L.");
  OptimalMixResult result = compute_optimal_mix(in);
  // A deep mix is lean: it is recommended, but not as a gas to breathe from the surface.
  const double ps = tool_surface_bar(in);
  // For 19 % oxygen at sea level this is 1.01325 × 19 / 100 = 0.193 bar. Falling below the floor
  // adds a warning but still returns the mix.
  const double surface_ppo2 = ps * result.o2_percent / 100.0;
  if (surface_ppo2 < kHypoxicFloorBar) {
    const double b = core::bar_per_metre(in.water_type.value_or(WaterType::Salt));
    const double breathable_from_m = check_mix_breathable(ps, b, result.o2_percent).value_or(0.0);
    result.warnings.push_back(
        to_tool_warning(advisory::MixHypoxic{surface_ppo2, kHypoxicFloorBar, breathable_from_m}));
  }
  return result;
}

nlohmann::ordered_json optimal_mix_json(const OptimalMixResult& result) {
  nlohmann::ordered_json out;
  out["o2Percent"] = result.o2_percent;
  out["hePercent"] = result.he_percent;
  out["n2Percent"] = result.n2_percent;
  out["densityGl"] = result.density_gl;
  out["eadM"] = result.ead_m;
  out["densityLimited"] = result.is_density_limited;
  write_limit_status_field(out, "densityStatus", result.density_status);
  write_limit_status_field(out, "narcosisStatus", result.narcosis_status);
  // The warnings key is left out when there are none, which is always so for a result straight
  // from compute_optimal_mix.
  if (!result.warnings.empty()) write_tool_warnings_field(out, result.warnings);
  return out;
}

}  // namespace benthorix::engine::tools
