/*
 * Checks the two gas calculators against figures worked out by hand, then their refusals, then
 * their JSON readers. Each calculator has one valid worked input; the refusal tests change a copy
 * of it, so a message can come only from that change. The reader tests pass what they read on to
 * the calculators and expect the worked figures again, which ties the JSON forms to the
 * arithmetic.
 */
#include "engine/tools/rmv_minimum_gas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/core/json_writer.hpp"
#include "engine/core/water.hpp"

namespace benthorix::engine::tools {
namespace {

// NaN fails every ordered comparison while infinity passes some of them, so the two probe
// different halves of the finite checks.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// 12 L × 1 from 200 to 100 bar in 40 min at an average of 15 m in salt water.
RmvFromDiveInput worked_rmv() { return {12.0, 1, 200.0, 100.0, 40.0, 15.0, WaterType::Salt, std::nullopt}; }

// 40 → 6 m, RMV 20, stress 2, two divers, 1 min at depth, 9 m/min, 3 min stop, one 12 L cylinder.
MinimumGasInput worked_minimum_gas() {
  // The values are matched to fields by position. Since most neighbours are plain numbers, a
  // reordered struct could still compile and silently change the case.
  return {40.0, 6.0, 20.0, 2.0, 2, 1.0, 9.0, 3.0, 12.0, 1, WaterType::Salt, std::nullopt};
}

TEST(RmvFromDive, WorkedDive) {
  const auto result = rmv_from_dive(worked_rmv());
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->gas_used_l, 1200.0);
  EXPECT_DOUBLE_EQ(result->avg_ambient_bar, 2.5210224375);
  EXPECT_NEAR(result->rmv_l_per_min, 12.0576, 5e-5);
  EXPECT_NEAR(result->sac_bar_per_min, 1.0048, 5e-5);
  // The first 47 characters are exactly the expected text, so key order, the .0 on a whole number
  // and the leading digits are pinned, while the last digits of the rate are left open.
  EXPECT_EQ(core::write_json(rmv_from_dive_json(*result)).substr(0, 47),
            R"({"gasUsedL":1200.0,"rmvLPerMin":12.057607876804)");
}

// Two sides of the reference pressure. At 3000 m it is held at 1 bar, so the rate is 1200 / (40 ×
// ambient) with no surface factor. At sea level and 0 m depth, ambient and reference are both
// 1.01325 bar and cancel, leaving 1200 / 40 = 30.
TEST(RmvFromDive, ReferencePressureNeverBelowOneBar) {
  auto at_altitude = worked_rmv();
  at_altitude.altitude_m = 3000.0;
  const auto result = rmv_from_dive(at_altitude);
  ASSERT_TRUE(result.has_value());
  // Makes sure the altitude is high enough for the 1 bar floor to matter; otherwise the check on
  // the rate would prove nothing about it.
  ASSERT_LT(core::surface_pressure_at_altitude(3000.0), 1.0);
  EXPECT_DOUBLE_EQ(result->avg_ambient_bar, 15.0 * 0.1005181625 + core::surface_pressure_at_altitude(3000.0));
  EXPECT_DOUBLE_EQ(result->rmv_l_per_min, 1200.0 / (40.0 * result->avg_ambient_bar));

  auto at_surface = worked_rmv();
  at_surface.avg_depth_m = 0.0;  // accepted: the whole dive at surface pressure
  const auto surface = rmv_from_dive(at_surface);
  ASSERT_TRUE(surface.has_value());
  EXPECT_EQ(surface->avg_ambient_bar, 1.01325);
  EXPECT_DOUBLE_EQ(surface->rmv_l_per_min, 30.0);
}

// Rows with two faults fix the order of the checks: size before count, count before pressures, and
// a negative end pressure before the start and end are compared. Rows at the edge fix the limits:
// equal pressures are refused, while -0.0 m depth and 0 m altitude pass. An end pressure of 0 bar
// passes as well, since its row is refused for the time.
TEST(RmvFromDive, ChecksInOrder) {
  struct Case {
    // The change works on the copy made in the loop, so no row sees the changes of another.
    std::function<void(RmvFromDiveInput&)> change;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {[](auto& in) { in.cylinder_size_l = 0.0; }, "Cylinder size must be more than 0 litres."},
      {[](auto& in) { in.cylinder_size_l = kInf; }, "Cylinder size must be more than 0 litres."},
      {[](auto& in) { in.cylinder_size_l = -1.0, in.cylinder_count = 0; }, "Cylinder size must be more than 0 litres."},
      {[](auto& in) { in.cylinder_count = 0; }, "Use at least one cylinder."},
      {[](auto& in) { in.cylinder_count = 0, in.end_pressure_bar = kNaN; }, "Use at least one cylinder."},
      {[](auto& in) { in.start_pressure_bar = kNaN; }, "Enter both the start and end pressures."},
      {[](auto& in) { in.end_pressure_bar = -kInf; }, "Enter both the start and end pressures."},
      {[](auto& in) { in.end_pressure_bar = -1.0, in.start_pressure_bar = -5.0; }, "End pressure cannot be below 0 bar."},
      {[](auto& in) { in.end_pressure_bar = 200.0; }, "Start pressure must be higher than end pressure."},
      {[](auto& in) { in.end_pressure_bar = 250.0; }, "Start pressure must be higher than end pressure."},
      {[](auto& in) { in.end_pressure_bar = 0.0, in.duration_min = 0.0; }, "Time must be more than 0 minutes."},
      {[](auto& in) { in.duration_min = kInf; }, "Time must be more than 0 minutes."},
      {[](auto& in) { in.avg_depth_m = -0.5; }, "Average depth must be 0 metres or deeper."},
      {[](auto& in) { in.avg_depth_m = kNaN; }, "Average depth must be 0 metres or deeper."},
      {[](auto& in) { in.avg_depth_m = -0.0; }, nullptr},
      {[](auto& in) { in.altitude_m = -10.0; }, "Altitude must be 0 metres (sea level) or higher."},
      {[](auto& in) { in.altitude_m = kInf; }, "Altitude must be 0 metres (sea level) or higher."},
      {[](auto& in) { in.altitude_m = 0.0; }, nullptr},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto in = worked_rmv();
    cases[i].change(in);
    const auto result = rmv_from_dive(in);
    if (cases[i].message == nullptr) {
      EXPECT_TRUE(result.has_value()) << "case " << i;
    } else {
      ASSERT_FALSE(result.has_value()) << "case " << i;
      EXPECT_EQ(result.error(), cases[i].message) << "case " << i;
    }
  }
}

// At sea level 2 divers × 20 L/min × stress 2 × 22.44 bar-minutes is 1795.6, rounded up to 1796 L;
// over 12 L that is 149.7, rounded up to 150 bar. At 2000 m, 2100 / 12 is exactly 175 and must
// stay there instead of moving up to 180.
TEST(MinimumGas, WorkedCases) {
  struct Case {
    std::optional<double> altitude_m;
    double volume_l;
    double pressure_bar;
    double avg_ascent_ambient_bar;
  };
  // At 2000 m the site run divides by a surface pressure of about 0.789 and is the larger.
  const Case cases[] = {{std::nullopt, 1796.0, 150.0, 3.32517}, {0.0, 1796.0, 150.0, 3.32517},
                        {2000.0, 2100.0, 175.0, 3.10079}};
  for (const auto& c : cases) {
    auto in = worked_minimum_gas();
    in.altitude_m = c.altitude_m;
    const auto result = minimum_gas(in);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->volume_l, c.volume_l);
    EXPECT_EQ(result->pressure_bar, c.pressure_bar);
    // One figure serves the three rows: 34 m at 9 m/min takes 3.7778 min whatever the surface
    // pressure.
    EXPECT_NEAR(result->ascent_time_min, 3.7778, 5e-5);
    // The mean pressure is the site's own, so it drops at 2000 m even though the volume rises.
    EXPECT_NEAR(result->avg_ascent_ambient_bar, c.avg_ascent_ambient_bar, 5e-6);
  }
}

