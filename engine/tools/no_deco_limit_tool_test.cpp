/*
 * Checks the no-stop limit against the planner itself: the limit must plan without a stop, and one
 * minute more must need one. Other tests cover the two extremes, no limit up to the cap and a
 * limit of zero, and how an earlier dive shortens the limit. The mix figures are compared with a
 * direct evaluation, and rows with several faults pin the order of the checks. One helper builds
 * the input and another runs the task and reports a failure, so the tests can work on plain
 * results.
 */
#include "engine/tools/no_deco_limit_tool.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/json_writer.hpp"
#include "engine/plan/run_plan.hpp"
#include "engine/tools/mix_evaluation.hpp"

namespace benthorix::engine::tools {
namespace {

using nlohmann::json;

// Gradient factors default to 100 percent, the same setting as the 1.0 fractions in the plan
// request that plan_has_stop() writes. Comparing the two is only meaningful while they agree.
NoDecoLimitInput dive(double depth_m, GasMix gas = {21.0, 0.0}, ToolAlgorithm algorithm = ToolAlgorithm::Buhlmann,
                      double gf_low = 100.0, double gf_high = 100.0) {
  NoDecoLimitInput in;
  in.depth_m = depth_m;
  in.gas = gas;
  in.algorithm = algorithm;
  in.gf_low = gf_low;
  in.gf_high = gf_high;
  return in;
}

// A function that returns a value cannot use the ASSERT macros, so a failed task is recorded and
// an empty result returned. The test then continues with no limits and usually fails again further
// on.
NoDecoLimitResult limit(const NoDecoLimitInput& in) {
  auto result = no_deco_limit_task(in);
  EXPECT_TRUE(result.has_value()) << result.error();
  return result.value_or(NoDecoLimitResult{});
}

// Whether the planner, given the dive as a plan request written by hand with the tools' settings,
// schedules a decompression stop.
bool plan_has_stop(const char* algorithm, double depth_m, std::uint32_t bottom_min) {
  // The request uses the planner's own spelling and units: factors as fractions and names such as
  // Salt, where the tool takes percentages and lowercase salt. std::to_string gives 30.000000,
  // which is a valid JSON number.
  const std::string text = R"({"levels": [{"depthM": )" + std::to_string(depth_m) + R"(, "bottomTimeMin": )" +
                           std::to_string(bottom_min) + R"(}],
      "gases": [{"o2Percent": 21, "hePercent": 0, "useType": "BottomGas"}],
      "config": {"algorithm": ")" + algorithm + R"(", "gfLow": 1.0, "gfHigh": 1.0, "ccrMode": false,
                 "ccrSetpoints": [], "waterType": "Salt", "altitudeM": 0, "thalmannVariant": "VVal79"}})";
  auto plan = input::deserialize_plan_input(json::parse(text));
  EXPECT_TRUE(plan.has_value()) << plan.error().message;
  const plan::PlanOutcome outcome = plan::run_plan(std::move(*plan));
  // An unresolvable plan must not pass for a dive without stops merely because it has no stop row.
  EXPECT_FALSE(outcome.summary.unresolvable.has_value());
  for (const auto& row : outcome.steps)
    if (row.step_type == core::StepType::Stop) return true;
  return false;
}

TEST(NoDecoLimitTool, AgreesWithThePlanner) {
  struct Case {
    ToolAlgorithm algorithm;
    const char* plan_algorithm;
  };
  // Both algorithms go through the same steps, since each has its own model and compartment count.
  for (const Case c : {Case{ToolAlgorithm::Buhlmann, "Buhlmann"}, Case{ToolAlgorithm::Thalmann, "Thalmann"}}) {
    const NoDecoLimitResult r = limit(dive(30.0, {21.0, 0.0}, c.algorithm));
    ASSERT_TRUE(r.ndl_min.has_value()) << c.plan_algorithm;
    // A loose range that catches absurd limits for air at 30 m; the exact value is settled by the
    // two plans below.
    EXPECT_GT(*r.ndl_min, 5u) << c.plan_algorithm;
    EXPECT_LT(*r.ndl_min, 40u) << c.plan_algorithm;
    EXPECT_EQ(r.ndl_min, r.fresh_ndl_min);
    EXPECT_EQ(r.cap_min, 300u);
    // Together these two lines prove that the limit is the longest whole minute: n minutes plan
    // without a stop and n + 1 do not. Either line alone would also accept a limit that is too
    // short or too long.
    EXPECT_FALSE(plan_has_stop(c.plan_algorithm, 30.0, *r.ndl_min)) << c.plan_algorithm;
    EXPECT_TRUE(plan_has_stop(c.plan_algorithm, 30.0, *r.ndl_min + 1)) << c.plan_algorithm;
    ASSERT_TRUE(r.limiting_compartment.has_value());
    EXPECT_GE(*r.limiting_compartment, 1u);
    // Bühlmann has 16 compartments here and Thalmann 9. Numbers start at 1, so an index passed on
    // unshifted could show up as 0.
    EXPECT_LE(*r.limiting_compartment, c.algorithm == ToolAlgorithm::Buhlmann ? 16u : 9u);
  }
}

