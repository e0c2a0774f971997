#include "engine/plan/series_summary.hpp"

#include <gtest/gtest.h>

#include "engine/core/json_writer.hpp"
#include "engine/plan/golden_test_support.hpp"

namespace benthorix::engine::plan {
namespace {

using core::write_json;
using testing::golden;

TEST(SeriesSummaryJson, GoldenWithBothLegShapes) {
  const SeriesSummary series{.legs = {SeriesDiveRow{.index = 0,
                                                    .is_planned_dive = false,
                                                    .start_offset_min = 0.0,
                                                    .runtime_min = 52.0,
                                                    .max_depth_m = 30.0,
                                                    .entry_max_inert_bar = 0.75112461,
                                                    .surface_equilibrium_inert_bar = 0.75112461,
                                                    .entry_cns_percent = 0.0,
                                                    .exit_cns_percent = 18.5,
                                                    .entry_otu = 0.0,
                                                    .exit_otu = 41.0},
                                      SeriesDiveRow{.index = 1,
                                                    .is_planned_dive = true,
                                                    .start_offset_min = 172.0,
                                                    .runtime_min = 40.0,
                                                    .max_depth_m = 21.0,
                                                    .surface_interval_min = 120.0,
                                                    .clock_surface_interval_min = 120.0,
                                                    .entry_max_inert_bar = 1.02,
                                                    .surface_equilibrium_inert_bar = 0.75112461,
                                                    .entry_cns_percent = 9.25,
                                                    .exit_cns_percent = 20.0,
                                                    .entry_otu = 41.0,
                                                    .exit_otu = 70.5}},
                             .series_otu = 70.5,
                             .longest_surface_interval_min = 120.0};
  nlohmann::json object = nlohmann::json::object();
  write_series_summary(object, series);
  EXPECT_EQ(write_json(object), golden("series_summary.json"));
}

TEST(SeriesSummaryJson, NoSurfaceIntervalIsNull) {
  EXPECT_EQ(write_json(series_summary_json(SeriesSummary{})),
            R"({"legs":[],"longestSurfaceIntervalMin":null,"seriesOtu":0.0})");
}

}  // namespace
}  // namespace benthorix::engine::plan