// The ascent takes 1 min at a mean of 1.5158 bar, so without a stop 20 × 1.5158 = 30.3 becomes 31
// L. Three minutes at 1.3148 bar add 3.944 bar-minutes, and 20 × 5.460 = 109.2 becomes 110 L.
TEST(MinimumGas, StopTerm) {
  // 10 m to the surface at 10 m/min, RMV 20, no stress, no time at depth.
  struct Case {
    double stop_min;
    double volume_l;  // 3 min at 3 m gives 110 L; taken at the surface it would give 92 L
  };
  const Case cases[] = {{3.0, 110.0}, {0.0, 31.0}};
  for (const auto& c : cases) {
    const MinimumGasInput in{10.0, 0.0, 20.0, 1.0, 1, 0.0, 10.0, c.stop_min, 12.0, 1, WaterType::Salt, std::nullopt};
    // The unchecked function at 1.01325 bar and the checked one without an altitude must agree, as
    // both of the latter's runs are then at sea level.
    EXPECT_EQ(minimum_gas_volume(in, 1.01325).volume_l, c.volume_l) << c.stop_min;
    EXPECT_EQ(minimum_gas(in)->volume_l, c.volume_l) << c.stop_min;
  }
}

// The rows follow the order of the checks. A depth of 6 m equals the target and is refused, so
// some ascent is required. The last two rows carry several faults: stress is reported before
// divers, and divers before altitude.
TEST(MinimumGas, ChecksInOrder) {
  struct Case {
    std::function<void(MinimumGasInput&)> change;
    const char* message;
  };
  const Case cases[] = {
      {[](auto& in) { in.depth_m = kNaN; }, "Enter both the depth and the target depth."},
      {[](auto& in) { in.target_depth_m = kInf; }, "Enter both the depth and the target depth."},
      {[](auto& in) { in.target_depth_m = -1.0; }, "Target depth must be 0 metres or deeper."},
      {[](auto& in) { in.depth_m = 6.0; }, "Depth must be deeper than the target depth."},
      {[](auto& in) { in.rmv_l_per_min = 0.0; }, "RMV must be more than 0 litres per minute."},
      {[](auto& in) { in.stress_factor = 0.9; }, "Stress factor must be 1 or more."},
      {[](auto& in) { in.stress_factor = kInf; }, "Stress factor must be 1 or more."},
      {[](auto& in) { in.divers = 0; }, "Use at least one diver."},
      {[](auto& in) { in.problem_solving_min = -1.0; }, "Problem-solving time must be 0 minutes or more."},
      {[](auto& in) { in.ascent_rate_m_per_min = 0.0; }, "Ascent rate must be more than 0 metres per minute."},
      {[](auto& in) { in.stop_min = kNaN; }, "Stop time must be 0 minutes or more."},
      {[](auto& in) { in.cylinder_size_l = 0.0; }, "Cylinder size must be more than 0 litres."},
      {[](auto& in) { in.cylinder_count = 0; }, "Use at least one cylinder."},
      {[](auto& in) { in.altitude_m = -10.0; }, "Altitude must be 0 metres (sea level) or higher."},
      {[](auto& in) { in.stress_factor = 0.9, in.divers = 0, in.altitude_m = -10.0; }, "Stress factor must be 1 or more."},
      {[](auto& in) { in.divers = 0, in.altitude_m = -10.0; }, "Use at least one diver."},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto in = worked_minimum_gas();
    cases[i].change(in);
    const auto result = minimum_gas(in);
    ASSERT_FALSE(result.has_value()) << "case " << i;
    EXPECT_EQ(result.error(), cases[i].message) << "case " << i;
  }
}