TEST(NoDecoLimitTool, BeyondTheCapAndNoLimitAtAll) {
  // At 3 m the search reaches its cap of 300 minutes without a stop, so there is no limit and no
  // compartment that sets one.
  const NoDecoLimitResult shallow = limit(dive(3.0));
  EXPECT_EQ(shallow.ndl_min, std::nullopt);
  EXPECT_EQ(shallow.fresh_ndl_min, std::nullopt);
  EXPECT_EQ(shallow.cap_min, 300u);
  EXPECT_EQ(shallow.limiting_compartment, std::nullopt);
  // The ppO2 goes through the same writer instead of being typed as digits, so the text comparison
  // does not depend on its value.
  EXPECT_EQ(core::write_json(no_deco_limit_result_json(shallow)),
            R"({"ndlMin":null,"capMin":300,"freshNdlMin":null,"limitingCompartment":null,"ppo2Bar":)" +
                core::write_json(json(shallow.ppo2_bar)) + R"(,"warnings":[]})");

  // At 150 m the limit is 0, a real answer that must stay distinct from the missing limit above.
  // The compartment is empty in both cases, so it cannot be used to tell them apart.
  const NoDecoLimitResult deep = limit(dive(150.0));
  EXPECT_EQ(deep.ndl_min, 0u);
  EXPECT_EQ(deep.fresh_ndl_min, 0u);
  EXPECT_EQ(deep.limiting_compartment, std::nullopt);
  EXPECT_TRUE(core::write_json(no_deco_limit_result_json(deep))
                  .starts_with(R"({"ndlMin":0,"capMin":300,"freshNdlMin":0,"limitingCompartment":null,)"));
}

TEST(NoDecoLimitTool, AfterAPreviousDive) {
  const NoDecoLimitInput fresh = dive(30.0, {21.0, 0.0}, ToolAlgorithm::Buhlmann, 50.0, 80.0);
  const NoDecoLimitResult first = limit(fresh);
  ASSERT_TRUE(first.fresh_ndl_min.has_value());

  auto soon = fresh;
  // 30 minutes at 40 m with no surface interval leaves the most gas from that dive in the tissues,
  // so the limit must be strictly shorter.
  soon.previous = PreviousWithInterval{{40.0, 30.0, {21.0, 0.0}}, 0.0};
  const NoDecoLimitResult after = limit(soon);
  // The fresh limit ignores the earlier dive, so adding one must leave it unchanged.
  EXPECT_EQ(after.fresh_ndl_min, first.fresh_ndl_min);
  ASSERT_TRUE(after.ndl_min.has_value());
  EXPECT_LT(*after.ndl_min, *first.fresh_ndl_min);

  auto week = soon;
  // 10080 minutes are seven days, the longest interval accepted.
  week.previous->surface_interval_min = 10080.0;
  const NoDecoLimitResult later = limit(week);
  ASSERT_TRUE(later.ndl_min.has_value());
  // After a week the limit may equal the fresh one or be one minute shorter, but not longer. With
  // a fresh limit of 15, for example, 14 and 15 pass.
  EXPECT_LE(*later.ndl_min, *first.fresh_ndl_min);
  EXPECT_GE(*later.ndl_min + 1, *first.fresh_ndl_min);
}

TEST(NoDecoLimitTool, MixFiguresAreTheEvaluation) {
  // The dives include one with a limit of 0 and one with 50 % oxygen at 40 m, well above 1.4 bar.
  // Both must still return a result with the evaluation's warnings.
  for (const NoDecoLimitInput& in : {dive(30.0, {32.0, 0.0}), dive(150.0), dive(40.0, {50.0, 0.0})}) {
    auto with_water = in;
    // Fresh water and 1500 m differ from the defaults, so the ppO2 would not match if either were
    // lost on the way to the evaluation.
    with_water.water_type = WaterType::Fresh;
    with_water.altitude_m = 1500.0;
    const NoDecoLimitResult r = limit(with_water);
    const AnalysisResult mix = evaluate_mix_at_depth(
        AnalysisInput{in.gas, in.depth_m, 1.4, WaterType::Fresh, 1500.0, std::nullopt});
    EXPECT_EQ(r.ppo2_bar, mix.ppo2) << in.depth_m;
    EXPECT_EQ(r.warnings, mix.warnings) << in.depth_m;
  }
  EXPECT_FALSE(limit(dive(150.0)).warnings.empty());  // limit 0, and the mix is unsuitable
}

