/*
 * Turns a plan configuration into one plain value of ascent settings, field by field, so a bad
 * number is replaced alone and its neighbours stay as configured.
 */
#include "engine/planner/ascent_settings.hpp"

#include <cmath>

#include "engine/gas/resolved_gas.hpp"
#include "engine/planner/gradient_factor.hpp"

namespace benthorix::engine::planner {
namespace {

double positive_or(double value, double fallback) {
  // The finite test is needed beside the comparison because infinity is greater than zero; NaN
  // fails both.
  return std::isfinite(value) && value > 0.0 ? value : fallback;
}

}  // namespace

AscentSettings ascent_settings(const input::PlanConfig& config) {
  AscentSettings settings;
  settings.gf_low = sanitize_gradient_factor(config.gf_low);
  settings.gf_high = sanitize_gradient_factor(config.gf_high);
  settings.max_ppo2_bottom_bar = gas::clamp_max_ppo2(config.max_ppo2_bottom);
  settings.max_ppo2_deco_bar = gas::clamp_max_ppo2(config.max_ppo2_deco);
  settings.stop_increment_m = positive_or(config.stop_increment_m, 3.0);
  // A floor, not a fallback: 0.0 or a negative depth rises to 0.1, while 6.0 stays 6.0.
  settings.last_stop_m = std::isnan(config.last_stop_depth_m) ? 0.1 : std::fmax(config.last_stop_depth_m, 0.1);
  settings.min_stop_min = config.min_stop_time_min;
  settings.rate_to_first_stop_m_per_min = positive_or(config.ascent_rates.max_depth_to_first_stop, 10.0);
  settings.rate_between_stops_m_per_min = positive_or(config.ascent_rates.between_stops, 10.0);
  settings.rate_to_surface_m_per_min = positive_or(config.ascent_rates.last_stop_to_surface, 10.0);
  settings.first_stop_policy = config.first_stop_policy;
  return settings;
}

}  // namespace benthorix::engine::planner