// Covers the object form and the array form, with the altitude left off or null. Counts accept
// only integers: 1.0 and 1e2 are refused although their values are whole. A wrong type wins over a
// missing field, as the row with "x" has no cylinderSizeL and yet reports the u32 error.
TEST(GasToolReaders, FormsAndMessages) {
  struct Case {
    const char* json;
    const char* error;  // nullptr: reads
  };
  const Case rmv_cases[] = {
      {R"({"cylinderSizeL": 12, "cylinderCount": 1, "startPressureBar": 200, "endPressureBar": 100,
           "durationMin": 40, "avgDepthM": 15, "waterType": "salt"})", nullptr},
      {R"([12, 1, 200, 100, 40, 15, "salt"])", nullptr},
      {R"([12, 1, 200, 100, 40, 15, "salt", null])", nullptr},
      {R"([12, 1, 200, 100, 40, 15, "salt", 0, 1])", "invalid length 9, expected fewer elements in array"},
      {R"([12, 1, 200, 100, 40, 15])", "invalid length 6, expected struct RmvFromDiveInput with 8 elements"},
      {R"([12, 1.0, 200, 100, 40, 15, "salt"])", "invalid type: floating point `1.0`, expected u32"},
      {R"([12, 1e2, 200, 100, 40, 15, "salt"])", "invalid type: floating point `100.0`, expected u32"},
      {R"([12, -1, 200, 100, 40, 15, "salt"])", "invalid value: integer `-1`, expected u32"},
      {R"([12, 1, 200, 100, 40, 15, "Salt"])", "unknown variant `Salt`, expected one of `salt`, `fresh`, `en13319`"},
      {R"({"cylinderSizeL": 12})", "missing field `cylinderCount`"},
      {R"({"cylinderCount": "x", "waterType": "bad"})", R"(invalid type: string "x", expected u32)"},
      {R"(null)", "invalid type: null, expected struct RmvFromDiveInput"},
  };
  for (const auto& c : rmv_cases) {
    const auto read = deserialize_rmv_from_dive_input(nlohmann::json::parse(c.json));
    if (c.error == nullptr) {
      ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error().message;
      // 12 × 1 × (200 - 100): this figure shows that size, count and pressures landed in their own
      // fields.
      EXPECT_EQ(rmv_from_dive(*read)->gas_used_l, 1200.0);
    } else {
      ASSERT_FALSE(read.has_value()) << c.json;
      EXPECT_EQ(read.error().message, c.error) << c.json;
    }
  }
  // The first row writes the water type as an object with a null value, which reads the same as
  // the plain string. Ten values are too few; the message names 12, the full length, although 11
  // are accepted.
  const Case minimum_cases[] = {
      {R"([40, 6, 20, 2, 2, 1, 9, 3, 12, 1, {"salt": null}])", nullptr},
      {R"([40, 6, 20, 2, 2, 1, 9, 3, 12, 1, "salt", null])", nullptr},
      {R"([40, 6, 20, 2, 1.5, 1, 9, 3, 12, 1, "salt"])", "invalid type: floating point `1.5`, expected u32"},
      {R"([40, 6, 20, 2, 2, 1, 9, 3, 12, 1])", "invalid length 10, expected struct MinimumGasInput with 12 elements"},
      {R"({"targetDepthM": 6})", "missing field `depthM`"},
      {R"(true)", "invalid type: boolean `true`, expected struct MinimumGasInput"},
  };
  for (const auto& c : minimum_cases) {
    const auto read = deserialize_minimum_gas_input(nlohmann::json::parse(c.json));
    if (c.error == nullptr) {
      ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error().message;
      // The worked volume again, since the accepted rows hold the numbers of worked_minimum_gas.
      EXPECT_EQ(minimum_gas(*read)->volume_l, 1796.0);
    } else {
      ASSERT_FALSE(read.has_value()) << c.json;
      EXPECT_EQ(read.error().message, c.error) << c.json;
    }
  }
}

}  // namespace
}  // namespace benthorix::engine::tools
