/*
 * Checks how tool inputs name a water type, and the pressure figures the tools take from the core.
 * Accepted names must give the right enum value, and refused input must give the exact error text.
 * The pressure checks use exact floating-point equality, so a change in a constant's last digit
 * fails them.
 */
#include "engine/tools/tool_water_type.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/water.hpp"

namespace benthorix::engine::tools {
namespace {

TEST(ToolWaterType, NamesAndForms) {
  struct Case {
    const char* json;
    std::optional<WaterType> water;  // none: the read fails with `error`
    const char* error;
  };
  const Case cases[] = {
      {R"("salt")", WaterType::Salt, nullptr},
      {R"("fresh")", WaterType::Fresh, nullptr},
      {R"("en13319")", WaterType::En13319, nullptr},
      {R"({"fresh": null})", WaterType::Fresh, nullptr},
      {R"("Salt")", std::nullopt, "unknown variant `Salt`, expected one of `salt`, `fresh`, `en13319`"},
      {R"({"fresh": null, "salt": null})", std::nullopt, "invalid value: map, expected map with a single key"},
      {R"({})", std::nullopt, "invalid value: map, expected map with a single key"},
      {R"({"fresh": 1})", std::nullopt, "invalid type: integer `1`, expected unit"},
      {R"(0)", std::nullopt, "invalid type: integer `0`, expected string or map"},
      {R"(null)", std::nullopt, "invalid type: null, expected string or map"},
  };
  for (const auto& c : cases) {
    const auto read = deserialize_water_type(nlohmann::json::parse(c.json));
    if (c.water) {
      // ASSERT ends the test here, because the next line would otherwise read a value that is not
      // there.
      ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error().message;
      EXPECT_EQ(*read, *c.water) << c.json;
    } else {
      ASSERT_FALSE(read.has_value()) << c.json;
      EXPECT_EQ(read.error().message, c.error) << c.json;
    }
  }
  EXPECT_EQ(water_type_from_name("en13319"), WaterType::En13319);
  EXPECT_FALSE(water_type_from_name("En13319").has_value());
  // Round trip from value to name and back, which fails if the name list and the enum fall out of
  // step.
  for (auto water : {WaterType::Salt, WaterType::Fresh, WaterType::En13319}) {
    EXPECT_EQ(water_type_from_name(tool_water_type_name(water)), water);
  }
}

// The tools take the core's bar per metre and surface pressure; these are their figures.
TEST(ToolWaterType, PressureHelpers) {
  EXPECT_EQ(core::bar_per_metre(WaterType::Salt), 0.1005181625);
  EXPECT_EQ(core::bar_per_metre(WaterType::Fresh), 0.0980665);
  EXPECT_EQ(core::bar_per_metre(WaterType::En13319), 0.10002783);
  EXPECT_EQ(core::surface_pressure_at_altitude(0.0), 1.01325);
  EXPECT_EQ(core::surface_pressure_at_altitude(6000.0), 1.01325 * std::exp(-6000.0 / 7990.0));
  // Altitudes below -1000 m are held at -1000 m, which still gives more than the sea-level 1.01325
  // bar.
  EXPECT_EQ(core::surface_pressure_at_altitude(-5000.0), core::surface_pressure_at_altitude(-1000.0));
  EXPECT_GT(core::surface_pressure_at_altitude(-5000.0), 1.01325);
  // A NaN altitude gives the sea-level pressure, not NaN.
  EXPECT_EQ(core::surface_pressure_at_altitude(NAN), 1.01325);
}

}  // namespace
}  // namespace benthorix::engine::tools
