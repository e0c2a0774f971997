#include "engine/plan/plan_validation.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/number_format.hpp"
#include "engine/input/level_time_mode.hpp"

namespace benthorix::engine::plan {
namespace {

using input::DecoAlgorithm;
using input::DiveLevel;
using input::LevelTimeMode;
using input::PlanConfig;
using input::PlanInput;

constexpr double kDefaultDescentRateMPerMin = 20.0;

// Bounds of a hybrid plan's frontier search settings.
constexpr std::size_t kMaxFrontierLambdaValues = 16;
constexpr std::uint64_t kMaxFrontierLabelsPerDepth = 1000;
constexpr std::uint64_t kMaxFrontierRuntimeMs = 10000;
constexpr std::uint32_t kMaxFrontierDwellPerStopS = 86400;
constexpr double kLegTolerance = 1e-9;

std::optional<UnresolvableReason> refuse(std::string message) {
  return UnresolvableReason{.reason = UnresolvableKind::InvalidRequest, .detail = std::move(message)};
}

// "not a number" for NaN and infinities, else the number with no decimals and its unit.
std::string value_text(double value, std::string_view unit) {
  if (!std::isfinite(value)) return "not a number";
  return fmt::format("{:.0f}{}", value, unit);
}

// Like value_text, but exact: the shortest form that reads back, so that "0.0" or "-0.4" shows
// why the value fails where a rounded one could not.
std::string exact_value_text(double value, std::string_view unit) {
  if (!std::isfinite(value)) return "not a number";
  return core::format_number(value) + std::string(unit);
}

double usable_rate(double rate_m_per_min) {
  return std::isfinite(rate_m_per_min) && rate_m_per_min > 0.0 ? rate_m_per_min : kDefaultDescentRateMPerMin;
}

double depth_or_zero(double depth_m) { return std::isfinite(depth_m) && depth_m > 0.0 ? depth_m : 0.0; }

double deepest_level_m(const std::vector<DiveLevel>& levels) {
  double deepest = 0.0;
  for (const DiveLevel& level : levels) deepest = std::fmax(deepest, depth_or_zero(level.depth_m));
  return deepest;
}

std::optional<UnresolvableReason> check_gradient_factor(std::string_view name, double gf) {
  if (std::isfinite(gf) && gf >= 0.01 && gf <= 1.0) return std::nullopt;
  return refuse(fmt::format("{} must be between 1 and 100 %. It is {}. Set it in range and plan again.", name,
                            value_text(gf * 100.0, " %")));
}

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
  const double min_stop = config.min_stop_time_min;
  if (std::isfinite(min_stop) && min_stop > 0.0) return std::nullopt;
  return refuse(fmt::format("{}{}inimum stop time must be more than 0 min. It is {}. Set it and plan again.",
                            dive_prefix(dive_number), dive_number ? "m" : "M", exact_value_text(min_stop, " min")));
}

// The descent is written a step of at most one minute at a time: its time must stay bounded.
std::optional<UnresolvableReason> check_descent(const PlanConfig& config, const std::vector<DiveLevel>& levels,
                                                std::optional<std::size_t> dive_number) {
  const double deepest = deepest_level_m(levels);
  const double time = descent_time_min(config, deepest);
  if (time <= kMaxSegmentTimeMin) return std::nullopt;
  return refuse(fmt::format(
      "{}{}he descent to {} takes {}, more than {:.0f} min. Raise the descent rate and plan again.",
      dive_prefix(dive_number), dive_number ? "t" : "T", exact_value_text(deepest, " m"),
      exact_value_text(time, " min"), kMaxSegmentTimeMin));
}

bool is_hybrid(DecoAlgorithm algorithm) {
  return algorithm == DecoAlgorithm::HybridFrontier || algorithm == DecoAlgorithm::HybridMaxCeiling;
}

// The frontier search runs once per lambda value and tries every dwell and label its settings
// allow within its time budget: each must stay bounded.
std::optional<UnresolvableReason> check_frontier_limits(const PlanConfig& config,
                                                        std::optional<std::size_t> dive_number) {
  if (!config.hybrid_config || !config.hybrid_config->frontier_config) return std::nullopt;
  const input::FrontierConfig& frontier = *config.hybrid_config->frontier_config;
  const std::string prefix = dive_prefix(dive_number);
  const char* the = dive_number ? "the" : "The";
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
  return std::nullopt;
}

}  // namespace

double descent_time_min(const PlanConfig& config, double depth_m) {
  const double target = depth_or_zero(depth_m);
  const auto& segments = config.descent_segments;
  double reached = 0.0;
  double time = 0.0;
  for (const auto& segment : segments) {
    const double end = segment.to_depth_m ? std::fmin(depth_or_zero(*segment.to_depth_m), target) : target;
    if (end - reached > kLegTolerance) {
      time += (end - reached) / usable_rate(segment.rate_m_per_min);
      reached = end;
    }
    if (end >= target) break;
  }
  if (reached < target - kLegTolerance) {
    const double last_rate = segments.empty() ? kDefaultDescentRateMPerMin : usable_rate(segments.back().rate_m_per_min);
    time += (target - reached) / last_rate;
  }
  return time;
}

