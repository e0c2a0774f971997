/*
 * Compares full and default rows with golden files, then checks the three states of the turn flag
 * one by one.
 */
#include "engine/plan/gas_waypoint_row.hpp"

#include <gtest/gtest.h>

#include "engine/core/json_writer.hpp"
#include "engine/plan/golden_test_support.hpp"
#include "engine/plan/result_samples_test_support.hpp"

namespace benthorix::engine::plan {
namespace {

using core::write_json;
using testing::golden;

TEST(GasWaypointRowJson, GoldenFullAndMinimal) {
  EXPECT_EQ(write_json(gas_waypoint_row_json(testing::full_gas_waypoint_row())), golden("gas_waypoint_row_full.json"));
  // A default row leaves every optional empty, while level index, depth and runtime stay plain
  // zeros.
  EXPECT_EQ(write_json(gas_waypoint_row_json(GasWaypointRow{})), golden("gas_waypoint_row_minimal.json"));
}

TEST(GasWaypointRowJson, BelowTurnIsNullWithoutVerdictNotFalse) {
  struct Case {
    std::optional<bool> below;
    std::string_view text;
  };
  // An optional holding false is itself engaged, so testing for presence and testing the flag give
  // different answers; the first two cases keep them apart.
  const Case cases[] = {{std::nullopt, R"({"belowTurnPressure":null})"},
                        {false, R"({"belowTurnPressure":false})"},
                        {true, R"({"belowTurnPressure":true})"}};
  for (const auto& c : cases) {
    nlohmann::json object = nlohmann::json::object();
    write_below_turn_field(object, c.below);
    EXPECT_EQ(write_json(object), c.text);
  }
}

}  // namespace
}  // namespace benthorix::engine::plan
