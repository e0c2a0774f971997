/*
 * Finds how deep a gas may go under set limits, and rates a diluent at one depth. Both
 * calculations validate the mix, the caller's numbers and the environment in turn and return the
 * first failure's sentence. The limits calculation then derives depths for oxygen, narcosis and
 * density, by formula or by bisection, and reports the shallowest with its cause. The diluent
 * calculation hands its gas to evaluate_mix_at_depth as if breathed, then applies the diluent
 * helium rule and adds surface and flush figures. Separate readers and writers convert the records
 * from and to JSON.
 */
#include "engine/tools/mix_limits.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include "engine/core/water.hpp"
#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"
#include "engine/tools/mix_checks.hpp"
#include "engine/tools/mix_evaluation.hpp"
#include "engine/tools/tool_result_fields.hpp"

namespace benthorix::engine::tools {
namespace {

using Failure = std::unexpected<std::string>;

// Matters when the answer is 0: lo then stays 0 while hi keeps halving towards it, and the
// midpoint test alone would take far longer to stop.
constexpr int kMaxBisections = 200;
constexpr double kMaxEndLimitM = 300.0;
constexpr double kMaxDensityLimitGl = 20.0;
constexpr double kMaxDiluentDepthM = 300.0;
// Indexed by the numeric value of LimitingFactor, so the order must follow its enumerators.
constexpr std::array<std::string_view, 3> kLimitingFactorNames{"ppo2", "narcosis", "density"};

// The deepest depth in 0..2000 m whose rising quantity stays within the limit, rounded down to a
// tenth so the depth found never breaks it.
template <class Quantity>
double search_depth(Quantity quantity, double limit) {
  // The search keeps lo within the limit and hi beyond it. Callers must first rule out a limit
  // already broken at 0 m or still unbroken at the far end, or the result is just an end of the
  // range.
  double lo = 0.0;
  double hi = kSearchDepthM;
  for (int i = 0; i < kMaxBisections; ++i) {
    const double mid = (lo + hi) * 0.5;
    // No double is left between the two ends, so the search cannot get closer.
    if (lo >= mid || mid >= hi) break;
    if (quantity(mid) > limit) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  // For EAN32 and 6.2 g/L in salt water at sea level the search ends at 37.09 m, giving 37.0.
  return round_down_to_tenth(std::fmax(lo, 0.0));
}

}  // namespace

input::ReadResult<MixLimitsInput> deserialize_mix_limits_input(const nlohmann::json& value) {
  using R = MixLimitsInput;
  using input::field;
  using input::FieldPolicy;
  // Water type is required here, unlike in AnalysisInput, so leaving it out does not mean salt.
  static constexpr std::array<input::Field<R>, 7> kFields{
      field<&R::gas, deserialize_gas_mix>("gas", FieldPolicy::Required),
      field<&R::max_ppo2, input::read_f64>("maxPpo2", FieldPolicy::Required),
      field<&R::max_end_m, input::read_f64>("maxEndM", FieldPolicy::Required),
      field<&R::max_density_gl, input::read_f64>("maxDensityGl", FieldPolicy::Required),
      field<&R::water_type, deserialize_water_type>("waterType", FieldPolicy::Required),
      field<&R::altitude_m, input::read_optional<input::read_f64>>("altitudeM", FieldPolicy::MayBeLeftOff),
      field<&R::gas_temperature_c, input::read_optional<input::read_f64>>("gasTemperatureC",
                                                                          FieldPolicy::MayBeLeftOff),
  };
  return input::read_record(value, input::RecordShape{"MixLimitsInput"}, kFields);
}

input::ReadResult<DiluentCheckInput> deserialize_diluent_check_input(const nlohmann::json& value) {
  using R = DiluentCheckInput;
  using input::field;
  using input::FieldPolicy;
  static constexpr std::array<input::Field<R>, 6> kFields{
      field<&R::gas, deserialize_gas_mix>("gas", FieldPolicy::Required),
      field<&R::depth_m, input::read_f64>("depthM", FieldPolicy::Required),
      field<&R::setpoint_bar, input::read_f64>("setpointBar", FieldPolicy::Required),
      field<&R::water_type, deserialize_water_type>("waterType", FieldPolicy::Required),
      field<&R::altitude_m, input::read_optional<input::read_f64>>("altitudeM", FieldPolicy::MayBeLeftOff),
      field<&R::gas_temperature_c, input::read_optional<input::read_f64>>("gasTemperatureC",
                                                                          FieldPolicy::MayBeLeftOff),
  };
  return input::read_record(value, input::RecordShape{"DiluentCheckInput"}, kFields);
}

std::string density_limit_unreachable() { return "The density limit is beyond any reachable depth."; }

AbsoluteMod absolute_mod(double surface_bar, double bar_per_metre, double o2_percent) {
  const double fo2 = o2_percent / 100.0;
  if (fo2 <= 0.0) return {false, INFINITY};
  const double x = (kFlushLimitBar / fo2 - surface_bar) / bar_per_metre;
  // The 1e-9 keeps a depth such as 32.9999999999 from losing a metre. For 21 % oxygen in salt
  // water at sea level, 1.6 / 0.21 - 1.01325 bar of water is 65.7 m, cut to 65. A limit already
  // passed at the surface gives a usable depth of 0.
  const double depth_m = x <= 0.0 ? 0.0 : std::floor(x + 1e-9);
  return {std::isfinite(depth_m) && depth_m <= kSearchDepthM, depth_m};
}

std::expected<MixLimitsResult, std::string> mix_limits(const MixLimitsInput& in) {
  const double o2 = in.gas.o2_percent;
  const double he = in.gas.he_percent;
  if (auto mix = validate_mix_percentages(o2, he); !mix) return Failure(std::move(mix.error()));
  if (!(std::isfinite(in.max_ppo2) && in.max_ppo2 > 0.0 && in.max_ppo2 <= kMaxToolPpo2Bar)) {
    return Failure("Maximum ppO2 must be more than 0 and at most 3.0 bar.");
  }
  if (!(std::isfinite(in.max_end_m) && in.max_end_m >= 0.0 && in.max_end_m <= kMaxEndLimitM)) {
    return Failure("Maximum END must be between 0 and 300 m.");
  }
  if (!(std::isfinite(in.max_density_gl) && in.max_density_gl > 0.0 && in.max_density_gl <= kMaxDensityLimitGl)) {
    return Failure("Maximum density must be more than 0 and at most 20 g/L.");
  }
  // A bad altitude or temperature is an error here, where evaluate_mix_at_depth would fall back to
  // sea level or 0 °C.
  const auto environment = validate_temperature_altitude(in.water_type, in.altitude_m, in.gas_temperature_c);
  if (!environment) return Failure(environment.error());
  const double ps = environment->surface_bar;
  const double k = environment->bar_per_metre;
  const double tau = environment->temperature_factor;

  const double fo2 = o2 / 100.0;
  const double raw_mod_m = (in.max_ppo2 / fo2 - ps) / k;
  const double mod_m = fo2 <= 0.0 ? INFINITY : whole_metre_mod(raw_mod_m);
  // Lean mixes can have a MOD past the search range: 0.5 % oxygen at 1.6 bar needs 320 bar, about
  // 3170 m. Such a MOD is left empty and takes no part in the maximum depth.
  const bool is_mod_usable = std::isfinite(mod_m) && mod_m <= kSearchDepthM;
  const bool mod_above_surface = raw_mod_m < 0.0 && fo2 > 0.0;

  // The limit is compared with the END rounded up to a tenth. With 35 % helium and a 30 m limit,
  // in salt water at sea level, the search then gives 51.5 m.
  const auto end_at = [&](double depth_m) { return round_up_to_tenth(((1.0 - he / 100.0) * (k * depth_m + ps) - ps) / k); };
  // Stays empty when even 2000 m keeps within the limit, as for a 10/90 mix with a 300 m limit:
  // its END there is about 191 m.
  std::optional<double> end_limit_m;
  if (end_at(0.0) > in.max_end_m) {
    end_limit_m = 0.0;
  } else if (!(end_at(kSearchDepthM) <= in.max_end_m)) {
    end_limit_m = search_depth(end_at, in.max_end_m);
  }

  // The percentage check tolerates a sum slightly over 100, which would otherwise make nitrogen
  // slightly negative.
  const double n2 = std::fmax(100.0 - o2 - he, 0.0);
  const double density_sum = core::kOxygenDensityGl * o2 + core::kHeliumDensityGl * he + core::kNitrogenDensityGl * n2;
  const auto density_at = [&](double depth_m) { return (k * depth_m + ps) * density_sum / 100.0 * tau; };
  double density_limit_m = 0.0;
  if (!(density_at(0.0) > in.max_density_gl)) {
    // Unlike the END, a density limit that is not passed within the range is a failure, not an
    // empty value.
    if (density_at(kSearchDepthM) <= in.max_density_gl) return Failure(density_limit_unreachable());
    density_limit_m = search_depth(density_at, in.max_density_gl);
  }

  const auto breathable = check_mix_breathable(ps, k, o2);
  if (!breathable) return Failure(breathable.error());

  MixLimitsResult result;
  result.mod_above_surface = mod_above_surface;
  if (is_mod_usable && !mod_above_surface) result.mod_m = mod_m;
  result.end_limit_m = end_limit_m;
  result.density_limit_m = density_limit_m;
  result.min_depth_m = *breathable;
  // Ties go to oxygen first, then narcosis, then density. EAN32 with 1.4 bar, 30 m END and 6.2 g/L
  // gives 33, 30.0 and 37.0 m in salt water at sea level, so the answer is 30.0 m by narcosis.
  const bool is_narcosis = end_limit_m && *end_limit_m <= density_limit_m;
  const double narcosis_or_density_m = is_narcosis ? *end_limit_m : density_limit_m;
  // A ceiling passed at the surface leaves a MOD of 0 here, so the maximum depth is 0, limited by
  // ppO2, although the result's own MOD stays empty.
  if (is_mod_usable && mod_m <= narcosis_or_density_m) {
    result.max_depth_m = mod_m;
    result.limited_by = LimitingFactor::Ppo2;
  } else {
    result.max_depth_m = narcosis_or_density_m;
    result.limited_by = is_narcosis ? LimitingFactor::Narcosis : LimitingFactor::Density;
  }
  return result;
}

std::expected<DiluentCheckResult, std::string> diluent_check(const DiluentCheckInput& in) {
  const double o2 = in.gas.o2_percent;
  const double he = in.gas.he_percent;
  if (auto mix = validate_mix_percentages(o2, he); !mix) return Failure(std::move(mix.error()));
  if (!(std::isfinite(in.depth_m) && in.depth_m >= 0.0 && in.depth_m <= kMaxDiluentDepthM)) {
    return Failure("Depth must be between 0 and 300 m.");
  }
  if (!(std::isfinite(in.setpoint_bar) && in.setpoint_bar > 0.0 && in.setpoint_bar <= kMaxToolPpo2Bar)) {
    return Failure("Setpoint must be more than 0 and at most 3.0 bar.");
  }
  const auto environment = validate_temperature_altitude(in.water_type, in.altitude_m, in.gas_temperature_c);
  if (!environment) return Failure(environment.error());
  const double ps = environment->surface_bar;
  const double k = environment->bar_per_metre;

  // A full flush puts the diluent itself in the loop, so it is rated as a gas breathed at 1.6 bar.
  AnalysisResult flush = evaluate_mix_at_depth(
      AnalysisInput{in.gas, in.depth_m, kFlushLimitBar, in.water_type, in.altitude_m, in.gas_temperature_c});
  // The rating above applied the open-circuit threshold of 55 m. This replaces its entry using 40
  // m, so a helium-free diluent at 45 m gets one only from this call.
  apply_narcosis_advisory(flush.warnings, he, in.depth_m, true);

  const double fo2 = o2 / 100.0;
  DiluentCheckResult result;
  result.flush_ppo2_bar = flush.ppo2;
  result.surface_ppo2_bar = (k * 0.0 + ps) * fo2;
  result.is_hypoxic_at_surface = result.surface_ppo2_bar < kHypoxicFloorBar;
  const auto breathable = check_mix_breathable(ps, k, o2);
  if (!breathable) return Failure(breathable.error());
  result.min_breathable_depth_m = *breathable;
  const AbsoluteMod flush_limit = absolute_mod(ps, k, o2);
  if (flush_limit.is_usable) result.flush_limit_depth_m = flush_limit.depth_m;
  result.end_m = flush.end_m;
  result.density_gl = flush.density_gl;
  // Given the two upper levels alone; low oxygen shows in the surface flag and the warnings.
  result.flush_status = rate_against(result.flush_ppo2_bar, kLoopAdvisoryBar, kFlushLimitBar);
  result.warnings = std::move(flush.warnings);
  return result;
}

void write_limited_by_field(nlohmann::ordered_json& out, LimitingFactor factor) {
  out["limitedBy"] = std::string(kLimitingFactorNames[static_cast<std::size_t>(factor)]);
}

nlohmann::ordered_json mix_limits_json(const MixLimitsResult& result) {
  // Insertion order is the key order here too, and an empty MOD or END limit is written as null.
  nlohmann::ordered_json out;
  write_optional_number_field(out, "modM", result.mod_m);
  out["modAboveSurface"] = result.mod_above_surface;
  write_optional_number_field(out, "endLimitM", result.end_limit_m);
  out["densityLimitM"] = result.density_limit_m;
  out["minDepthM"] = result.min_depth_m;
  out["maxDepthM"] = result.max_depth_m;
  write_limited_by_field(out, result.limited_by);
  return out;
}

nlohmann::ordered_json diluent_check_json(const DiluentCheckResult& result) {
  nlohmann::ordered_json out;
  out["flushPpo2Bar"] = result.flush_ppo2_bar;
  out["surfacePpo2Bar"] = result.surface_ppo2_bar;
  out["hypoxicAtSurface"] = result.is_hypoxic_at_surface;
  out["minBreathableDepthM"] = result.min_breathable_depth_m;
  write_optional_number_field(out, "flushLimitDepthM", result.flush_limit_depth_m);
  out["flushLimitBar"] = kFlushLimitBar;
  out["loopAdvisoryBar"] = kLoopAdvisoryBar;
  out["endM"] = result.end_m;
  out["densityGl"] = result.density_gl;
  write_limit_status_field(out, "flushStatus", result.flush_status);
  write_tool_warnings_field(out, result.warnings);
  return out;
}

}  // namespace benthorix::engine::tools
