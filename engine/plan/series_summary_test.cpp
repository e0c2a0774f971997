/*
 * Compares the series JSON with exact text, once through a stored sample and once for an empty
 * series. Keys come out alphabetically whatever order the code sets them in.
 */
#include "engine/plan/series_summary.hpp"

#include <gtest/gtest.h>

#include "engine/core/json_writer.hpp"
#include "engine/plan/golden_test_support.hpp"
#include "engine/plan/result_samples_test_support.hpp"

namespace benthorix::engine::plan {
namespace {

using core::write_json;
using testing::golden;

TEST(SeriesSummaryJson, GoldenWithBothLegShapes) {
  nlohmann::json object = nlohmann::json::object();
  write_series_summary(object, testing::full_series_summary());
  EXPECT_EQ(write_json(object), golden("series_summary.json"));
}

// An empty series keeps its three keys, with an empty array and an explicit null.
TEST(SeriesSummaryJson, NoSurfaceIntervalIsNull) {
  EXPECT_EQ(write_json(series_summary_json(SeriesSummary{})),
            R"({"legs":[],"longestSurfaceIntervalMin":null,"seriesOtu":0.0})");
}

}  // namespace
}  // namespace benthorix::engine::plan