std::optional<UnresolvableReason> validate_plan_input(const PlanInput& plan) {
  const PlanConfig& config = plan.config;

  if (!std::isfinite(config.altitude_m))
    return refuse("Site altitude is not a number. Enter the altitude (0 m at sea level) and plan again.");

  if (config.algorithm != DecoAlgorithm::Thalmann) {
    if (auto problem = check_gradient_factor("GF low", config.gf_low)) return problem;
    if (auto problem = check_gradient_factor("GF high", config.gf_high)) return problem;
    const bool order_lifted = config.algorithm == DecoAlgorithm::ThalmannGfSolver && config.gf_solver_manual;
    if (!order_lifted && config.gf_low > config.gf_high)
      return refuse(fmt::format("GF high ({:.0f} %) must be at least GF low ({:.0f} %). Raise GF high or lower GF low.",
                                config.gf_high * 100.0, config.gf_low * 100.0));
  }

  for (std::size_t i = 0; i < plan.levels.size(); ++i) {
    const DiveLevel& level = plan.levels[i];
    const std::size_t n = i + 1;
    if (!(std::isfinite(level.depth_m) && level.depth_m > 0.0 && level.depth_m <= kMaxDepthM))
      return refuse(fmt::format("Level {} depth must be more than 0 m and at most {:.0f} m. It is {}.", n, kMaxDepthM,
                                value_text(level.depth_m, " m")));
    if (level.time_mode == LevelTimeMode::Minutes &&
        !(std::isfinite(level.bottom_time_min) && level.bottom_time_min >= 0.0))
      return refuse(fmt::format("Level {} time must be zero or more minutes. Set a time and plan again.", n));
  }

  if (config.ccr_mode) {
    bool has_diluent = false;
    for (const auto& gas : plan.gases) has_diluent = has_diluent || input::is_diluent(gas.use_type);
    if (!has_diluent) return refuse("A closed-circuit plan needs a diluent. Add one before planning.");
  }

  // What follows refuses only what would keep the planner from finishing.
  if (auto problem = check_stop_time(config, std::nullopt)) return problem;

  for (std::size_t i = 0; i < plan.levels.size(); ++i) {
    const DiveLevel& level = plan.levels[i];
    if (level.time_mode == LevelTimeMode::Minutes && level.bottom_time_min > kMaxSegmentTimeMin)
      return refuse(fmt::format("Level {} time must be at most {:.0f} minutes. It is {}. Shorten it and plan again.",
                                i + 1, kMaxSegmentTimeMin, exact_value_text(level.bottom_time_min, " min")));
  }
  if (auto problem = check_descent(config, plan.levels, std::nullopt)) return problem;

  if (plan.start_offset_min && !std::isfinite(*plan.start_offset_min))
    return refuse("The dive's start time is not a number. Enter the start time in minutes and plan again.");

  const std::size_t dive_count = plan.preceding_dives.size();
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

  for (std::size_t d = 0; d < dive_count; ++d) {
    const auto& dive = plan.preceding_dives[d];
    const std::size_t number = d + 1;
    const PlanConfig& dive_config = dive.config ? *dive.config : config;
    if (!std::isfinite(dive.start_offset_min))
      return refuse(fmt::format("Dive {} start time is not a number. Enter its start time in minutes and plan again.",
                                number));
    if (dive.config) {
      if (auto problem = check_stop_time(dive_config, number)) return problem;
    }
    for (std::size_t i = 0; i < dive.levels.size(); ++i) {
      const DiveLevel& level = dive.levels[i];
      if (level.time_mode == LevelTimeMode::Minutes &&
          !(std::isfinite(level.bottom_time_min) && level.bottom_time_min <= kMaxSegmentTimeMin))
        return refuse(fmt::format(
            "Dive {}, level {} time must be a number of minutes up to {:.0f}. It is {}. Set a time and plan again.",
            number, i + 1, kMaxSegmentTimeMin, exact_value_text(dive.levels[i].bottom_time_min, " min")));
    }
    if (auto problem = check_descent(dive_config, dive.levels, number)) return problem;
  }

  if (is_hybrid(config.algorithm)) {
    if (auto problem = check_frontier_limits(config, std::nullopt)) return problem;
    // A preceding dive is planned with its own configuration, frontier settings included.
    for (std::size_t d = 0; d < dive_count; ++d) {
      const auto& dive_config = plan.preceding_dives[d].config;
      if (!dive_config) continue;
      if (auto problem = check_frontier_limits(*dive_config, d + 1)) return problem;
    }
  }
  return std::nullopt;
}

}  // namespace benthorix::engine::plan
