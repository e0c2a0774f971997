/*
 * Turns the summary of a dive series into JSON, one object per dive gathered in an array inside
 * the series object. Absent intervals go through write_optional_number_field, so their keys stay
 * in the output with null as the value. The field names are the output format, and renaming one
 * changes what readers of the JSON find.
 */
#include "engine/plan/series_summary.hpp"

#include "engine/plan/json_fields.hpp"

namespace benthorix::engine::plan {

nlohmann::json series_dive_row_json(const SeriesDiveRow& row) {
  nlohmann::json object = nlohmann::json::object();
  object["index"] = row.index;
  object["isPlannedDive"] = row.is_planned_dive;
  object["startOffsetMin"] = row.start_offset_min;
  object["runtimeMin"] = row.runtime_min;
  object["maxDepthM"] = row.max_depth_m;
  write_optional_number_field(object, "surfaceIntervalMin", row.surface_interval_min);
  write_optional_number_field(object, "clockSurfaceIntervalMin", row.clock_surface_interval_min);
  object["entryMaxInertBar"] = row.entry_max_inert_bar;
  object["surfaceEquilibriumInertBar"] = row.surface_equilibrium_inert_bar;
  object["entryCnsPercent"] = row.entry_cns_percent;
  object["exitCnsPercent"] = row.exit_cns_percent;
  object["entryOtu"] = row.entry_otu;
  object["exitOtu"] = row.exit_otu;
  return object;
}

nlohmann::json series_summary_json(const SeriesSummary& series) {
  nlohmann::json object = nlohmann::json::object();
  nlohmann::json legs = nlohmann::json::array();
  // Array order is the order of the dives, which leaves the planned dive last when the summary
  // follows its own rule.
  for (const auto& leg : series.legs) legs.push_back(series_dive_row_json(leg));
  object["legs"] = std::move(legs);
  object["seriesOtu"] = series.series_otu;
  write_optional_number_field(object, "longestSurfaceIntervalMin", series.longest_surface_interval_min);
  return object;
}

// An existing "series" value is replaced. The target has to be a JSON object or null, since
// indexing another kind by name throws.
void write_series_summary(nlohmann::json& object, const SeriesSummary& series) {
  object["series"] = series_summary_json(series);
}

}  // namespace benthorix::engine::plan
