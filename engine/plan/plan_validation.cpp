/*
 * Decides whether a plan request can be planned and, if not, returns the first problem found as an
 * InvalidRequest reason whose sentence tells the user what to change. validate_plan_input runs the
 * checks in a fixed order: the planned dive's settings, what keeps the planner's loops finite, the
 * preceding dives, the frontier search limits, and last check_bounds with counts, physical ranges
 * and total times. A check returns nullopt to pass and its caller returns at the first problem, so
 * the order decides which message a plan with several faults gets, and later checks lean on
 * earlier ones. Most helpers take an optional dive number: without it the sentence speaks of the
 * planned dive, with it of a preceding one.
 */
#include "engine/plan/plan_validation.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "engine/core/number_format.hpp"
#include "engine/core/water.hpp"
#include "engine/input/level_time_mode.hpp"
#include "engine/plan/message_number.hpp"
#include "engine/planner/surface_pressure.hpp"

namespace benthorix::engine::plan {
namespace {

using input::DecoAlgorithm;
using input::DiveLevel;
using input::LevelTimeMode;
using input::PlanConfig;
using input::PlanInput;

// Stands in for a descent rate that is missing or unusable, so a descent time can always be
// computed.
constexpr double kDefaultDescentRateMPerMin = 20.0;

// Bounds of a hybrid plan's frontier search settings.
constexpr std::size_t kMaxFrontierLambdaValues = 16;
// The limits themselves are allowed, since the checks refuse only what exceeds them: 1000 labels
// pass and 1001 do not.
constexpr std::uint64_t kMaxFrontierLabelsPerDepth = 1000;
// Ten seconds for one search.
constexpr std::uint64_t kMaxFrontierRuntimeMs = 10000;
// One day, in seconds.
constexpr std::uint32_t kMaxFrontierDwellPerStopS = 86400;
// In metres: depth differences up to this size are rounding residue and count as no leg at all.
constexpr double kLegTolerance = 1e-9;

// Returns the optional and not the bare reason, so a check can end with "return refuse(...)"
// whatever its other branches return.
std::optional<UnresolvableReason> refuse(std::string message) {
  return UnresolvableReason{.reason = UnresolvableKind::InvalidRequest, .detail = std::move(message)};
}

// A fraction as the percent it was entered as, its decimal point moved rather than the number
// multiplied, so that 0.004 reads "0.4 %" and 1.001 "100.1 %" (not 100.09999999999999 %); "not
// a number" for NaN and infinities.
std::string percent_text(double fraction) {
  // Infinities and NaN have no digits to shift, so they leave before the text is taken apart.
  if (!std::isfinite(fraction)) return "not a number";
  // The shortest text of the fraction read back a hundred times larger: "1.001e2" is 100.1.
  const std::string text = core::format_number(fraction);
  // A text without an exponent gets one: "0.004" becomes "0.004e2", read back as 0.4. A text with
  // one has it raised by two: "1e-7" becomes "1e-5". Either way the digits stay those of the
  // fraction.
  const std::size_t e = text.find('e');
  const std::string scaled = e == std::string::npos
                                 ? text + "e2"
                                 : text.substr(0, e) + "e" + std::to_string(std::stoi(text.substr(e + 1)) + 2);
  // The plain product is the fallback: from_chars leaves its target untouched when it cannot read
  // the text or the value is out of range.
  double percent = fraction * 100.0;
  std::from_chars(scaled.data(), scaled.data() + scaled.size(), percent);
  return core::format_number(percent) + " %";
}

// Like value_text, but exact: the shortest form that reads back, so that "0.0" or "-0.4" shows
// why the value fails where a rounded one could not.
std::string exact_value_text(double value, std::string_view unit) {
  // Covers NaN and both infinities, so a message never shows "inf" or "nan". The unit is dropped
  // too, and callers therefore pass it with its leading space as part of the unit.
  if (!std::isfinite(value)) return "not a number";
  return core::format_number(value) + std::string(unit);
}

// Zero, negative and non-finite rates become 20 m/min. The result is a divisor in
// descent_time_min, so it has to be above zero.
double usable_rate(double rate_m_per_min) {
  return std::isfinite(rate_m_per_min) && rate_m_per_min > 0.0 ? rate_m_per_min : kDefaultDescentRateMPerMin;
}

// Turns NaN, infinities and negative depths into the surface. Callers need this because a
// preceding dive's descent is timed before check_dive_levels has looked at its depths.
double depth_or_zero(double depth_m) { return std::isfinite(depth_m) && depth_m > 0.0 ? depth_m : 0.0; }

// The result is 0 for an empty list or one without a usable depth, which makes the descent time 0
// as well.
double deepest_level_m(const std::vector<DiveLevel>& levels) {
  double deepest = 0.0;
  for (const DiveLevel& level : levels) deepest = std::fmax(deepest, depth_or_zero(level.depth_m));
  return deepest;
}

std::optional<UnresolvableReason> check_gradient_factor(std::string_view name, double gf) {
  if (std::isfinite(gf) && gf >= 0.01 && gf <= 1.0) return std::nullopt;
  return refuse(fmt::format("{} must be between 1 and 100 %. It is {}. Set it in range and plan again.", name,
                            percent_text(gf)));
}

// Levels with a time in minutes do not count. Such a level has no time until its limit is worked
// out, which is why the series length is restricted separately for it.
bool has_no_deco_level(const std::vector<DiveLevel>& levels) {
  for (const DiveLevel& level : levels)
    if (level.time_mode == LevelTimeMode::NoDeco) return true;
  return false;
}

// "" for the planned dive, "Dive 2: " for a preceding dive.
std::string dive_prefix(std::optional<std::size_t> dive_number) {
  return dive_number ? fmt::format("Dive {}: ", *dive_number) : std::string();
}

// A stop time of zero or less would never let the stop loop advance.
std::optional<UnresolvableReason> check_stop_time(const PlanConfig& config, std::optional<std::size_t> dive_number) {
  // Only the lower end is tested here; the upper end follows in check_config_bounds.
  const double min_stop = config.min_stop_time_min;
  if (std::isfinite(min_stop) && min_stop > 0.0) return std::nullopt;
  // The first letter is chosen by hand, so it reads "Minimum stop time" alone and "Dive 2: minimum
  // stop time" with a prefix.
  return refuse(fmt::format("{}{}inimum stop time must be more than 0 min. It is {}. Set it and plan again.",
                            dive_prefix(dive_number), dive_number ? "m" : "M", exact_value_text(min_stop, " min")));
}

// The descent is written a step of at most one minute at a time: its time must stay bounded.
std::optional<UnresolvableReason> check_descent(const PlanConfig& config, const std::vector<DiveLevel>& levels,
                                                std::optional<std::size_t> dive_number) {
  // Measured from the surface to the deepest level, whatever the order of the levels. For example,
  // 100 m at 0.1 m/min takes 1000 min, however short the time at the bottom is.
  const double deepest = deepest_level_m(levels);
  const double time = descent_time_min(config, deepest);
  if (time <= kMaxSegmentTimeMin) return std::nullopt;
  return refuse(fmt::format(
      "{}{}he descent to {} takes {}, more than {:.0f} min. Raise the descent rate and plan again.",
      dive_prefix(dive_number), dive_number ? "t" : "T", exact_value_text(deepest, " m"),
      exact_value_text(time, " min"), kMaxSegmentTimeMin));
}

// Only these two algorithms have their frontier settings checked.
bool is_hybrid(DecoAlgorithm algorithm) {
  return algorithm == DecoAlgorithm::HybridFrontier || algorithm == DecoAlgorithm::HybridMaxCeiling;
}

// The frontier search runs once per lambda value and tries every dwell and label its settings
// allow within its time budget: each must stay bounded.
std::optional<UnresolvableReason> check_frontier_limits(const PlanConfig& config,
                                                        std::optional<std::size_t> dive_number) {
  // Without frontier settings in the configuration there is nothing to bound, and the plan passes.
  if (!config.hybrid_config || !config.hybrid_config->frontier_config) return std::nullopt;
  const input::FrontierConfig& frontier = *config.hybrid_config->frontier_config;
  const std::string prefix = dive_prefix(dive_number);
  const char* the = dive_number ? "the" : "The";
  // Compared with "greater than", so 16 values pass and 17 are refused. The message shows both the
  // limit and the number found.
  if (frontier.lambda_values.size() > kMaxFrontierLambdaValues)
    return refuse(fmt::format("{}{} frontier search takes at most {} lambda values. It has {}. Remove some and plan "
                              "again.",
                              prefix, the, kMaxFrontierLambdaValues, frontier.lambda_values.size()));
  if (frontier.max_labels_per_depth > kMaxFrontierLabelsPerDepth)
    return refuse(fmt::format("{}{} frontier search keeps at most {} labels per depth. It is set to {}. Lower it and "
                              "plan again.",
                              prefix, the, kMaxFrontierLabelsPerDepth, frontier.max_labels_per_depth));
  if (frontier.max_runtime_ms > kMaxFrontierRuntimeMs)
    return refuse(fmt::format("{}{} frontier search time budget must be at most {} ms. It is {} ms. Lower it and "
                              "plan again.",
                              prefix, the, kMaxFrontierRuntimeMs, frontier.max_runtime_ms));
  if (frontier.max_dwell_per_stop_s > kMaxFrontierDwellPerStopS)
    return refuse(fmt::format("{}{} frontier search dwell per stop must be at most {} s. It is {} s. Lower it and "
                              "plan again.",
                              prefix, the, kMaxFrontierDwellPerStopS, frontier.max_dwell_per_stop_s));
  // Reached only when the number of lambda values, the labels, the runtime and the dwell are all
  // within their limits.
  return std::nullopt;
}

// The sentence as it stands for the planned dive, or after "Dive 2: " with its first letter lowered.
std::string in_dive(std::optional<std::size_t> dive_number, std::string sentence) {
  // For dive 2, "Ascent rate between stops ..." becomes "Dive 2: ascent rate between stops ...".
  // Without a dive number the sentence comes back unchanged, so callers write it once with its
  // capital letter.
  if (!dive_number || sentence.empty()) return sentence;
  // Only the letters A to Z are lowered; a sentence that starts with a digit or any other byte is
  // left as it is.
  if (sentence[0] >= 'A' && sentence[0] <= 'Z') sentence[0] = static_cast<char>(sentence[0] - 'A' + 'a');
  return dive_prefix(dive_number) + sentence;
}

// "Gas 2" for the planned dive, "Dive 1, gas 2" for a preceding dive.
std::string gas_subject(std::optional<std::size_t> dive_number, std::size_t gas_number) {
  // The number is the one the user sees and counts from 1, so callers pass the list index plus
  // one.
  return dive_number ? fmt::format("Dive {}, gas {}", *dive_number, gas_number) : fmt::format("Gas {}", gas_number);
}

// "Level 2" for the planned dive, "Dive 1, level 2" for a preceding dive.
std::string level_subject(std::optional<std::size_t> dive_number, std::size_t level_number) {
  return dive_number ? fmt::format("Dive {}, level {}", *dive_number, level_number)
                     : fmt::format("Level {}", level_number);
}

// The grammatical subject for messages about a dive as a whole, such as "Dive 2 has 40 levels" or
// "The dive has 40 levels".
std::string dive_subject(std::optional<std::size_t> dive_number) {
  return dive_number ? fmt::format("Dive {}", *dive_number) : std::string("The dive");
}

// Looks only at the list lengths. check_bounds calls it ahead of the checks that walk the gases,
// so an overlong list is answered with its count and not with a fault of one entry.
std::optional<UnresolvableReason> check_counts(const std::vector<DiveLevel>& levels,
                                               const std::vector<input::PlannedGas>& gases,
                                               std::optional<std::size_t> dive_number) {
  if (levels.size() > kMaxLevels)
    return refuse(fmt::format("{} has {} levels; a dive takes at most {}. Remove some and plan again.",
                              dive_subject(dive_number), levels.size(), kMaxLevels));
  if (gases.size() > kMaxGases)
    return refuse(fmt::format("{} has {} gases; a dive takes at most {}. Remove some and plan again.",
                              dive_subject(dive_number), gases.size(), kMaxGases));
  return std::nullopt;
}

// A size, pressure or count that must be above 0 where it is given.
std::optional<UnresolvableReason> check_positive(std::string_view subject, std::string_view field,
                                                 std::optional<double> value, std::string_view unit) {
  // A value that is not given passes: absence is allowed, and only a given zero, negative or
  // non-finite number is refused.
  if (!value || (std::isfinite(*value) && *value > 0.0)) return std::nullopt;
  // The unit brings its own leading space, so " L" reads "more than 0 L" and an empty unit, used
  // for counts, reads "more than 0".
  return refuse(fmt::format("{} {} must be more than 0{}. It is {}. Set it and plan again.", subject, field, unit,
                            exact_value_text(*value, unit)));
}

// A size, pressure or count beyond what a diving cylinder can be: `why` says which physical limit
// it passes.
std::optional<UnresolvableReason> check_at_most(std::string_view subject, std::string_view field,
                                                std::optional<double> value, double limit, std::string_view unit,
                                                std::string_view why) {
  // The comparison is false for NaN, which is therefore refused as well. Callers run
  // check_positive first, so NaN and negative values are answered there.
  if (!value || *value <= limit) return std::nullopt;
  return refuse(fmt::format("{} {} must be at most {:.0f}{}: {}. It is {}. Set it and plan again.", subject, field,
                            limit, unit, why, exact_value_text(*value, unit)));
}

std::optional<UnresolvableReason> check_cylinder(std::string_view subject, std::string_view size_field,
                                                 std::string_view pressure_field, std::optional<double> size_l,
                                                 std::optional<double> pressure_bar) {
  // The size is tested before the pressure, so a cylinder wrong in both is reported for its size.
  if (auto p = check_at_most(subject, size_field, size_l, kMaxCylinderSizeL, " L",
                             "no diving cylinder holds more water"))
    return p;
  return check_at_most(subject, pressure_field, pressure_bar, kMaxCylinderPressureBar, " bar",
                       "no diving cylinder is rated for a higher fill");
}

std::optional<UnresolvableReason> check_gases(const std::vector<input::PlannedGas>& gases,
                                              std::optional<std::size_t> dive_number) {
  // Each gas goes through all its checks before the next one, so the message names the
  // lowest-numbered gas with a problem.
  for (std::size_t i = 0; i < gases.size(); ++i) {
    const input::PlannedGas& gas = gases[i];
    const std::string subject = gas_subject(dive_number, i + 1);
    // gas_mix_problem returns only the sentence, because it also serves requests that are not
    // plans; here it is wrapped as a refusal.
    if (auto problem = gas_mix_problem(subject, gas.o2_percent, gas.he_percent)) return refuse(std::move(*problem));
    // The three tests for more than 0 come before the upper limits. Below this point the given
    // values are finite and positive, and only their size is still open.
    if (auto problem = check_positive(subject, "cylinder size", gas.tank_size_l, " L")) return problem;
    if (auto problem = check_positive(subject, "start pressure", gas.working_pressure_bar, " bar")) return problem;
    if (auto problem = check_positive(subject, "cylinder count", gas.volume_multiplier, "")) return problem;
    if (auto problem = check_cylinder(subject, "cylinder size", "start pressure", gas.tank_size_l,
                                      gas.working_pressure_bar))
      return problem;
    // The count is a floating-point number and need not be whole, so 1.5 passes.
    if (auto problem = check_at_most(subject, "cylinder count", gas.volume_multiplier, kMaxCylinderCount, "",
                                     "more cylinders of one gas than a dive team carries"))
      return problem;
  }
  return std::nullopt;
}

// A consumption rate: finite and not negative where it is given.
std::optional<UnresolvableReason> check_rate(std::string_view name, std::optional<double> rate,
                                             std::optional<std::size_t> dive_number) {
  // Zero is a valid rate, unlike the sizes and pressures in check_positive. A rate that is not
  // given passes, and NaN or infinity is refused.
  if (!rate || (std::isfinite(*rate) && *rate >= 0.0)) return std::nullopt;
  return refuse(in_dive(dive_number, fmt::format("{} must be 0 L/min or more. It is {}. Set it and plan again.", name,
                                                 exact_value_text(*rate, " L/min"))));
}

// Ascent rates of 0 or below, or not a number, are replaced by the planner; a positive one is used.
std::optional<UnresolvableReason> check_ascent_rate(std::string_view leg, double rate,
                                                    std::optional<std::size_t> dive_number) {
  // The negated comparison is also true for NaN, so zero, negative and NaN rates all pass here.
  // What remains is a positive rate below the minimum, which would make the ascent extremely long.
  if (!(rate > 0.0) || rate >= kMinAscentRateMPerMin) return std::nullopt;
  return refuse(in_dive(dive_number, fmt::format("Ascent rate {} must be at least {} m/min. It is {}. Raise it and "
                                                 "plan again.",
                                                 leg, core::format_number(kMinAscentRateMPerMin),
                                                 exact_value_text(rate, " m/min"))));
}

// The settings that make the ascent's loops and times bounded or the gas figures meaningful.
std::optional<UnresolvableReason> check_config_bounds(const PlanConfig& config,
                                                      std::optional<std::size_t> dive_number) {
  // The rates come first, then the loop's oxygen cylinder, stop time, air breaks, ascent rates and
  // safety stop; the first problem ends the check.
  if (auto p = check_rate("Working SAC rate", config.working_sac_l_per_min, dive_number)) return p;
  if (auto p = check_rate("Decompression SAC rate", config.deco_sac_l_per_min, dive_number)) return p;
  if (auto p = check_rate("Bailout working SAC rate", config.ccr_bailout_working_sac_l_per_min, dive_number)) return p;
  if (auto p = check_rate("Bailout decompression SAC rate", config.ccr_bailout_deco_sac_l_per_min, dive_number))
    return p;
  if (auto p = check_rate("Metabolic oxygen rate", config.ccr_metabolic_o2_l_per_min, dive_number)) return p;
  if (auto p = check_rate("Diluent SAC rate", config.ccr_diluent_sac_l_per_min, dive_number)) return p;
  // Worded to run into the field names below: "The oxygen" with "cylinder size" gives "The oxygen
  // cylinder size must be ...", and a preceding dive gives "Dive 1: the oxygen cylinder size ...".
  const std::string o2_cylinder = dive_number ? fmt::format("Dive {}: the oxygen", *dive_number) : "The oxygen";
  if (auto p = check_positive(o2_cylinder, "cylinder size", config.ccr_o2_cylinder_l, " L")) return p;
  if (auto p = check_positive(o2_cylinder, "cylinder start pressure", config.ccr_o2_start_pressure_bar, " bar"))
    return p;
  // Upper limits after the tests for more than 0, in the same order as for the gases.
  if (auto p = check_cylinder(o2_cylinder, "cylinder size", "cylinder start pressure", config.ccr_o2_cylinder_l,
                              config.ccr_o2_start_pressure_bar))
    return p;

  // Only the upper end is needed, because check_stop_time has already refused zero, negative and
  // non-finite stop times of this configuration.
  if (config.min_stop_time_min > kMaxSegmentTimeMin)
    return refuse(in_dive(dive_number, fmt::format("Minimum stop time must be at most {:.0f} min. It is {}. Lower it "
                                                   "and plan again.",
                                                   kMaxSegmentTimeMin,
                                                   exact_value_text(config.min_stop_time_min, " min"))));

  // Values of switched-off air breaks are not looked at, so leftovers in an inactive setting
  // cannot block a plan.
  if (config.air_breaks && config.air_breaks->enabled) {
    // Values of 0 or below, or not a number, turn the breaks off with a warning when planned.
    const double interval = config.air_breaks->deco_interval_min;
    // The interval has a lower limit only, because a longer one means fewer breaks; the duration
    // is limited at both ends.
    const double duration = config.air_breaks->break_duration_min;
    // A tiny positive interval would split the stops into a huge number of pieces. NaN fails the
    // first comparison and passes.
    if (interval > 0.0 && interval < kMinAirBreakMin)
      return refuse(in_dive(dive_number, fmt::format("Air break interval must be at least {:.0f} min. It is {}. Set "
                                                     "it and plan again.",
                                                     kMinAirBreakMin, exact_value_text(interval, " min"))));
    // For a positive duration the inner range must hold, so an infinite one is refused by its
    // upper end.
    if (duration > 0.0 && !(duration >= kMinAirBreakMin && duration <= kMaxSegmentTimeMin))
      return refuse(in_dive(dive_number, fmt::format("Air break duration must be between {:.0f} and {:.0f} min. It is "
                                                     "{}. Set it and plan again.",
                                                     kMinAirBreakMin, kMaxSegmentTimeMin,
                                                     exact_value_text(duration, " min"))));
  }

  // The three legs are checked in the order the diver swims them, and each message names its leg.
  if (auto p = check_ascent_rate("to the first stop", config.ascent_rates.max_depth_to_first_stop, dive_number))
    return p;
  if (auto p = check_ascent_rate("between stops", config.ascent_rates.between_stops, dive_number)) return p;
  if (auto p = check_ascent_rate("to the surface", config.ascent_rates.last_stop_to_surface, dive_number)) return p;

  // Only too long a stop is refused. A zero, negative or NaN duration fails the comparison,
  // passes, and counts as 0 minutes in check_total_time.
  if (config.safety_stop && config.safety_stop->duration_min > kMaxSegmentTimeMin)
    return refuse(in_dive(dive_number, fmt::format("Safety stop duration must be at most {:.0f} min. It is {}. "
                                                   "Shorten it and plan again.",
                                                   kMaxSegmentTimeMin,
                                                   exact_value_text(config.safety_stop->duration_min, " min"))));
  return std::nullopt;
}

// Keeps unusable times out of the sums: one NaN would make a whole total NaN, and a negative time
// would hide part of the others.
double positive_minutes(double value) { return std::isfinite(value) && value > 0.0 ? value : 0.0; }

// Levels in minutes, the descent, one air break and the safety stop together within the level-time cap.
std::optional<UnresolvableReason> check_total_time(const PlanConfig& config, const std::vector<DiveLevel>& levels,
                                                   std::optional<std::size_t> dive_number) {
  // Catches dives whose parts are each within the cap but not their sum. With a cap of 1000 min,
  // two levels of 600 min would both pass the level check and fail here at 1200 min plus the
  // descent.
  double total = descent_time_min(config, deepest_level_m(levels));
  for (const DiveLevel& level : levels)
    if (level.time_mode == LevelTimeMode::Minutes) total += positive_minutes(level.bottom_time_min);
  if (config.air_breaks && config.air_breaks->enabled) total += positive_minutes(config.air_breaks->break_duration_min);
  if (config.safety_stop) total += positive_minutes(config.safety_stop->duration_min);
  // The parts are never NaN or negative, so the comparison is reliable; a total that overflows to
  // infinity is refused.
  if (total <= kMaxSegmentTimeMin) return std::nullopt;
  return refuse(in_dive(dive_number,
                        fmt::format("The planned time of the dive (levels, descent, air break and safety stop) must "
                                    "be at most {:.0f} min. It is {}. Shorten the levels and plan again.",
                                    kMaxSegmentTimeMin, exact_value_text(total, " min"))));
}

// The sum that check_series_time needs for each dive: the descent and the levels in minutes,
// without air break or safety stop. Levels that run to the no-decompression limit add nothing, as
// their time is not known yet.
double level_minutes(const PlanConfig& config, const std::vector<DiveLevel>& levels) {
  double total = descent_time_min(config, deepest_level_m(levels));
  for (const DiveLevel& level : levels)
    if (level.time_mode == LevelTimeMode::Minutes) total += positive_minutes(level.bottom_time_min);
  return total;
}

// Every dive of a series is planned in turn: their levels and descents together within the cap.
std::optional<UnresolvableReason> check_series_time(const PlanInput& plan) {
  // A single dive has already met the same cap in check_total_time.
  if (plan.preceding_dives.empty()) return std::nullopt;
  // The planned dive counts too, followed by each preceding dive with its own configuration, or
  // the planned dive's where it has none. The configuration matters because its descent rates
  // decide the descent time.
  double total = level_minutes(plan.config, plan.levels);
  for (const auto& dive : plan.preceding_dives)
    total += level_minutes(dive.config ? *dive.config : plan.config, dive.levels);
  // Dives that each stay within the cap can still exceed it together, which is what this refuses.
  if (total <= kMaxSegmentTimeMin) return std::nullopt;
  return refuse(fmt::format("The planned time of the series (the levels and descents of every dive) must be at most "
                            "{:.0f} min. It is {}. Shorten the levels or plan fewer dives, and plan again.",
                            kMaxSegmentTimeMin, exact_value_text(total, " min")));
}

// The preceding dive's levels in the planned dive's ranges.
std::optional<UnresolvableReason> check_dive_levels(const std::vector<DiveLevel>& levels, std::size_t dive_number) {
  // Level numbers in the messages count from 1 within their own dive, as in "Dive 1, level 2".
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const DiveLevel& level = levels[i];
    const std::string subject = level_subject(dive_number, i + 1);
    // Written as a negated range, so NaN fails it along with zero, negative and too great depths.
    if (!(std::isfinite(level.depth_m) && level.depth_m > 0.0 && level.depth_m <= kMaxDepthM))
      return refuse(fmt::format("{} depth must be more than 0 m and at most {:.0f} m. It is {}.", subject, kMaxDepthM,
                                exact_value_text(level.depth_m, " m")));
    // Testing for negative times is enough, because validate_plan_input has already refused
    // non-finite times and those above the cap for preceding dives.
    if (level.time_mode == LevelTimeMode::Minutes && level.bottom_time_min < 0.0)
      return refuse(fmt::format("{} time must be zero or more minutes. Set a time and plan again.", subject));
  }
  return std::nullopt;
}

// Runs last in validate_plan_input and relies on what was refused before it. The planned dive is
// checked first, then the preceding dives in list order, and then the series as a whole.
std::optional<UnresolvableReason> check_bounds(const PlanInput& plan) {
  const PlanConfig& config = plan.config;
  // That the altitude is finite has been checked before; this adds the range. The upper end is
  // computed from the planner's lowest surface pressure, not fixed by hand.
  if (!(config.altitude_m >= kMinAltitudeM && config.altitude_m <= max_altitude_m()))
    return refuse(fmt::format("Site altitude must be between {:.0f} m and {:.0f} m. It is {}. Set it in range and plan "
                              "again.",
                              kMinAltitudeM, max_altitude_m(), exact_value_text(config.altitude_m, " m")));
  if (auto problem = check_counts(plan.levels, plan.gases, std::nullopt)) return problem;
  // Ahead of the loop over the preceding dives, so its length is bounded before any of them is
  // examined.
  if (plan.preceding_dives.size() > kMaxPrecedingDives)
    return refuse(fmt::format("The plan has {} earlier dives; a plan takes at most {}. Remove the oldest and plan "
                              "again.",
                              plan.preceding_dives.size(), kMaxPrecedingDives));
  if (auto problem = check_gases(plan.gases, std::nullopt)) return problem;
  if (auto problem = check_config_bounds(config, std::nullopt)) return problem;
  // After the configuration's own limits, so a single overlong setting is reported by name and not
  // as part of a total.
  if (auto problem = check_total_time(config, plan.levels, std::nullopt)) return problem;

  for (std::size_t d = 0; d < plan.preceding_dives.size(); ++d) {
    const auto& dive = plan.preceding_dives[d];
    // Dives are numbered from 1 in the order of the list.
    const std::size_t number = d + 1;
    // A preceding dive without its own configuration uses the planned dive's.
    const PlanConfig& dive_config = dive.config ? *dive.config : config;
    if (auto problem = check_counts(dive.levels, dive.gases, number)) return problem;
    if (auto problem = check_dive_levels(dive.levels, number)) return problem;
    if (auto problem = check_gases(dive.gases, number)) return problem;
    // An inherited configuration has already passed as the planned dive's; checking it again would
    // only repeat work.
    if (dive.config) {
      if (auto problem = check_config_bounds(dive_config, number)) return problem;
    }
    // Needed even with an inherited configuration, because the levels, and so the descent, are the
    // dive's own.
    if (auto problem = check_total_time(dive_config, dive.levels, number)) return problem;
  }
  // Comes after the per-dive totals, so a single overlong dive is reported under its own number.
  return check_series_time(plan);
}

// The loop's setpoints, and its oxygen: a closed-circuit dive must be given its setpoints, each a
// pressure the loop can be held at, and an oxygen cylinder that can give the highest of them where
// the schedule starts.
std::optional<UnresolvableReason> check_loop(const PlanConfig& config, const std::vector<input::PlannedGas>& gases,
                                             std::optional<std::size_t> dive_number) {
  // A manual or semi-closed loop does not follow the schedule.
  if (!config.ccr_mode || !std::holds_alternative<input::LoopMode::Setpoint>(config.loop_mode.value))
    return std::nullopt;
  // The list must not be empty for what follows: the highest setpoint and the shallowest start are
  // both taken from it.
  if (config.ccr_setpoints.empty())
    return refuse(in_dive(dive_number, "A closed-circuit plan needs its setpoints. Add at least one and plan again."));
  double highest_bar = 0.0;
  // Starts at infinity so the first entry replaces it. As the list is not empty, the depth is
  // finite after the loop.
  double shallowest_m = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < config.ccr_setpoints.size(); ++i) {
    const input::CcrSetpoint& entry = config.ccr_setpoints[i];
    // The negated range also refuses NaN, so only finite setpoints reach the maximum below.
    if (!(std::isfinite(entry.ppo2_bar) && entry.ppo2_bar > 0.0 && entry.ppo2_bar <= kMaxSetpointBar))
      return refuse(in_dive(dive_number, fmt::format("Setpoint {} must be more than 0 bar and at most {} bar. It is "
                                                     "{}. Set it and plan again.",
                                                     i + 1, core::format_number(kMaxSetpointBar),
                                                     exact_value_text(entry.ppo2_bar, " bar"))));
    // The oxygen is judged against the highest setpoint of the list, even if that one applies only
    // deeper than the shallowest start.
    highest_bar = std::fmax(highest_bar, entry.ppo2_bar);
    // A runtime switch may fall due at the surface.
    const bool at_depth = entry.switch_at.kind == input::SetpointSwitch::Kind::AtDepth;
    // Keeps the least depth at which any setpoint starts. With entries at 6 m and 20 m it is 6 m;
    // one entry switched by runtime makes it 0 m.
    shallowest_m = std::fmin(shallowest_m, at_depth ? depth_or_zero(entry.switch_at.value) : 0.0);
  }
  // Shares the range and wording for the two optional setpoints outside the list. A setpoint that
  // is not given passes. The first branch spells out the optional type because both returns of the
  // lambda must have the same type.
  const auto check_other = [&](std::string_view name, const std::optional<double>& setpoint_bar) {
    if (!setpoint_bar || (std::isfinite(*setpoint_bar) && *setpoint_bar > 0.0 && *setpoint_bar <= kMaxSetpointBar))
      return std::optional<UnresolvableReason>();
    return refuse(in_dive(dive_number, fmt::format("The {} setpoint must be more than 0 bar and at most {} bar. It is "
                                                   "{}. Set it and plan again.",
                                                   name, core::format_number(kMaxSetpointBar),
                                                   exact_value_text(*setpoint_bar, " bar"))));
  };
  if (auto p = check_other("decompression", config.ccr_deco_setpoint_bar)) return p;
  // The break's setpoint matters only when breaks are on, so a leftover value does not refuse the
  // plan.
  if (config.air_breaks && config.air_breaks->enabled) {
    if (auto p = check_other("air break", config.air_breaks->break_setpoint_bar)) return p;
  }
  const double surface_bar = core::surface_pressure_at_altitude(config.altitude_m);
  // The lowest ambient pressure at which a setpoint may have to be held. At sea level with a start
  // at 6 m it is about 1.6 bar, and with a runtime switch it is the surface pressure alone.
  const double ambient_bar = surface_bar + shallowest_m * core::bar_per_metre(config.water_type);
  // The loop cannot be held above the ambient pressure, whatever the oxygen; one point of the
  // fraction is left to the analyser.
  const double needed_bar = std::fmin(highest_bar, ambient_bar);
  // Gases of other uses are skipped, so a plan that lists no loop oxygen passes. Where several are
  // listed, each of them has to be rich enough.
  for (std::size_t i = 0; i < gases.size(); ++i) {
    const input::PlannedGas& gas = gases[i];
    if (gas.use_type != input::GasUseType::CcrOxygen) continue;
    // One percentage point is added to the stated content. With a start at the surface and a
    // setpoint of 1.3 bar, the need is capped at the ambient pressure: 99 % counts as 100 % and
    // passes, while 98 % counts as 99 % and is refused.
    const double given_bar = (gas.o2_percent + 1.0) / 100.0 * ambient_bar;
    if (given_bar >= needed_bar) continue;
    // The message shows the stated content and the pressure it gives without the added point, so
    // its figures match what the user entered.
    return refuse(fmt::format("{} is the loop's oxygen but holds {} oxygen: at {} it gives {} bar, less than the "
                              "highest setpoint of {} bar. Fill it with oxygen and plan again.",
                              gas_subject(dive_number, i + 1), exact_value_text(gas.o2_percent, " %"),
                              exact_value_text(shallowest_m, " m"),
                              fixed_number(gas.o2_percent / 100.0 * ambient_bar, 2), core::format_number(highest_bar)));
  }
  return std::nullopt;
}

}  // namespace

