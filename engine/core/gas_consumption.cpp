/*
 * Turns runtime rows into litres of gas breathed. Each row closes a segment opened by the row
 * before it, so the loops start at index 1 and fewer than two rows yield nothing. Both summing
 * functions rely on segment_litres, which multiplies rate, time and mean ambient pressure.
 */
#include "engine/core/gas_consumption.hpp"

#include <cmath>

namespace benthorix::engine::core {

// The result is when the segment ending in that stop begins, raised to floor_min if earlier.
std::optional<double> decompression_start(std::span<const RuntimeRow> rows, double threshold_min, double floor_min) {
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].step_type == StepType::Stop && rows[i].time_min > threshold_min) {
      return std::fmax(rows[i - 1].time_min, floor_min);
    }
  }
  return std::nullopt;
}

// Each rate falls back on its own, so one bailout rate may be set without the other.
ConsumptionRates bailout_rates(const input::PlanConfig& config) {
  return ConsumptionRates{
      .first_l_per_min = config.ccr_bailout_working_sac_l_per_min.value_or(config.working_sac_l_per_min),
      .second_l_per_min = config.ccr_bailout_deco_sac_l_per_min.value_or(config.deco_sac_l_per_min),
  };
}

double segment_litres(const RuntimeRow& from, const RuntimeRow& to, double surface_bar, double bar_per_metre,
                      const ConsumptionRates& rates) {
  const double t0 = from.time_min;
  const double t1 = to.time_min;
  const double duration = std::fmax(t1 - t0, 0.0);
  const double ambient_bar = surface_bar + bar_per_metre * (from.depth_m + to.depth_m) / 2.0;
  // With a split at 10, a segment from 8 to 13 min gets 2 min at the first rate and 3 at the
  // second.
  double before = duration;
  // fmin keeps the split when t1 is not a number.
  if (rates.split_min) before = std::fmin(duration, std::fmax(std::fmin(*rates.split_min, t1) - t0, 0.0));
  const double after = duration - before;
  return (before * rates.first_l_per_min + after * rates.second_l_per_min) * ambient_bar;
}

// Adds to totals already in the map and charges each segment to the gas of its closing row. A
// segment that straddles after_min counts whole.
void add_gas_use(GasUseMap& use, std::span<const RuntimeRow> rows, double surface_bar, double bar_per_metre,
                 const ConsumptionRates& rates, std::optional<double> after_min) {
  // A schedule names one gas on row after row: the entry is looked up again only when it changes.
  auto entry = use.end();
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (after_min && !(rows[i].time_min > *after_min + 1e-9)) continue;
    if (entry == use.end() || entry->first != rows[i].gas) entry = use.try_emplace(rows[i].gas).first;
    entry->second += segment_litres(rows[i - 1], rows[i], surface_bar, bar_per_metre, rates);
  }
}

// Gives the same sum as add_gas_use without after_min, regardless of gas.
double total_gas_use(std::span<const RuntimeRow> rows, double surface_bar, double bar_per_metre,
                     const ConsumptionRates& rates) {
  double litres = 0.0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    litres += segment_litres(rows[i - 1], rows[i], surface_bar, bar_per_metre, rates);
  }
  return litres;
}

}  // namespace benthorix::engine::core
