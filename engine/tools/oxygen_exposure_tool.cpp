/*
 * Turns one exposure at constant ppO2 into CNS and OTU doses. The input is validated first; then
 * each per-minute rate from the core is multiplied by the duration for the dose and divided into
 * its limit for the time allowed. The doses, not the times, are rated against the advisory and
 * limit levels, and the JSON repeats those levels beside the result.
 */
#include "engine/tools/oxygen_exposure_tool.hpp"

#include <array>
#include <cmath>

#include "engine/core/oxygen.hpp"
#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"
#include "engine/tools/tool_result_fields.hpp"

namespace benthorix::engine::tools {
namespace {

// The rejection message in oxygen_exposure repeats this bound as text, so the two must change
// together.
constexpr double kMaxToolPpo2Bar = 3.0;

}  // namespace

input::ReadResult<OxygenExposureInput> deserialize_oxygen_exposure_input(const nlohmann::json& value) {
  using R = OxygenExposureInput;
  // The array form is read in this order, ppO2 before duration.
  static constexpr std::array<input::Field<R>, 2> kFields{
      input::field<&R::ppo2_bar, input::read_f64>("ppo2Bar", input::FieldPolicy::Required),
      input::field<&R::duration_min, input::read_f64>("durationMin", input::FieldPolicy::Required),
  };
  return input::read_record(value, input::RecordShape{"OxygenExposureInput"}, kFields);
}

std::expected<OxygenExposureResult, std::string> oxygen_exposure(const OxygenExposureInput& in) {
  if (!(std::isfinite(in.ppo2_bar) && in.ppo2_bar > 0.0 && in.ppo2_bar <= kMaxToolPpo2Bar)) {
    return std::unexpected("ppO2 must be a number greater than 0 and at most 3.0 bar.");
  }
  if (!(std::isfinite(in.duration_min) && in.duration_min >= 0.0)) {
    return std::unexpected("Exposure time must be 0 minutes or more.");
  }
  const double cns_rate = core::cns_rate_percent_per_min(in.ppo2_bar);
  const double otu_rate = core::otu_rate_per_min(in.ppo2_bar);
  OxygenExposureResult result;
  result.cns_percent = in.duration_min * cns_rate;
  result.otu = in.duration_min * otu_rate;
  // A zero rate never reaches the limit, so the time stays empty, which also avoids dividing by
  // zero. At 1.4 bar the CNS rate is 0.6667 % per minute, giving 100 / 0.6667 = 149.99 minutes,
  // whatever the duration entered.
  if (cns_rate > 0.0) result.single_exposure_limit_min = core::kCnsLimitPercent / cns_rate;
  if (otu_rate > 0.0) result.otu_limit_min = core::kOtuLimit / otu_rate;
  result.cns_status = rate_against(result.cns_percent, core::kCnsAdvisoryPercent, core::kCnsLimitPercent);
  result.otu_status = rate_against(result.otu, core::kOtuAdvisory, core::kOtuLimit);
  return result;
}

nlohmann::ordered_json oxygen_exposure_json(const OxygenExposureResult& result) {
  nlohmann::ordered_json out;
  out["cnsPercent"] = result.cns_percent;
  out["otu"] = result.otu;
  write_optional_number_field(out, "singleExposureLimitMin", result.single_exposure_limit_min);
  write_optional_number_field(out, "otuLimitMin", result.otu_limit_min);
  write_limit_status_field(out, "cnsStatus", result.cns_status);
  write_limit_status_field(out, "otuStatus", result.otu_status);
  out["cnsAdvisoryPercent"] = core::kCnsAdvisoryPercent;
  out["cnsLimitPercent"] = core::kCnsLimitPercent;
  out["otuAdvisory"] = core::kOtuAdvisory;
  out["otuLimit"] = core::kOtuLimit;
  return out;
}

}  // namespace benthorix::engine::tools