// The height at which pressure, falling exponentially from its sea-level value, reaches the lowest
// surface pressure the model takes: scale height times the logarithm of the pressure ratio. It is
// rounded down, so the whole number of metres shown in the message is itself accepted and lies on
// the permitted side. It is computed once, on the first call.
double max_altitude_m() {
  static const double altitude =
      std::floor(core::kPressureScaleHeightM * std::log(core::kSeaLevelPressureBar / planner::kModelSurfaceMinBar));
  return altitude;
}

// Returns a sentence and not a reason, so both a plan's gases and a single switch request can use
// it. The caller supplies the subject, such as "Gas 2".
std::optional<std::string> gas_mix_problem(std::string_view subject, double o2_percent, double he_percent) {
  // Both ends are allowed, so pure oxygen and a mix without helium pass. NaN fails.
  const auto in_range = [](double percent) { return std::isfinite(percent) && percent >= 0.0 && percent <= 100.0; };
  if (!in_range(o2_percent))
    return fmt::format("{} oxygen must be between 0 and 100 %. It is {}. Set it and plan again.", subject,
                       exact_value_text(o2_percent, " %"));
  if (!in_range(he_percent))
    return fmt::format("{} helium must be between 0 and 100 %. It is {}. Set it and plan again.", subject,
                       exact_value_text(he_percent, " %"));
  // Each share is in range by now, so the sum is finite. For example, 21 and 35 make 56 and pass,
  // while 60 and 50 make 110 and are refused although each is valid alone.
  if (o2_percent + he_percent > 100.0)
    return fmt::format("{} oxygen and helium must add up to at most 100 %. They add up to {}. Lower one and plan "
                       "again.",
                       subject, exact_value_text(o2_percent + he_percent, " %"));
  return std::nullopt;
}

