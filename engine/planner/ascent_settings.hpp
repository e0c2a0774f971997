#pragma once

#include "engine/input/plan_config.hpp"

namespace benthorix::engine::planner {

// The plan settings an ascent reads, made safe to use once at the start of the ascent.
struct AscentSettings {
  double gf_low = 1.0;                  // fractions, sanitised
  double gf_high = 1.0;
  double max_ppo2_bottom_bar = 3.0;     // caps in (0, 3]
  double max_ppo2_deco_bar = 3.0;
  double stop_increment_m = 3.0;        // finite and > 0
  double last_stop_m = 0.1;             // >= 0.1
  double min_stop_min = 1.0;            // as configured
  double rate_to_first_stop_m_per_min = 10.0;  // finite and > 0
  double rate_between_stops_m_per_min = 10.0;
  double rate_to_surface_m_per_min = 10.0;
  input::FirstStopPolicy first_stop_policy = input::FirstStopPolicy::Committed;
  bool operator==(const AscentSettings&) const = default;
};

// The settings of `config`: gradient factors sanitised, ppO2 caps clamped into (0, 3] (3 when not
// finite), a stop increment and rates that are not finite and > 0 replaced by 3 m and 10 m/min,
// the last stop at least 0.1 m (0.1 when not a number); the minimum stop time is used unchanged.
AscentSettings ascent_settings(const input::PlanConfig& config);

}  // namespace benthorix::engine::planner
