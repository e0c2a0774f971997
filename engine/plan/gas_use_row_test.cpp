#include "engine/plan/gas_use_row.hpp"

#include <gtest/gtest.h>

#include "engine/core/json_writer.hpp"
#include "engine/plan/golden_test_support.hpp"

namespace benthorix::engine::plan {
namespace {

using core::write_json;
using testing::golden;

GasUseRow full_row() {
  return GasUseRow{.o2_percent = 21.0,
                   .he_percent = 35.0,
                   .volume_liters = 2412.5,
                   .remaining_bar = 62.0,
                   .gas_index = 1,
                   .gas_indices = {1, 3},
                   .gas_id = "back-gas",
                   .effective_size_l = 24.0,
                   .fill_pressure_bar = 200.0,
                   .opening_volume_l = 4800.0,
                   .delivered_l = 4560.0,
                   .end_volume_l = 1488.0,
                   .remaining_fraction = 0.31,
                   .deficit_l = 0.0,
                   .deficit_bar = 0.0,
                   .loop_draw_l = 80.0,
                   .loop_draw_bar = 3.4,
                   .role = GasRole::LoopDiluentAndBailout};
}

TEST(GasUseRowJson, GoldenFullAndMinimal) {
  EXPECT_EQ(write_json(gas_use_row_json(full_row())), golden("gas_use_row_full.json"));
  EXPECT_EQ(write_json(gas_use_row_json(GasUseRow{})), golden("gas_use_row_minimal.json"));
}

TEST(GasUseRowJson, RoleNames) {
  struct Case {
    GasRole role;
    std::string_view name;
  };
  constexpr Case cases[] = {{GasRole::OpenCircuit, "openCircuit"},
                            {GasRole::LoopDiluent, "loopDiluent"},
                            {GasRole::LoopOxygen, "loopOxygen"},
                            {GasRole::LoopDiluentAndBailout, "loopDiluentAndBailout"},
                            {GasRole::Bailout, "bailout"},
                            {GasRole::AirBreak, "airBreak"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(cases[i].role), i);
    EXPECT_EQ(gas_role_name(cases[i].role), cases[i].name);
  }
}

TEST(GasUseRowJson, ConsumptionArrayKeepsOrder) {
  nlohmann::json object = nlohmann::json::object();
  write_gas_consumption(object, {});
  EXPECT_EQ(write_json(object), R"({"gasConsumption":[]})");
  const std::vector<GasUseRow> rows{GasUseRow{.o2_percent = 50.0}, GasUseRow{.o2_percent = 21.0}};
  write_gas_consumption(object, rows);
  EXPECT_EQ(object["gasConsumption"][0]["o2Percent"], 50.0);
  EXPECT_EQ(object["gasConsumption"][1]["o2Percent"], 21.0);
}

}  // namespace
}  // namespace benthorix::engine::plan