// The gas is judged before the depth, and the result is nullopt when both are usable. The depth
// range is the one that plan levels have.
std::optional<std::string> switch_gas_request_problem(double o2_percent, double he_percent, double depth_m) {
  if (auto problem = gas_mix_problem("Switch-from gas", o2_percent, he_percent)) return problem;
  if (!(std::isfinite(depth_m) && depth_m > 0.0 && depth_m <= kMaxDepthM))
    return fmt::format("The switch depth must be more than 0 m and at most {:.0f} m. It is {}. Set it and try again.",
                       kMaxDepthM, exact_value_text(depth_m, " m"));
  return std::nullopt;
}

// Adds up the time of each descent segment down to the depth. With 30 m/min to 20 m and then an
// open-ended segment at 10 m/min, 50 m takes 20/30 + 30/10, about 3.67 min. An unusable depth
// counts as 0 m and takes no time.
double descent_time_min(const PlanConfig& config, double depth_m) {
  const double target = depth_or_zero(depth_m);
  const auto& segments = config.descent_segments;
  double reached = 0.0;
  double time = 0.0;
  for (const auto& segment : segments) {
    // A segment ends at its own depth or at the target, whichever is shallower; one without a
    // depth runs all the way to the target.
    const double end = segment.to_depth_m ? std::fmin(depth_or_zero(*segment.to_depth_m), target) : target;
    // A segment that ends no deeper than the depth already reached is skipped. Without this,
    // segments out of order would add negative time.
    if (end - reached > kLegTolerance) {
      time += (end - reached) / usable_rate(segment.rate_m_per_min);
      reached = end;
    }
    // Segments below the target are never swum, so they must not add time.
    if (end >= target) break;
  }
  // Runs when the segments end above the target or there are none. The rest is covered at the last
  // segment's rate: if that was 15 m/min down to 30 m, a target of 60 m adds 30/15 = 2 min.
  if (reached < target - kLegTolerance) {
    const double last_rate = segments.empty() ? kDefaultDescentRateMPerMin : usable_rate(segments.back().rate_m_per_min);
    time += (target - reached) / last_rate;
  }
  return time;
}

