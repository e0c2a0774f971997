#pragma once

#include <expected>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/input/read_error.hpp"

// How closely a flown dive followed its plan: a score, profile figures, the planned stops with the
// minutes spent there, findings for the diver and banded ratings.
namespace benthorix::engine::tools {

struct PlannedStep {
  double time = 0.0;   // runtime, minutes
  double depth = 0.0;  // metres
  std::optional<std::string> type{};  // "stop" marks a planned stop
  std::optional<double> ppo2{};       // the planned ppO2 from this step on, when one was given
};

struct ActualSample {
  double time_min = 0.0;
  double depth_m = 0.0;
  std::optional<double> ppo2_bar{};
  std::optional<double> temp_c{};  // read, not used
};

struct AdherenceStop {
  double depth_m = 0.0;
  double planned_min = 0.0;
  double actual_min = 0.0;
};

enum class FindingSeverity : std::uint8_t { Info = 0, Note = 1, Warn = 2 };  // the value is the rank

struct AdherenceFinding {
  std::string id{};
  FindingSeverity severity = FindingSeverity::Info;
  std::string title{};
  std::string detail{};
};

struct AdherenceReport {
  double adherence_score = 0.0;
  double descent_delay_min = 0.0;
  double max_depth_delta_m = 0.0;
  double mean_depth_deviation_m = 0.0;
  double within_plan_fraction = 1.0;
  double runtime_delta_min = 0.0;
  double peak_ascent_rate_mpm = 0.0;
  std::vector<AdherenceStop> stops{};
  std::vector<AdherenceFinding> differences{};
  std::optional<int> ascent_rate_ordinal{};
  double stop_planned_min = 0.0;
  double stop_held_min = 0.0;
  std::optional<int> stop_shortfall_ordinal{};
  std::optional<int> stop_shape_ordinal{};
  std::optional<double> planned_deep_stop_percent{};
  std::optional<double> actual_deep_stop_percent{};
  std::optional<std::int64_t> sawtooth_oscillations{};
  std::optional<bool> is_sawtooth_profile{};
  std::optional<double> mean_setpoint_deviation_bar{};
  std::optional<int> setpoint_stability_ordinal{};
  std::optional<double> peak_ppo2_bar{};
  std::optional<double> planned_peak_ppo2_bar{};
  std::optional<bool> is_ppo2_exceeded{};
};

// Arrays of steps and samples; each element an object or an array of 2 to 4 values. A step's
// `ppO2` takes any value and keeps it only when is_positive_finite accepts it.
input::ReadResult<std::vector<PlannedStep>> deserialize_planned_steps(const nlohmann::json& value);
input::ReadResult<std::vector<ActualSample>> deserialize_actual_samples(const nlohmann::json& value);

// The value of a JSON number, or of a string that, trimmed of Unicode white space, is a whole
// decimal number (optional sign, digits with an optional point, optional exponent), when it is
// finite and above 0; none for anything else.
std::optional<double> is_positive_finite(const nlohmann::json& value);

// The planned depth at runtime t: the profile runs straight from point to point and holds its
// first and last depth outside them; 0 without steps.
double planned_depth_at(std::span<const PlannedStep> steps, double time_min);

// Depth reversals of more than 4 m in a series, less the one of a plain descent and ascent.
std::int64_t count_reversals(std::span<const double> depths_m);

// Stable: "warn" first, then "note", then "info".
void sort_findings_by_rank(std::vector<AdherenceFinding>& findings);

// The report of a dive against its plan. Never fails; any numbers go through the same steps.
AdherenceReport analyze_adherence(std::span<const PlannedStep> planned, std::span<const ActualSample> actual);

// The checked command: a plan with steps and a dive with samples, each list in time order
// (repeated times pass); else the first failure's sentence. Nothing is scored without them.
std::expected<AdherenceReport, std::string> checked_adherence(std::span<const PlannedStep> planned,
                                                              std::span<const ActualSample> actual);

nlohmann::ordered_json adherence_report_json(const AdherenceReport& report);

}  // namespace benthorix::engine::tools
