#include "engine/plan/gas_waypoint_row.hpp"

#include <gtest/gtest.h>

#include "engine/core/json_writer.hpp"
#include "engine/plan/golden_test_support.hpp"

namespace benthorix::engine::plan {
namespace {

using core::write_json;
using testing::golden;

TEST(GasWaypointRowJson, GoldenFullAndMinimal) {
  const GasWaypointRow full{.level_index = 2,
                            .depth_m = 45.0,
                            .runtime_min = 27.5,
                            .gas_name = "18/45",
                            .start_pressure_bar = 220.0,
                            .waypoint_remaining_bar = 120.0,
                            .deficit_bar = 5.0,
                            .deficit_l = 120.0,
                            .gas_to_next_switch_bar = 40.0,
                            .gas_to_next_switch_l = 960.0,
                            .reserve_bar = 70.0,
                            .reserve_rule = "Thirds",
                            .minimum_gas_bar = 110.0,
                            .turn_pressure_bar = 110.0,
                            .below_turn_pressure = false};
  EXPECT_EQ(write_json(gas_waypoint_row_json(full)), golden("gas_waypoint_row_full.json"));
  EXPECT_EQ(write_json(gas_waypoint_row_json(GasWaypointRow{})), golden("gas_waypoint_row_minimal.json"));
}

TEST(GasWaypointRowJson, BelowTurnIsNullWithoutVerdictNotFalse) {
  struct Case {
    std::optional<bool> below;
    std::string_view text;
  };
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