// Returns nullopt when the plan may be planned. New checks belong after the ones whose results
// they depend on, and ahead of those whose message would be less exact for the same fault.
std::optional<UnresolvableReason> validate_plan_input(const PlanInput& plan) {
  const PlanConfig& config = plan.config;

  // First, because check_loop turns the altitude into a pressure; the permitted range is tested
  // later, in check_bounds.
  if (!std::isfinite(config.altitude_m))
    return refuse("Site altitude is not a number. Enter the altitude (0 m at sea level) and plan again.");

  // The gradient factors are not tested for this algorithm, so odd values in them do not block it.
  if (config.algorithm != DecoAlgorithm::Thalmann) {
    // Each factor must be in range before the two are compared, which also keeps NaN out of the
    // comparison.
    if (auto problem = check_gradient_factor("GF low", config.gf_low)) return problem;
    if (auto problem = check_gradient_factor("GF high", config.gf_high)) return problem;
    // Only the solver with manual factors may have GF low above GF high; each factor must still be
    // in its own range.
    const bool order_lifted = config.algorithm == DecoAlgorithm::ThalmannGfSolver && config.gf_solver_manual;
    // Equal factors pass. In any other mode, 0.85 low with 0.30 high is refused.
    if (!order_lifted && config.gf_low > config.gf_high)
      return refuse(fmt::format("GF high ({:.0f} %) must be at least GF low ({:.0f} %). Raise GF high or lower GF low.",
                                config.gf_high * 100.0, config.gf_low * 100.0));
  }

  // The checks below take at least one level of the planned dive for granted.
  if (plan.levels.empty()) return refuse("The dive has no levels. Add a level and plan again.");
  for (std::size_t i = 0; i < plan.levels.size(); ++i) {
    const DiveLevel& level = plan.levels[i];
    const std::size_t n = i + 1;
    // The negated range refuses NaN together with zero, negative and too great depths.
    if (!(std::isfinite(level.depth_m) && level.depth_m > 0.0 && level.depth_m <= kMaxDepthM))
      return refuse(fmt::format("Level {} depth must be more than 0 m and at most {:.0f} m. It is {}.", n, kMaxDepthM,
                                exact_value_text(level.depth_m, " m")));
    // The time is read only for levels given in minutes, and zero is accepted. The cap on it
    // follows further down, after the loop and stop-time checks.
    if (level.time_mode == LevelTimeMode::Minutes &&
        !(std::isfinite(level.bottom_time_min) && level.bottom_time_min >= 0.0))
      return refuse(fmt::format("Level {} time must be zero or more minutes. Set a time and plan again.", n));
  }

  // Open-circuit plans need no diluent. One gas of diluent use is enough, wherever it stands in
  // the list.
  if (config.ccr_mode) {
    bool has_diluent = false;
    for (const auto& gas : plan.gases) has_diluent = has_diluent || input::is_diluent(gas.use_type);
    if (!has_diluent) return refuse("A closed-circuit plan needs a diluent. Add one before planning.");
  }
  // Checks the planned dive's loop; it passes at once unless the closed-circuit mode follows
  // setpoints.
  if (auto problem = check_loop(config, plan.gases, std::nullopt)) return problem;

  // What follows refuses only what would keep the planner from finishing.
  if (auto problem = check_stop_time(config, std::nullopt)) return problem;

  // A second pass over the levels, whose times are by now known to be finite and not negative, so
  // only the cap is left to test.
  for (std::size_t i = 0; i < plan.levels.size(); ++i) {
    const DiveLevel& level = plan.levels[i];
    if (level.time_mode == LevelTimeMode::Minutes && level.bottom_time_min > kMaxSegmentTimeMin)
      return refuse(fmt::format("Level {} time must be at most {:.0f} minutes. It is {}. Shorten it and plan again.",
                                i + 1, kMaxSegmentTimeMin, exact_value_text(level.bottom_time_min, " min")));
  }
  // The level times alone do not bound the dive: a very slow descent rate can take longer than all
  // of them.
  if (auto problem = check_descent(config, plan.levels, std::nullopt)) return problem;

  // The start time is optional, and a given one only has to be finite; negative offsets are
  // accepted here.
  if (plan.start_offset_min && !std::isfinite(*plan.start_offset_min))
    return refuse("The dive's start time is not a number. Enter the start time in minutes and plan again.");

  const std::size_t dive_count = plan.preceding_dives.size();
  // A lower limit than the general one on preceding dives, applied only when one of them has a
  // level that runs to the no-decompression limit. The planned dive's own levels do not count
  // towards it.
  if (dive_count > kMaxPrecedingDivesWithNoDeco) {
    for (const auto& dive : plan.preceding_dives) {
      if (has_no_deco_level(dive.levels))
        return refuse(fmt::format(
            "A level set to \"until the no-decompression limit\" in an earlier dive can be planned with at most {} "
            "earlier dives; this plan has {}. Remove the oldest dives, or give their levels a time in minutes, and "
            "plan again.",
            kMaxPrecedingDivesWithNoDeco, dive_count));
    }
  }

  // Only what the planner's loops and clock depend on is checked here; depths, gases and totals of
  // these dives follow in check_bounds.
  for (std::size_t d = 0; d < dive_count; ++d) {
    const auto& dive = plan.preceding_dives[d];
    const std::size_t number = d + 1;
    const PlanConfig& dive_config = dive.config ? *dive.config : config;
    if (!std::isfinite(dive.start_offset_min))
      return refuse(fmt::format("Dive {} start time is not a number. Enter its start time in minutes and plan again.",
                                number));
    // The stop time of an inherited configuration has already been checked for the planned dive,
    // so it is tested only where the dive brings its own.
    if (dive.config) {
      if (auto problem = check_stop_time(dive_config, number)) return problem;
      if (auto problem = check_loop(dive_config, dive.gases, number)) return problem;
    }
    for (std::size_t i = 0; i < dive.levels.size(); ++i) {
      const DiveLevel& level = dive.levels[i];
      // Refuses non-finite and overlong times. A negative one passes here and is refused later by
      // check_dive_levels with a sentence of its own.
      if (level.time_mode == LevelTimeMode::Minutes &&
          !(std::isfinite(level.bottom_time_min) && level.bottom_time_min <= kMaxSegmentTimeMin))
        return refuse(fmt::format(
            "Dive {}, level {} time must be a number of minutes up to {:.0f}. It is {}. Set a time and plan again.",
            number, i + 1, kMaxSegmentTimeMin, exact_value_text(dive.levels[i].bottom_time_min, " min")));
    }
    // Runs for every preceding dive, because its depths are its own even when the descent rates
    // are inherited.
    if (auto problem = check_descent(dive_config, dive.levels, number)) return problem;
  }

  // The planned dive's algorithm decides whether frontier settings are checked at all, for the
  // preceding dives as well.
  if (is_hybrid(config.algorithm)) {
    if (auto problem = check_frontier_limits(config, std::nullopt)) return problem;
    // A preceding dive is planned with its own configuration, frontier settings included.
    for (std::size_t d = 0; d < dive_count; ++d) {
      const auto& dive_config = plan.preceding_dives[d].config;
      // A dive without its own configuration has no frontier settings beyond those just checked.
      if (!dive_config) continue;
      if (auto problem = check_frontier_limits(*dive_config, d + 1)) return problem;
    }
  }
  // Bounds that keep the figures physical and the work finite.
  return check_bounds(plan);
}

}  // namespace benthorix::engine::plan
