/*
 * Sends a fixed pair of dives through repetitive_dive_task and compares the loading, the two
 * limits and the JSON text between runs that differ in one or two inputs. series builds the
 * request and run unwraps the result, so a test body holds only what it varies. Many expectations
 * are relations between runs, such as half, smaller or equal, and do not pin the model's exact
 * figures. The last two tests leave that path and call repetitive_loading and the JSON reader
 * directly.
 */
#include "engine/tools/repetitive_dive_tool.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/json_writer.hpp"

namespace benthorix::engine::tools {
namespace {

using nlohmann::json;

// Gradient factors are in percent here. Thalmann variant, water type and altitude keep their
// defaults, so a request means VVal79, salt water and 0 m unless the test changes it.
RepetitiveDiveInput series(double interval_min, ToolAlgorithm algorithm = ToolAlgorithm::Buhlmann,
                           double gf_low = 40.0, double gf_high = 85.0) {
  RepetitiveDiveInput in;
  in.previous = PreviousDive{30.0, 40.0, {32.0, 0.0}};
  in.surface_interval_min = interval_min;
  in.next = NextDive{25.0, {32.0, 0.0}};
  in.algorithm = algorithm;
  in.gf_low = gf_low;
  in.gf_high = gf_high;
  return in;
}

RepetitiveDiveResult run(const RepetitiveDiveInput& in) {
  auto result = repetitive_dive_task(in);
  // The error text is streamed only when the expectation fails, which matters because error() may
  // not be read while a value is present. A failed task still returns a default result, with no
  // limits and zero loading, so the test goes on and reports its own mismatches too.
  EXPECT_TRUE(result.has_value()) << result.error();
  return result.value_or(RepetitiveDiveResult{});
}

// The CNS clock halves every 90 minutes at the surface: 90 min leaves 1/2 and 180 min leaves 1/4
// of the value at the end of the dive. That end value and the OTU must be identical in the three
// runs, since the interval may touch neither.
TEST(RepetitiveDiveTool, OxygenClocks) {
  const RepetitiveDiveResult now = run(series(0.0));
  EXPECT_GT(now.loading.cns_after_dive_percent, 1.0);
  EXPECT_EQ(now.loading.cns_now_percent, now.loading.cns_after_dive_percent);
  const RepetitiveDiveResult half = run(series(90.0));
  const RepetitiveDiveResult quarter = run(series(180.0));
  EXPECT_EQ(half.loading.cns_after_dive_percent, now.loading.cns_after_dive_percent);
  EXPECT_DOUBLE_EQ(half.loading.cns_now_percent, now.loading.cns_after_dive_percent / 2.0);
  EXPECT_DOUBLE_EQ(quarter.loading.cns_now_percent, now.loading.cns_after_dive_percent / 4.0);
  EXPECT_GT(now.loading.otu, 0.0);
  EXPECT_EQ(half.loading.otu, now.loading.otu);
  EXPECT_EQ(quarter.loading.otu, now.loading.otu);
}

TEST(RepetitiveDiveTool, LimitsAndLoading) {
  for (ToolAlgorithm algorithm : {ToolAlgorithm::Buhlmann, ToolAlgorithm::Thalmann}) {
    const RepetitiveDiveResult soon = run(series(0.0, algorithm));
    const RepetitiveDiveResult week = run(series(10080.0, algorithm));
    ASSERT_TRUE(week.fresh_ndl_min.has_value());
    ASSERT_TRUE(week.next_ndl_min.has_value());
    EXPECT_EQ(soon.fresh_ndl_min, week.fresh_ndl_min);
    // After 10080 min, which is seven days, a trace of the first dive may still cost one minute.
    // The two lines together allow next = fresh or next = fresh - 1; adding 1 on the left keeps
    // the unsigned values from being subtracted.
    EXPECT_LE(*week.next_ndl_min, *week.fresh_ndl_min);
    EXPECT_GE(*week.next_ndl_min + 1, *week.fresh_ndl_min);
    ASSERT_TRUE(soon.next_ndl_min.has_value());
    EXPECT_LT(*soon.next_ndl_min, *soon.fresh_ndl_min);
    EXPECT_EQ(week.cap_min, 300u);
    // A week later the tissues are back near surface saturation, never empty.
    EXPECT_GT(week.loading.leading_loading_percent, 0.0);
    EXPECT_LT(week.loading.leading_loading_percent, soon.loading.leading_loading_percent);
  }
  // Near surface saturation on ZHL-16C at GF high 1.0: about 0.75 bar against an M-value near 3 bar.
  const RepetitiveDiveResult rested = run(series(10080.0, ToolAlgorithm::Buhlmann, 100.0, 100.0));
  // 0.75 / 3 is about 25 %, inside the band. A ratio left unscaled at 0.25 would fall below 20 and
  // fail.
  EXPECT_GT(rested.loading.leading_loading_percent, 20.0);
  EXPECT_LT(rested.loading.leading_loading_percent, 80.0);
}

// A lower GF high lowers the surfacing limit, so the same tissue fills more of it. With P = 1 and
// M = 3 bar the limit is 2.7 bar at 85 and 2.4 bar at 70; a tension of 1.8 bar is then 66.7 % and
// 75 %.
TEST(RepetitiveDiveTool, GradientFactorHigh) {
  const double gf85 = run(series(60.0, ToolAlgorithm::Buhlmann, 40.0, 85.0)).loading.leading_loading_percent;
  const double gf70 = run(series(60.0, ToolAlgorithm::Buhlmann, 40.0, 70.0)).loading.leading_loading_percent;
  EXPECT_GT(gf70, gf85);
  const std::string thalmann = core::write_json(
      repetitive_dive_result_json(run(series(60.0, ToolAlgorithm::Thalmann, 40.0, 85.0))));
  // A GF low of 0 and a GF high of 150 would be refused for Bühlmann. Thalmann must neither check
  // nor use them, so the whole JSON text stays the same.
  EXPECT_EQ(core::write_json(repetitive_dive_result_json(run(series(60.0, ToolAlgorithm::Thalmann, 0.0, 150.0)))),
            thalmann);
}

TEST(RepetitiveDiveTool, ShallowNextDiveAndText) {
  auto shallow = series(60.0);
  shallow.next.depth_m = 3.0;
  const RepetitiveDiveResult r = run(shallow);
  // At 3 m neither search finds a limit within the 300 min cap, and both report none instead of
  // the cap itself.
  EXPECT_EQ(r.next_ndl_min, std::nullopt);
  EXPECT_EQ(r.fresh_ndl_min, std::nullopt);
  EXPECT_EQ(r.cap_min, 300u);
  const std::string text = core::write_json(repetitive_dive_result_json(r));
  // Matching raw text pins the key order and the explicit nulls, which a parsed object would not
  // show.
  EXPECT_NE(text.find(R"(,"nextNdlMin":null,"freshNdlMin":null,"capMin":300,"leadingLoadingPercent":)"),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.starts_with(R"({"cnsAfterDivePercent":)")) << text;

  const std::string limited = core::write_json(repetitive_dive_result_json(run(series(60.0))));
  const json parsed = json::parse(limited);
  // The parser calls a number unsigned only when it is written without a decimal point, so a limit
  // printed as 25.0 would fail here.
  EXPECT_TRUE(parsed.at("nextNdlMin").is_number_unsigned()) << limited;
  EXPECT_TRUE(parsed.at("freshNdlMin").is_number_unsigned()) << limited;
}

TEST(RepetitiveDiveTool, ChecksInOrder) {
  struct Case {
    RepetitiveDiveInput in;
    const char* expected;
  };
  // This request is wrong twice, in next depth and in gradient factors, and the two copies below
  // add a third fault. The expected message therefore shows which check runs first.
  auto deep_next = series(60.0, ToolAlgorithm::Buhlmann, 0.0, 0.0);
  deep_next.next.depth_m = 200.0;
  auto bad_previous = deep_next;
  bad_previous.previous.gas.o2_percent = 0.0;
  auto bad_interval = deep_next;
  bad_interval.surface_interval_min = 10080.5;
  auto next_gas = series(60.0);
  // The sum is 100.00001 %, just over the limit, so the check leaves no tolerance of that size.
  next_gas.next.gas = {60.0, 40.00001};
  auto altitude = series(60.0);
  altitude.altitude_m = -1.0;
  const Case cases[] = {
      {bad_previous, "Previous dive: oxygen must be more than 0 % and at most 100 %."},
      {bad_interval, "Surface interval must be between 0 and 10080 minutes."},
      {deep_next, "Next dive: depth must be more than 0 and at most 150 m."},
      {next_gas, "Next dive: oxygen and helium together cannot exceed 100 %."},
      {series(60.0, ToolAlgorithm::Buhlmann, 0.0, 85.0), "Gradient factors must be more than 0 and at most 100."},
      {altitude, "Altitude must be between 0 and 6000 m."},
  };
  for (const auto& c : cases) {
    const auto result = repetitive_dive_task(c.in);
    ASSERT_FALSE(result.has_value()) << c.expected;
    EXPECT_EQ(result.error(), c.expected);
  }
}

TEST(RepetitiveLoading, Guards) {
  const ToolModelSettings settings{0.4, 0.85, 0.0, input::ThalmannVariant::VVal79, WaterType::Salt,
                                   ToolAlgorithm::Buhlmann};
  input::PlanInput fresh = tool_dive_plan_input(settings, 30.0, 1.0, 21.0, 0.0);
  EXPECT_EQ(repetitive_loading(fresh).error(), "The previous dive could not be replayed.");
  // The same plan, already refused for its replay, now gets the algorithm message, so the
  // algorithm is judged first.
  fresh.config.algorithm = input::DecoAlgorithm::VpmB;
  EXPECT_EQ(repetitive_loading(fresh).error(), "Repetitive loading is available for Bühlmann and Thalmann only.");
}

// The array form needs all nine values, even though two may be null: eight are refused. In the
// object form the optional thalmannVariant is passed over, and waterType is the missing field
// reported. A bad value is reported before later missing fields, as with `vpm`.
TEST(RepetitiveDiveTool, Reader) {
  const auto read = deserialize_repetitive_dive_input(
      json::parse(R"([[30, 40, [32, 0]], 60, [25, [32, 0]], "buhlmann", 40, 85, "XValHe9050", "en13319", 300])"));
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(read->thalmann_variant, input::ThalmannVariant::XValHe9050);
  EXPECT_EQ(read->water_type, WaterType::En13319);
  EXPECT_EQ(read->altitude_m, 300.0);
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"surfaceIntervalMin": 60})", "missing field `previous`"},
      {R"({"previous": [30, 40, [32, 0]]})", "missing field `surfaceIntervalMin`"},
      {R"({"previous": [30, 40, [32, 0]], "surfaceIntervalMin": 60})", "missing field `next`"},
      {R"({"previous": [30, 40, [32, 0]], "surfaceIntervalMin": 60, "next": [25, [32, 0]], "algorithm": "thalmann",
           "gfLow": 0, "gfHigh": 0})",
       "missing field `waterType`"},
      {R"([[30, 40, [32, 0]], 60, [25, [32, 0]], "buhlmann", 40, 85, null, "salt"])",
       "invalid length 8, expected struct RepetitiveDiveInput with 9 elements"},
      {R"({"previous": [30, 40, [32, 0]], "surfaceIntervalMin": 60, "next": [25, [32, 0]], "algorithm": "vpm"})",
       "unknown variant `vpm`, expected `buhlmann` or `thalmann`"},
  };
  for (const auto& c : cases) {
    const auto result = deserialize_repetitive_dive_input(json::parse(c.json));
    ASSERT_FALSE(result.has_value()) << c.json;
    EXPECT_EQ(result.error().message, c.error) << c.json;
  }
}

}  // namespace
}  // namespace benthorix::engine::tools
