/*
 * Reads tool dives from JSON, checks their numbers and turns them into requests for the planner.
 * These are separate steps: the readers set no ranges, the checks return the first message that
 * applies, and the request builders take their numbers as given, so validation has to come before
 * building. Percent factors become fractions in the validated settings, which then feed the one
 * function that builds a single dive's request. A repetitive dive uses that function twice, since
 * the previous dive must be planned first to learn when it ends.
 */
#include "engine/tools/tool_dive.hpp"

#include <cmath>
#include <utility>

#include "engine/input/enum_reader.hpp"
#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"
#include "engine/plan/run_plan.hpp"

namespace benthorix::engine::tools {
namespace {

// The lower bound is excluded and the upper one included: with 0 and 150, a depth of 0 fails and
// 150 passes. NaN and infinities fail.
bool is_finite_in(double value, double above, double at_most) {
  return std::isfinite(value) && value > above && value <= at_most;
}

}  // namespace

input::ReadResult<PreviousDive> deserialize_previous_dive(const nlohmann::json& value) {
  using R = PreviousDive;
  using input::field;
  using input::FieldPolicy;
  // The order of the entries matters, because a record may also come as an array: [30, 20, [32,
  // 0]] is read as depth 30, bottom time 20 and a gas of 32 % oxygen. Moving an entry changes what
  // such input means.
  static constexpr std::array<input::Field<R>, 3> kFields{
      field<&R::depth_m, input::read_f64>("depthM", FieldPolicy::Required),
      field<&R::bottom_min, input::read_f64>("bottomMin", FieldPolicy::Required),
      field<&R::gas, deserialize_gas_mix>("gas", FieldPolicy::Required),
  };
  return input::read_record(value, input::RecordShape{"PreviousDive"}, kFields);
}

input::ReadResult<NextDive> deserialize_next_dive(const nlohmann::json& value) {
  using R = NextDive;
  using input::field;
  using input::FieldPolicy;
  static constexpr std::array<input::Field<R>, 2> kFields{
      field<&R::depth_m, input::read_f64>("depthM", FieldPolicy::Required),
      field<&R::gas, deserialize_gas_mix>("gas", FieldPolicy::Required),
  };
  return input::read_record(value, input::RecordShape{"NextDive"}, kFields);
}

input::ReadResult<PreviousWithInterval> deserialize_previous_with_interval(const nlohmann::json& value) {
  using R = PreviousWithInterval;
  using input::field;
  using input::FieldPolicy;
  // The dive is read by the reader above, so its own array or object form may be nested inside
  // this one.
  static constexpr std::array<input::Field<R>, 2> kFields{
      field<&R::dive, deserialize_previous_dive>("dive", FieldPolicy::Required),
      field<&R::surface_interval_min, input::read_f64>("surfaceIntervalMin", FieldPolicy::Required),
  };
  return input::read_record(value, input::RecordShape{"PreviousWithInterval"}, kFields);
}

input::ReadResult<ToolAlgorithm> deserialize_tool_algorithm(const nlohmann::json& value) {
  // The names stand in the order of the enumerator values and must match in case: "Buhlmann" is
  // refused.
  return input::read_enum<ToolAlgorithm>(value, kToolAlgorithmNames);
}

std::optional<std::string> check_dive_depth_and_gas(std::string_view label, double depth_m, const GasMix& gas) {
  const auto fail = [&](std::string_view text) { return std::string(label) + std::string(text); };
  if (!is_finite_in(depth_m, 0.0, 150.0)) return fail(": depth must be more than 0 and at most 150 m.");
  if (!is_finite_in(gas.o2_percent, 0.0, 100.0)) return fail(": oxygen must be more than 0 % and at most 100 %.");
  // Zero helium is allowed, so the helper with its excluded lower bound does not fit. 100 % is
  // excluded because some oxygen is required. The condition is negated as a whole so that NaN
  // fails too.
  if (!(std::isfinite(gas.he_percent) && gas.he_percent >= 0.0 && gas.he_percent < 100.0)) {
    return fail(": helium must be between 0 % and 100 %.");
  }
  // The small allowance absorbs rounding in the sum: 60 + 40.0000000005 passes, 60 + 40.00001 does
  // not.
  if (gas.o2_percent + gas.he_percent > 100.000000001) {
    return fail(": oxygen and helium together cannot exceed 100 %.");
  }
  return std::nullopt;
}

std::optional<std::string> validate_previous_dive(const PreviousDive& previous, double surface_interval_min) {
  if (auto message = check_dive_depth_and_gas("Previous dive", previous.depth_m, previous.gas)) return message;
  if (!is_finite_in(previous.bottom_min, 0.0, 300.0)) {
    return "Previous dive: bottom time must be more than 0 and at most 300 minutes.";
  }
  // An interval of 0 is valid, so the next dive may start the minute the previous one ends. The
  // upper limit of 10080 minutes is seven days.
  if (!(std::isfinite(surface_interval_min) && surface_interval_min >= 0.0 && surface_interval_min <= 10080.0)) {
    return "Surface interval must be between 0 and 10080 minutes.";
  }
  return std::nullopt;
}

std::expected<ToolModelSettings, std::string> validate_tool_model_settings(
    ToolAlgorithm algorithm, double gf_low_percent, double gf_high_percent,
    std::optional<input::ThalmannVariant> variant, WaterType water_type, std::optional<double> altitude_m) {
  // Starts with both factors at 1.0, which is what Thalmann keeps because the block below is
  // skipped for it.
  ToolModelSettings settings;
  if (algorithm == ToolAlgorithm::Buhlmann) {
    if (!is_finite_in(gf_low_percent, 0.0, 100.0) || !is_finite_in(gf_high_percent, 0.0, 100.0)) {
      return std::unexpected("Gradient factors must be more than 0 and at most 100.");
    }
    // Equal factors pass. Both are known to be finite here, so the comparison can be relied on.
    if (gf_low_percent > gf_high_percent) return std::unexpected("GF low cannot be higher than GF high.");
    settings.gf_low = gf_low_percent / 100.0;
    settings.gf_high = gf_high_percent / 100.0;
  }
  // Altitude is checked for both models, but after the factors: when both are wrong for Buhlmann,
  // the message is about the factors.
  const double altitude = altitude_m.value_or(0.0);
  if (!(std::isfinite(altitude) && altitude >= 0.0 && altitude <= 6000.0)) {
    return std::unexpected("Altitude must be between 0 and 6000 m.");
  }
  settings.altitude_m = altitude;
  settings.thalmann_variant = variant.value_or(input::ThalmannVariant::VVal79);
  settings.water_type = water_type;
  settings.algorithm = algorithm;
  return settings;
}

input::PlanInput tool_dive_plan_input(const ToolModelSettings& settings, double depth_m, double bottom_time_min,
                                      double o2_percent, double he_percent) {
  input::PlanInput plan;
  plan.levels.push_back(input::DiveLevel{.depth_m = depth_m,
                                         .bottom_time_min = bottom_time_min,
                                         .time_mode = input::LevelTimeMode::Minutes,
                                         .ndl_margin_min = 3.0});
  input::PlannedGas gas;
  gas.o2_percent = o2_percent;
  gas.he_percent = he_percent;
  gas.use_type = input::GasUseType::BottomGas;
  plan.gases.push_back(std::move(gas));
  // Every other setting keeps the reader's default: a tool dive is planned as a request that names
  // only the model, the gradient factors, the water and the altitude.
  input::PlanConfig& config = plan.config;
  config.algorithm = plan_algorithm(settings.algorithm);
  config.thalmann_variant = settings.thalmann_variant;
  config.gf_low = settings.gf_low;
  config.gf_high = settings.gf_high;
  // Set outright along with the empty setpoint list, so the request is open circuit whatever the
  // configuration starts with.
  config.ccr_mode = false;
  config.ccr_setpoints.clear();
  config.water_type = settings.water_type;
  config.altitude_m = settings.altitude_m;
  return plan;
}

std::expected<input::PlanInput, std::string> plan_previous_dive(const ToolModelSettings& settings, double next_depth_m,
                                                                double next_o2_percent, double next_he_percent,
                                                                const PreviousDive& previous,
                                                                double surface_interval_min,
                                                                const plan::TrialPlanner& planner) {
  input::PlanInput dive = tool_dive_plan_input(settings, previous.depth_m, previous.bottom_min,
                                               previous.gas.o2_percent, previous.gas.he_percent);
  // Passed without a move, because the levels and gases of this request are moved into the series
  // below.
  const plan::PlanOutcome outcome = planner(dive);
  // Without a schedule there is no usable runtime, and so no start time for the next dive. The
  // planner's own reason is replaced by one fixed message.
  if (outcome.summary.unresolvable.has_value()) {
    return std::unexpected("The previous dive could not be planned with these settings.");
  }
  input::PlanInput next = tool_dive_plan_input(settings, next_depth_m, 1.0, next_o2_percent, next_he_percent);
  // No configuration of its own: the previous dive is replayed with the next dive's.
  next.preceding_dives.push_back(input::PrecedingDive{
      .start_offset_min = 0.0, .levels = std::move(dive.levels), .gases = std::move(dive.gases), .config = {}});
  // Counted from the start of the previous dive, not from its end: a runtime of 40 minutes and an
  // interval of 60 give an offset of 100. The runtime includes the ascent, so the bottom time
  // alone would start the next dive too early.
  next.start_offset_min = outcome.summary.total_runtime_min + surface_interval_min;
  return next;
}

std::expected<input::PlanInput, std::string> plan_previous_dive(const ToolModelSettings& settings, double next_depth_m,
                                                                double next_o2_percent, double next_he_percent,
                                                                const PreviousDive& previous,
                                                                double surface_interval_min) {
  return plan_previous_dive(settings, next_depth_m, next_o2_percent, next_he_percent, previous,
                            surface_interval_min, [](input::PlanInput plan) { return plan::run_plan(std::move(plan)); });
}

}  // namespace benthorix::engine::tools
