/*
 * Checks the JSON of gas use rows against golden files, the role names against a table, and the
 * array against its input order. The minimal row matters as much as the full one, since it shows
 * how absent members are written.
 */
#include "engine/plan/gas_use_row.hpp"

#include <gtest/gtest.h>

#include "engine/core/json_writer.hpp"
#include "engine/plan/golden_test_support.hpp"
#include "engine/plan/result_samples_test_support.hpp"

namespace benthorix::engine::plan {
namespace {

using core::write_json;
using testing::full_gas_use_row;
using testing::golden;

TEST(GasUseRowJson, GoldenFullAndMinimal) {
  EXPECT_EQ(write_json(gas_use_row_json(full_gas_use_row())), golden("gas_use_row_full.json"));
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
    // Pins the numeric values 0 to 5 as well as the names, so reordering the enumerators fails
    // here even if each still maps to its own text.
    EXPECT_EQ(static_cast<std::size_t>(cases[i].role), i);
    EXPECT_EQ(gas_role_name(cases[i].role), cases[i].name);
  }
}

TEST(GasUseRowJson, ConsumptionArrayKeepsOrder) {
  nlohmann::json object = nlohmann::json::object();
  // An empty span still writes the key, with an empty array.
  write_gas_consumption(object, {});
  EXPECT_EQ(write_json(object), R"({"gasConsumption":[]})");
  const std::vector<GasUseRow> rows{GasUseRow{.o2_percent = 50.0}, GasUseRow{.o2_percent = 21.0}};
  // The object still holds the empty array from the first call, so this also covers writing the
  // key a second time.
  write_gas_consumption(object, rows);
  EXPECT_EQ(object["gasConsumption"][0]["o2Percent"], 50.0);
  EXPECT_EQ(object["gasConsumption"][1]["o2Percent"], 21.0);
}

}  // namespace
}  // namespace benthorix::engine::plan
