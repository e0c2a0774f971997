/*
 * Answers how long a dive can stay at one depth without a decompression stop, both as a first dive
 * and after an earlier one. The reader turns JSON into an input record and checks only its form;
 * the task checks the values, runs one or two planner searches, and adds the ppO2 and warnings of
 * the mix. Both searches share the same validated settings, so their limits differ only through
 * the earlier dive. Failures travel as sentences, and the first one ends the task. The writer then
 * turns the result into JSON with a fixed key order.
 */
#include "engine/tools/no_deco_limit_tool.hpp"

#include <utility>

#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"
#include "engine/tools/mix_evaluation.hpp"
#include "engine/tools/tool_result_fields.hpp"

namespace benthorix::engine::tools {
namespace {

// Goes only into the mix evaluation, so it decides which warnings appear and does not shorten the
// limit found.
constexpr double kEvaluationMaxPpo2Bar = 1.4;

// The search counts compartments from 0 and the result from 1, so index 4 becomes 5. No
// compartment stays empty instead of turning into a number.
std::optional<std::uint32_t> compartment_number(const plan::NdlSearchResult& search) {
  if (!search.limiting_compartment) return std::nullopt;
  return static_cast<std::uint32_t>(*search.limiting_compartment + 1);
}

}  // namespace

input::ReadResult<NoDecoLimitInput> deserialize_no_deco_limit_input(const nlohmann::json& value) {
  using R = NoDecoLimitInput;
  using input::field;
  using input::FieldPolicy;
  // The order of the table is the order of the values in array form and the order in which missing
  // fields are reported, so moving a row changes the input format. thalmannVariant stands before
  // the required waterType, so an array has to fill its place with null.
  static constexpr std::array<input::Field<R>, 9> kFields{
      field<&R::depth_m, input::read_f64>("depthM", FieldPolicy::Required),
      field<&R::gas, deserialize_gas_mix>("gas", FieldPolicy::Required),
      field<&R::algorithm, deserialize_tool_algorithm>("algorithm", FieldPolicy::Required),
      field<&R::gf_low, input::read_f64>("gfLow", FieldPolicy::Required),
      field<&R::gf_high, input::read_f64>("gfHigh", FieldPolicy::Required),
      field<&R::thalmann_variant, input::read_optional<input::deserialize_thalmann_variant>>(
          "thalmannVariant", FieldPolicy::OptionalByPosition),
      field<&R::water_type, deserialize_water_type>("waterType", FieldPolicy::Required),
      field<&R::altitude_m, input::read_optional<input::read_f64>>("altitudeM", FieldPolicy::OptionalByPosition),
      field<&R::previous, input::read_optional<deserialize_previous_with_interval>>("previous",
                                                                                    FieldPolicy::OptionalByPosition),
  };
  return input::read_record(value, input::RecordShape{"NoDecoLimitInput"}, kFields);
}

std::expected<NoDecoLimitResult, std::string> no_deco_limit_task(const NoDecoLimitInput& in) {
  // The order of the checks is visible to callers: input with several faults gets the message of
  // the first.
  if (auto message = check_dive_depth_and_gas("Dive", in.depth_m, in.gas)) return std::unexpected(std::move(*message));
  if (in.previous) {
    if (auto message = validate_previous_dive(in.previous->dive, in.previous->surface_interval_min)) {
      return std::unexpected(std::move(*message));
    }
  }
  // Comes before both searches because each plan request is built from these settings. The
  // gradient factors are passed on even for Thalmann, where their values are not examined.
  auto settings = validate_tool_model_settings(in.algorithm, in.gf_low, in.gf_high, in.thalmann_variant,
                                               in.water_type, in.altitude_m);
  if (!settings) return std::unexpected(std::move(settings.error()));

  const input::PlanInput fresh_request =
      tool_dive_plan_input(*settings, in.depth_m, 1.0, in.gas.o2_percent, in.gas.he_percent);
  // Needed even with a previous dive, because the result reports the fresh limit beside the
  // repetitive one.
  auto fresh = plan::ndl_for_level(fresh_request, 0, true);
  if (!fresh) return std::unexpected(std::move(fresh.error()));

  // A copy, so that the fresh result survives when the search is replaced below. Without a
  // previous dive both limits in the result are equal.
  plan::NdlSearchResult search = *fresh;
  if (in.previous) {
    auto series = plan_previous_dive(*settings, in.depth_m, in.gas.o2_percent, in.gas.he_percent, in.previous->dive,
                                     in.previous->surface_interval_min);
    if (!series) return std::unexpected(std::move(series.error()));
    auto repetitive = plan::ndl_for_level(*series, 0, true);
    if (!repetitive) return std::unexpected(std::move(repetitive.error()));
    // Replaces the whole search result and not just the minutes, so the limit, cap and compartment
    // in the answer belong together.
    search = *repetitive;
  }

  // After the searches: a gas that breaks a mix limit still gets its limits, and the warnings say why.
  AnalysisResult mix = evaluate_mix_at_depth(AnalysisInput{.mix = in.gas,
                                                           .depth_m = in.depth_m,
                                                           .max_ppo2 = kEvaluationMaxPpo2Bar,
                                                           .water_type = in.water_type,
                                                           .altitude_m = in.altitude_m,
                                                           .gas_temperature_c = std::nullopt});
  NoDecoLimitResult result;
  result.ndl_min = search.ndl_min;
  result.cap_min = search.cap_min;
  result.fresh_ndl_min = fresh->ndl_min;
  result.limiting_compartment = compartment_number(search);
  result.ppo2_bar = mix.ppo2;
  // The mix warnings are the only ones reported; unsuitable gas leads to a warning here and not to
  // a failure.
  result.warnings = std::move(mix.warnings);
  return result;
}

// Keys come out in the order they are added. An empty ndlMin is written as null and means no limit
// up to capMin, while 0 means that no whole minute is free of stops, so the two must not be
// merged.
nlohmann::ordered_json no_deco_limit_result_json(const NoDecoLimitResult& result) {
  nlohmann::ordered_json out;
  write_optional_count_field(out, "ndlMin", result.ndl_min);
  out["capMin"] = result.cap_min;
  write_optional_count_field(out, "freshNdlMin", result.fresh_ndl_min);
  write_optional_count_field(out, "limitingCompartment", result.limiting_compartment);
  out["ppo2Bar"] = result.ppo2_bar;
  write_tool_warnings_field(out, result.warnings);
  return out;
}

}  // namespace benthorix::engine::tools