TEST(NoDecoLimitTool, ChecksInOrder) {
  struct Case {
    NoDecoLimitInput in;
    const char* expected;
  };
  // The zero gradient factors are wrong as well, so getting the bottom-time message shows that the
  // previous dive is checked before the model settings.
  auto bad_previous = dive(30.0, {21.0, 0.0}, ToolAlgorithm::Buhlmann, 0.0, 0.0);
  bad_previous.previous = PreviousWithInterval{{30.0, 0.0, {21.0, 0.0}}, 60.0};
  // The dive itself is valid here, so only the interval of -1 minute can cause the message.
  auto bad_interval = dive(30.0);
  bad_interval.previous = PreviousWithInterval{{30.0, 20.0, {21.0, 0.0}}, -1.0};
  auto bad_altitude = dive(30.0);
  bad_altitude.altitude_m = 6000.1;
  // The first row has a bad depth, gas and gradient factors and reports the depth. The prefixes
  // Dive and Previous dive tell which dive a message is about. The row with factors 0 and 150 gets
  // the range message, ahead of the comparison between low and high.
  const Case cases[] = {
      {dive(150.5, {0.0, 0.0}, ToolAlgorithm::Buhlmann, 0.0, 0.0), "Dive: depth must be more than 0 and at most 150 m."},
      {dive(30.0, {21.0, 100.0}), "Dive: helium must be between 0 % and 100 %."},
      {bad_previous, "Previous dive: bottom time must be more than 0 and at most 300 minutes."},
      {bad_interval, "Surface interval must be between 0 and 10080 minutes."},
      {dive(30.0, {21.0, 0.0}, ToolAlgorithm::Buhlmann, 0.0, 150.0),
       "Gradient factors must be more than 0 and at most 100."},
      {dive(30.0, {21.0, 0.0}, ToolAlgorithm::Buhlmann, 86.0, 85.0), "GF low cannot be higher than GF high."},
      {bad_altitude, "Altitude must be between 0 and 6000 m."},
  };
  for (const auto& c : cases) {
    const auto result = no_deco_limit_task(c.in);
    ASSERT_FALSE(result.has_value()) << c.expected;
    EXPECT_EQ(result.error(), c.expected);
  }
  // Thalmann ignores factors that Bühlmann refuses.
  EXPECT_TRUE(no_deco_limit_task(dive(30.0, {21.0, 0.0}, ToolAlgorithm::Thalmann, 0.0, 150.0)).has_value());
}

TEST(NoDecoLimitTool, Reader) {
  // Gradient factors of 0 are read without complaint, because the reader judges form and leaves
  // ranges to the task. The nulls keep the later values in their places.
  const auto read = deserialize_no_deco_limit_input(
      json::parse(R"([30, [21, 0], "thalmann", 0, 0, null, "salt", null, {"dive": [30, 20, [21, 0]],
                      "surfaceIntervalMin": 60}])"));
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(read->algorithm, ToolAlgorithm::Thalmann);
  EXPECT_FALSE(read->thalmann_variant.has_value());
  ASSERT_TRUE(read->previous.has_value());
  EXPECT_EQ(read->previous->surface_interval_min, 60.0);

  struct Case {
    const char* json;
    const char* error;
  };
  // Each of the first six rows adds one field to the row before, which walks through the required
  // fields in declared order. The variant name is matched with its capitals, so vval79 is refused.
  // The array of 5 is too short because waterType comes seventh.
  const Case cases[] = {
      {R"({})", "missing field `depthM`"},
      {R"({"depthM": 30})", "missing field `gas`"},
      {R"({"depthM": 30, "gas": [21, 0]})", "missing field `algorithm`"},
      {R"({"depthM": 30, "gas": [21, 0], "algorithm": "buhlmann"})", "missing field `gfLow`"},
      {R"({"depthM": 30, "gas": [21, 0], "algorithm": "buhlmann", "gfLow": 30})", "missing field `gfHigh`"},
      {R"({"depthM": 30, "gas": [21, 0], "algorithm": "buhlmann", "gfLow": 30, "gfHigh": 70})",
       "missing field `waterType`"},
      {R"({"depthM": 30, "gas": [21, 0], "algorithm": "buhlmann", "gfLow": 30, "gfHigh": 70, "waterType": "salt",
           "thalmannVariant": "vval79"})",
       "unknown variant `vval79`, expected one of `VVal79`, `XValHe8023`, `XValHe9023`, `XValHe8040`, `XValHe9040`, "
       "`XValHe8050`, `XValHe9050`"},
      {R"([30, [21, 0], "buhlmann", 30, 70])", "invalid length 5, expected struct NoDecoLimitInput with 9 elements"},
      {R"("dive")", R"(invalid type: string "dive", expected struct NoDecoLimitInput)"},
  };
  for (const auto& c : cases) {
    const auto result = deserialize_no_deco_limit_input(json::parse(c.json));
    ASSERT_FALSE(result.has_value()) << c.json;
    EXPECT_EQ(result.error().message, c.error) << c.json;
  }
  // The algorithm may be a map with a null value, null counts as absent for the optional fields,
  // and the unknown key other is ignored.
  const auto object = deserialize_no_deco_limit_input(json::parse(R"({"depthM": 30, "gas": [21, 0],
      "algorithm": {"buhlmann": null}, "gfLow": 30, "gfHigh": 70, "waterType": "fresh", "thalmannVariant": null,
      "altitudeM": null, "previous": null, "other": 1})"));
  ASSERT_TRUE(object.has_value()) << object.error().message;
  EXPECT_FALSE(object->previous.has_value());
  EXPECT_FALSE(object->altitude_m.has_value());
}

}  // namespace
}  // namespace benthorix::engine::tools
