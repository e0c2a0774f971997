#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace benthorix::engine::plan {

// One dive of a repetitive series.
struct SeriesDiveRow {
  std::size_t index = 0;
  bool is_planned_dive = false;
  double start_offset_min = 0.0;  // relative to the series start
  double runtime_min = 0.0;
  double max_depth_m = 0.0;
  std::optional<double> surface_interval_min{};
  std::optional<double> clock_surface_interval_min{};  // from the dives' clock times
  double entry_max_inert_bar = 0.0;
  double surface_equilibrium_inert_bar = 0.0;
  double entry_cns_percent = 0.0;
  double exit_cns_percent = 0.0;
  double entry_otu = 0.0;
  double exit_otu = 0.0;
  bool operator==(const SeriesDiveRow&) const = default;
};

// The series a plan belongs to: the preceding dives first, the planned dive last.
struct SeriesSummary {
  std::vector<SeriesDiveRow> legs{};
  double series_otu = 0.0;
  std::optional<double> longest_surface_interval_min{};
  bool operator==(const SeriesSummary&) const = default;
};

nlohmann::json series_dive_row_json(const SeriesDiveRow& row);
nlohmann::json series_summary_json(const SeriesSummary& series);

// Adds "series" with the summary's object.
void write_series_summary(nlohmann::json& object, const SeriesSummary& series);

}  // namespace benthorix::engine::plan
