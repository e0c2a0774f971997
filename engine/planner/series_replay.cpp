/*
 * Supplies the parts of a series replay that do not depend on the decompression model. The replay
 * takes equilibrium tension, CNS decay and each preceding dive's input from here. The summary is
 * built last, from the replayed rows and the planned dive's row.
 */
#include "engine/planner/series_replay.hpp"

#include <cmath>
#include <utility>

#include "engine/core/water.hpp"

namespace benthorix::engine::planner {

double air_saturated_inert_bar(double surface_bar) {
  const double surface = model_surface_pressure(surface_bar);
  // The floor at 0 keeps the tension from going negative when the surface pressure is below the
  // water vapour pressure.
  return std::fmax(surface - core::kAlveolarWaterVapourBar, 0.0) * 0.7902;
}

double decayed_cns_percent(double cns_percent, double interval_min) {
  // Two half-times leave a quarter: 40 % becomes 10 % after 180 min.
  return cns_percent * std::exp2(-interval_min / kCnsHalfTimeMin);
}

input::PlanInput preceding_dive_input(const input::PlanInput& series, const input::PrecedingDive& dive) {
  input::PlanInput result;
  result.config = dive.config ? *dive.config : series.config;
  // Each dive starts from the end state of the one before, so a dive with its own configuration
  // still has to use the series' model.
  result.config.algorithm = series.config.algorithm;
  result.config.thalmann_variant = series.config.thalmann_variant;
  result.config.include_tissues = false;
  result.levels = dive.levels;
  result.gases = dive.gases;
  return result;
}

std::optional<plan::SeriesSummary> finish_series_summary(bool in_series, std::vector<plan::SeriesDiveRow> dives,
                                                         plan::SeriesDiveRow planned) {
  if (!in_series) return std::nullopt;
  plan::SeriesSummary summary;
  // Must be read before planned is moved into the list.
  summary.series_otu = planned.exit_otu;
  dives.push_back(std::move(planned));
  for (const auto& row : dives) {
    if (row.surface_interval_min) {
      summary.longest_surface_interval_min =
          std::fmax(summary.longest_surface_interval_min.value_or(*row.surface_interval_min), *row.surface_interval_min);
    }
  }
  summary.legs = std::move(dives);
  return summary;
}

}  // namespace benthorix::engine::planner
