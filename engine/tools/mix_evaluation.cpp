/*
 * Turns a gas mix, a depth and an oxygen ceiling into pressures, depths, ratings and ordered
 * advisories. JSON is read into an AnalysisInput, then rated either directly, where a bad altitude
 * or temperature falls back to a default, or through the checked entry, which returns the first
 * failure's sentence before any rating. The rating computes its figures first, then lets the
 * helpers append to one warnings vector; the helium-free helper must run after the general one,
 * because it places its entry relative to the density and EAD entries. The result is finally
 * written as ordered JSON.
 */
#include "engine/tools/mix_evaluation.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/water.hpp"
#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"
#include "engine/tools/mix_advisory.hpp"
#include "engine/tools/mix_checks.hpp"
#include "engine/tools/tool_result_fields.hpp"

namespace benthorix::engine::tools {
namespace {

constexpr double kOpenCircuitHeliumFreeM = 55.0;
constexpr double kDiluentHeliumFreeM = 40.0;
constexpr double kHeliumFreeBelowPercent = 0.5;
// Dividing by this makes the EAD of 21 % oxygen without helium equal the depth itself.
constexpr double kAirNitrogenFraction = 0.79;

bool is_density_or_ead(const ToolWarning& warning) {
  return warning.code == WarningCode::MixDensityAboveLimit || warning.code == WarningCode::MixDensityAboveAdvisory ||
         warning.code == WarningCode::MixEadAboveAdvisory;
}

}  // namespace

input::ReadResult<AnalysisInput> deserialize_analysis_input(const nlohmann::json& value) {
  using R = AnalysisInput;
  using input::field;
  using input::FieldPolicy;
  // Array input is matched to these fields by position, so reordering them changes what an array
  // means; the fields that may be left off come last.
  static constexpr std::array<input::Field<R>, 6> kFields{
      field<&R::mix, deserialize_gas_mix>("mix", FieldPolicy::Required),
      field<&R::depth_m, input::read_f64>("depthM", FieldPolicy::Required),
      field<&R::max_ppo2, input::read_f64>("maxPpo2", FieldPolicy::Required),
      field<&R::water_type, input::read_optional<deserialize_water_type>>("waterType", FieldPolicy::MayBeLeftOff),
      field<&R::altitude_m, input::read_optional<input::read_f64>>("altitudeM", FieldPolicy::MayBeLeftOff),
      field<&R::gas_temperature_c, input::read_optional<input::read_f64>>("gasTemperatureC",
                                                                          FieldPolicy::MayBeLeftOff),
  };
  return input::read_record(value, input::RecordShape{"AnalysisInput"}, kFields);
}

AnalysisResult evaluate_mix_at_depth(const AnalysisInput& in) {
  const double altitude_m = in.altitude_m && is_valid_tool_altitude(*in.altitude_m) ? *in.altitude_m : 0.0;
  const double ps = core::surface_pressure_at_altitude(altitude_m);
  const double k = core::bar_per_metre(in.water_type.value_or(WaterType::Salt));
  double tau = 1.0;
  const bool is_temperature_rejected = in.gas_temperature_c && !is_valid_gas_temperature(*in.gas_temperature_c);
  if (in.gas_temperature_c && !is_temperature_rejected) tau = density_temperature_factor(*in.gas_temperature_c);

  const double o2 = in.mix.o2_percent;
  const double he = in.mix.he_percent;
  // Not clamped: an unchecked 60/60 mix gives -20 % nitrogen, which lowers the density and the
  // EAD.
  const double n2 = 100.0 - o2 - he;
  const double fo2 = o2 / 100.0;
  const double fn2 = n2 / 100.0;
  const double p = k * in.depth_m + ps;

  AnalysisResult result;
  result.ppo2 = fo2 * p;
  // For EAN32 at 30 m in salt water at sea level, p is 4.0288 bar: 0.68 * 4.0288 / 0.79 - 1.01325
  // = 2.4546 bar, or 24.42 m, rounded up to 24.5. A negative depth, as for pure oxygen, becomes 0.
  result.ead_m = round_up_to_tenth((fn2 * p / kAirNitrogenFraction - ps) / k);
  result.end_m = round_up_to_tenth(((1.0 - he / 100.0) * p - ps) / k);
  result.density_gl = tau * (core::kNitrogenDensityGl * n2 + (core::kHeliumDensityGl * he + core::kOxygenDensityGl * o2)) *
                      p / 100.0;
  const double raw_mod_m = (in.max_ppo2 / fo2 - ps) / k;
  // Without oxygen no depth breaks the ceiling, and infinity makes the later depth comparisons
  // false. EAN32 at 1.4 bar gives 33.44 m raw, cut to 33.
  const double mod_m = fo2 <= 0.0 ? INFINITY : whole_metre_mod(raw_mod_m);
  result.mod_above_surface = fo2 > 0.0 && raw_mod_m < 0.0;
  // A mix that is never breathable gets 0 here too, the same value as one breathable at the
  // surface.
  result.min_depth_m = check_mix_breathable(ps, k, o2).value_or(0.0);
  if (!result.mod_above_surface && std::isfinite(mod_m)) result.mod_m = mod_m;

  // Strict comparisons leave a value exactly on a level in the lower rating. The fixed ceiling is
  // tested alongside the caller's maximum but ranks first, so a maximum of 3.0 bar cannot soften
  // it.
  if (result.ppo2 < kHypoxicFloorBar || result.ppo2 > kPpo2CeilingBar) {
    result.ppo2_status = LimitStatus::Error;
  } else if (result.ppo2 < kHypoxicAdvisoryBar || result.ppo2 > in.max_ppo2) {
    result.ppo2_status = LimitStatus::Warning;
  }
  // The flag is needed at 0 m: the MOD is then rounded to 0, and a depth of 0 is not deeper than
  // that.
  if (result.mod_above_surface || in.depth_m > mod_m) result.mod_status = LimitStatus::Error;
  if (result.density_gl > kDensityAdvisoryGl) result.density_status = LimitStatus::Warning;
  if (result.ead_m > kNarcosisAdvisoryM) result.narcosis_status = LimitStatus::Warning;

  collect_mix_advisories(result.warnings, result.ppo2, result.ead_m, result.density_gl, mod_m, in.depth_m,
                         in.max_ppo2, result.min_depth_m);
  apply_narcosis_advisory(result.warnings, he, in.depth_m, false);
  if (is_temperature_rejected) {
    result.warnings.push_back(to_tool_warning(advisory::GasTemperatureOutOfRange{*in.gas_temperature_c}));
  }
  // The MOD entry was raised against a MOD of 0 m; a ceiling passed at the surface says more.
  if (result.mod_above_surface) {
    std::erase_if(result.warnings,
                  [](const ToolWarning& w) { return w.code == WarningCode::MixModShallowerThanDepth; });
  }
  return result;
}

std::expected<AnalysisResult, std::string> checked_mix_at_depth(const AnalysisInput& in) {
  if (auto mix = validate_mix_percentages(in.mix.o2_percent, in.mix.he_percent); !mix)
    return std::unexpected(std::move(mix.error()));
  if (!(std::isfinite(in.depth_m) && in.depth_m >= 0.0 && in.depth_m <= kMaxToolDepthM))
    return std::unexpected("Depth must be between 0 and 300 m.");
  if (auto ppo2 = validate_max_ppo2(in.max_ppo2); !ppo2) return std::unexpected(std::move(ppo2.error()));
  // Refused here, because the rating would silently use sea level instead.
  if (in.altitude_m && !is_valid_tool_altitude(*in.altitude_m))
    return std::unexpected("Altitude must be a number between 0 and 6000 m.");
  return evaluate_mix_at_depth(in);
}

void collect_mix_advisories(std::vector<ToolWarning>& warnings, double ppo2, double ead_m, double density_gl,
                            double mod_m, double depth_m, double max_ppo2, double breathable_from_m) {
  using namespace advisory;
  // Paired levels are tested strongest first, so a figure past both raises only the stronger
  // entry.
  if (ppo2 < kHypoxicFloorBar) {
    warnings.push_back(to_tool_warning(MixHypoxic{ppo2, kHypoxicFloorBar, breathable_from_m}));
  } else if (ppo2 < kHypoxicAdvisoryBar) {
    warnings.push_back(to_tool_warning(MixNearHypoxic{ppo2, kHypoxicAdvisoryBar}));
  }
  if (ppo2 > kPpo2CeilingBar) {
    warnings.push_back(to_tool_warning(MixPpo2AboveAbsolute{ppo2, kPpo2CeilingBar}));
  } else if (ppo2 > max_ppo2) {
    warnings.push_back(to_tool_warning(MixPpo2AboveTarget{ppo2, max_ppo2}));
  }
  if (depth_m > mod_m) warnings.push_back(to_tool_warning(MixModShallowerThanDepth{mod_m, depth_m}));
  if (density_gl > kDensityLimitGl) {
    warnings.push_back(to_tool_warning(MixDensityAboveLimit{density_gl, kDensityLimitGl}));
  } else if (density_gl > kDensityAdvisoryGl) {
    warnings.push_back(to_tool_warning(MixDensityAboveAdvisory{density_gl, kDensityAdvisoryGl}));
  }
  if (ead_m > kNarcosisAdvisoryM) warnings.push_back(to_tool_warning(MixEadAboveAdvisory{ead_m, kNarcosisAdvisoryM}));
}

void apply_narcosis_advisory(std::vector<ToolWarning>& warnings, double he_percent, double depth_m, bool is_diluent) {
  // Clearing first lets a caller run this again with another threshold, as the diluent check does,
  // without leaving two entries.
  std::erase_if(warnings, [](const ToolWarning& w) { return w.code == WarningCode::MixHeliumFreeTooDeep; });
  if (!(he_percent < kHeliumFreeBelowPercent)) return;
  const double threshold_m = is_diluent ? kDiluentHeliumFreeM : kOpenCircuitHeliumFreeM;
  // The 1e-6 m margin keeps rounding noise at the threshold from raising the entry; NaN and
  // infinite depths raise nothing.
  if (!(std::isfinite(depth_m) && depth_m > threshold_m + 1e-6)) return;
  // Searched only after the erase, which can invalidate iterators; with no match the entry goes to
  // the end.
  const auto at = std::find_if(warnings.begin(), warnings.end(), is_density_or_ead);
  warnings.insert(at, to_tool_warning(advisory::MixHeliumFreeTooDeep{depth_m, threshold_m, is_diluent}));
}

nlohmann::ordered_json analysis_result_json(const AnalysisResult& result) {
  // Keys keep their insertion order, so the order of these lines is the output order.
  nlohmann::ordered_json out;
  out["ppo2"] = result.ppo2;
  out["eadM"] = result.ead_m;
  out["endM"] = result.end_m;
  out["densityGl"] = result.density_gl;
  write_optional_number_field(out, "modM", result.mod_m);
  out["modAboveSurface"] = result.mod_above_surface;
  out["densityAdvisoryGl"] = kDensityAdvisoryGl;
  out["densityLimitGl"] = kDensityLimitGl;
  out["narcosisAdvisoryM"] = kNarcosisAdvisoryM;
  out["ppo2LimitBar"] = kPpo2CeilingBar;
  out["ppo2FloorBar"] = kHypoxicFloorBar;
  out["minDepthM"] = result.min_depth_m;
  write_limit_status_field(out, "ppo2Status", result.ppo2_status);
  write_limit_status_field(out, "modStatus", result.mod_status);
  write_limit_status_field(out, "densityStatus", result.density_status);
  write_limit_status_field(out, "narcosisStatus", result.narcosis_status);
  write_tool_warnings_field(out, result.warnings);
  return out;
}

}  // namespace benthorix::engine::tools
