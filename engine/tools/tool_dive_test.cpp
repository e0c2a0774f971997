/*
 * Pins down the exact messages, the limits and the plan requests of the tool dives. The check
 * tests run tables of values on and just beyond each limit, and the reader tests cover array and
 * object forms as well as error texts. The request test compares a built configuration with the
 * one the plan reader makes from JSON, so a default that changes on one side only shows up here.
 * The series tests replace the planner with small functions to fix the runtime or force a failure,
 * then run the real planner once.
 */
#include "engine/tools/tool_dive.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/plan/run_plan.hpp"

namespace benthorix::engine::tools {
namespace {

using nlohmann::json;

// Gives a passing check a text of its own, so that passes and failures fit in the same table
// column.
std::string text_of(const std::optional<std::string>& message) { return message.value_or("ok"); }

TEST(ToolDiveChecks, DepthAndGas) {
  struct Case {
    double depth_m, o2, he;
    const char* expected;
  };
  // The depth rows hold both ends: 150 passes, 0 does not. The row with 1 % oxygen and 100 %
  // helium also breaks the rule on the sum, but must report helium because that check comes first.
  // The last two rows lie on either side of the rounding allowance.
  const Case cases[] = {
      {30.0, 21.0, 0.0, "ok"},
      {150.0, 21.0, 0.0, "ok"},
      {0.0, 21.0, 0.0, "Dive: depth must be more than 0 and at most 150 m."},
      {150.5, 21.0, 0.0, "Dive: depth must be more than 0 and at most 150 m."},
      {-1.0, 21.0, 0.0, "Dive: depth must be more than 0 and at most 150 m."},
      {NAN, 21.0, 0.0, "Dive: depth must be more than 0 and at most 150 m."},
      {30.0, 0.0, 0.0, "Dive: oxygen must be more than 0 % and at most 100 %."},
      {30.0, 100.5, 0.0, "Dive: oxygen must be more than 0 % and at most 100 %."},
      {30.0, 1.0, 100.0, "Dive: helium must be between 0 % and 100 %."},
      {30.0, 21.0, -0.5, "Dive: helium must be between 0 % and 100 %."},
      {30.0, 60.0, 40.0000000005, "ok"},
      {30.0, 60.0, 40.00001, "Dive: oxygen and helium together cannot exceed 100 %."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(check_dive_depth_and_gas("Dive", c.depth_m, GasMix{c.o2, c.he})), c.expected)
        << c.depth_m << " " << c.o2 << "/" << c.he;
  }
  // A second label shows that the prefix comes from the argument and is not fixed text.
  EXPECT_EQ(text_of(check_dive_depth_and_gas("Next dive", 200.0, GasMix{21.0, 0.0})),
            "Next dive: depth must be more than 0 and at most 150 m.");
}

TEST(ToolDiveChecks, PreviousDiveAndInterval) {
  struct Case {
    PreviousDive dive;
    double interval_min;
    const char* expected;
  };
  const GasMix air{21.0, 0.0};
  // The first two rows take the limits that are included: 300 minutes of bottom time, and
  // intervals of 0 and 10080. The infinite interval must fail like any other value out of range.
  const Case cases[] = {
      {{30.0, 300.0, air}, 0.0, "ok"},
      {{30.0, 20.0, air}, 10080.0, "ok"},
      {{0.0, 20.0, air}, 60.0, "Previous dive: depth must be more than 0 and at most 150 m."},
      {{30.0, 20.0, {21.0, 100.0}}, 60.0, "Previous dive: helium must be between 0 % and 100 %."},
      {{30.0, 0.0, air}, 60.0, "Previous dive: bottom time must be more than 0 and at most 300 minutes."},
      {{30.0, 300.5, air}, 60.0, "Previous dive: bottom time must be more than 0 and at most 300 minutes."},
      {{30.0, 20.0, air}, 10080.5, "Surface interval must be between 0 and 10080 minutes."},
      {{30.0, 20.0, air}, -1.0, "Surface interval must be between 0 and 10080 minutes."},
      {{30.0, 20.0, air}, INFINITY, "Surface interval must be between 0 and 10080 minutes."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(validate_previous_dive(c.dive, c.interval_min)), c.expected)
        << c.dive.depth_m << " " << c.dive.bottom_min << " " << c.interval_min;
  }
}

TEST(ToolDiveChecks, ModelSettings) {
  using input::ThalmannVariant;
  // Altitude comes before the variant here, the reverse of the function under test, so that most
  // calls can leave both out. The water is Fresh because the settings default to Salt, which would
  // hide a water type that was not copied.
  const auto settings = [](ToolAlgorithm algorithm, double gf_low, double gf_high,
                           std::optional<double> altitude_m = std::nullopt,
                           std::optional<ThalmannVariant> variant = std::nullopt) {
    return validate_tool_model_settings(algorithm, gf_low, gf_high, variant, WaterType::Fresh, altitude_m);
  };
  // Thalmann never looks at the factors and plans at 1.0/1.0.
  const auto thalmann = settings(ToolAlgorithm::Thalmann, 0.0, 150.0);
  ASSERT_TRUE(thalmann.has_value());
  EXPECT_EQ(*thalmann, (ToolModelSettings{1.0, 1.0, 0.0, ThalmannVariant::VVal79, WaterType::Fresh,
                                          ToolAlgorithm::Thalmann}));
  // The same factors that Thalmann accepted above are refused for Buhlmann.
  EXPECT_EQ(settings(ToolAlgorithm::Buhlmann, 0.0, 150.0).error(),
            "Gradient factors must be more than 0 and at most 100.");
  EXPECT_EQ(settings(ToolAlgorithm::Buhlmann, 30.0, NAN).error(),
            "Gradient factors must be more than 0 and at most 100.");
  EXPECT_EQ(settings(ToolAlgorithm::Buhlmann, 86.0, 85.0).error(), "GF low cannot be higher than GF high.");
  // Equal factors and an altitude of exactly 6000 m are both still allowed. Comparing with 0.85
  // exactly is sound, since 85.0 / 100.0 rounds to the same double as the literal.
  const auto equal = settings(ToolAlgorithm::Buhlmann, 85.0, 85.0, 6000.0, ThalmannVariant::XValHe9050);
  ASSERT_TRUE(equal.has_value());
  EXPECT_EQ(*equal, (ToolModelSettings{0.85, 0.85, 6000.0, ThalmannVariant::XValHe9050, WaterType::Fresh,
                                       ToolAlgorithm::Buhlmann}));
  // The cast is needed because NAN is a float, and a braced list in a range loop must have a
  // single element type.
  for (double bad : {-1.0, 6000.1, static_cast<double>(NAN)}) {
    EXPECT_EQ(settings(ToolAlgorithm::Buhlmann, 30.0, 70.0, bad).error(), "Altitude must be between 0 and 6000 m.");
    EXPECT_EQ(settings(ToolAlgorithm::Thalmann, 30.0, 70.0, bad).error(), "Altitude must be between 0 and 6000 m.");
  }
  EXPECT_EQ(settings(ToolAlgorithm::Buhlmann, 30.0, 70.0)->altitude_m, 0.0);
}

TEST(ToolDiveReaders, RecordsAndNames) {
  EXPECT_EQ(*deserialize_tool_algorithm(json("thalmann")), ToolAlgorithm::Thalmann);
  // The object form carries the name as its only key, with null as the value.
  EXPECT_EQ(*deserialize_tool_algorithm(json::parse(R"({"buhlmann": null})")), ToolAlgorithm::Buhlmann);
  // Names are matched by case, and the message lists the accepted ones.
  EXPECT_EQ(deserialize_tool_algorithm(json("Buhlmann")).error().message,
            "unknown variant `Buhlmann`, expected `buhlmann` or `thalmann`");
  // In array form the position decides the field, for the dive as well as for the gas inside it.
  EXPECT_EQ(*deserialize_previous_dive(json::parse(R"([30, 20, [32, 0]])")), (PreviousDive{30.0, 20.0, {32.0, 0.0}}));
  EXPECT_EQ(deserialize_previous_dive(json::parse(R"([30, 20])")).error().message,
            "invalid length 2, expected struct PreviousDive with 3 elements");
  // Members of an object may come in any order, so the error names the absent field rather than a
  // position.
  EXPECT_EQ(deserialize_previous_dive(json::parse(R"({"gas": [21, 0], "depthM": 30})")).error().message,
            "missing field `bottomMin`");
  EXPECT_EQ(*deserialize_next_dive(json::parse(R"({"gas": {"o2Percent": 21, "hePercent": 35}, "depthM": 50})")),
            (NextDive{50.0, {21.0, 35.0}}));
  EXPECT_EQ(deserialize_next_dive(json::parse(R"([50])")).error().message,
            "invalid length 1, expected struct NextDive with 2 elements");
  // The outer array holds just the dive, so the length reported is 1 and not the 3 of the inner
  // record.
  EXPECT_EQ(deserialize_previous_with_interval(json::parse(R"([[30, 20, [21, 0]]])")).error().message,
            "invalid length 1, expected struct PreviousWithInterval with 2 elements");
  EXPECT_EQ(*deserialize_previous_with_interval(json::parse(R"({"surfaceIntervalMin": 60, "dive": [30, 20, [21, 0]]})")),
            (PreviousWithInterval{{30.0, 20.0, {21.0, 0.0}}, 60.0}));
}

TEST(ToolDivePlanInput, TheTableOfSettings) {
  // Each value differs from the default in ToolModelSettings, so a setting that is not passed on
  // would be noticed. Thalmann with factors of 0.3 and 0.85 cannot come out of validation, but
  // shows that the builder copies the factors whatever the model is.
  const ToolModelSettings settings{0.3, 0.85, 450.0, input::ThalmannVariant::XValHe8040, WaterType::En13319,
                                   ToolAlgorithm::Thalmann};
  const input::PlanInput plan = tool_dive_plan_input(settings, 42.0, 17.0, 21.0, 35.0);

  // Stops the test on a wrong size, because the next line indexes the vector.
  ASSERT_EQ(plan.levels.size(), 1u);
  EXPECT_EQ(plan.levels[0], (input::DiveLevel{42.0, 17.0, input::LevelTimeMode::Minutes, 3.0}));
  ASSERT_EQ(plan.gases.size(), 1u);
  input::PlannedGas gas;
  gas.o2_percent = 21.0;
  gas.he_percent = 35.0;
  EXPECT_EQ(plan.gases[0], gas);  // volumeMultiplier 1, BottomGas, not offboard, the rest absent
  EXPECT_EQ(plan.gases[0].volume_multiplier, 1.0);
  // A single dive carries no series data; plan_previous_dive adds the preceding dive and the
  // offset afterwards.
  EXPECT_TRUE(plan.preceding_dives.empty());
  EXPECT_FALSE(plan.start_offset_min.has_value());
  EXPECT_FALSE(plan.surface_interval_override_min.has_value());

  const input::PlanConfig& c = plan.config;
  EXPECT_EQ(c.algorithm, input::DecoAlgorithm::Thalmann);
  EXPECT_EQ(c.thalmann_variant, input::ThalmannVariant::XValHe8040);
  EXPECT_EQ(c.gf_low, 0.3);
  EXPECT_EQ(c.gf_high, 0.85);
  EXPECT_EQ(c.water_type, WaterType::En13319);
  EXPECT_EQ(c.altitude_m, 450.0);
  ASSERT_EQ(c.descent_segments.size(), 1u);
  EXPECT_FALSE(c.descent_segments[0].to_depth_m.has_value());
  EXPECT_EQ(c.descent_segments[0].rate_m_per_min, 20.0);
  EXPECT_EQ(c.ascent_rates.max_depth_to_first_stop, 9.0);
  EXPECT_EQ(c.ascent_rates.between_stops, 3.0);
  EXPECT_EQ(c.ascent_rates.last_stop_to_surface, 1.0);
  EXPECT_EQ(c.max_ppo2_bottom, 1.4);
  EXPECT_EQ(c.max_ppo2_deco, 1.6);
  EXPECT_EQ(c.stop_increment_m, 3.0);
  EXPECT_EQ(c.last_stop_depth_m, 3.0);
  EXPECT_EQ(c.min_stop_time_min, 1.0);
  EXPECT_EQ(c.working_sac_l_per_min, 20.0);
  EXPECT_EQ(c.deco_sac_l_per_min, 15.0);
  EXPECT_EQ(c.first_stop_policy, input::FirstStopPolicy::Committed);
  EXPECT_FALSE(c.gf_solver_manual);
  EXPECT_FALSE(c.ccr_mode);
  EXPECT_FALSE(c.include_tissues);
  EXPECT_TRUE(c.ccr_setpoints.empty());
  // Joined into one expectation, so a failure tells that one of these is set but not which.
  EXPECT_FALSE(c.safety_stop || c.air_breaks || c.icd_config || c.gas_reserve || c.overrun_config ||
               c.contingency_config || c.hybrid_config || c.water_temperature_c || c.scrubber_duration_min);
  EXPECT_FALSE(c.ccr_deco_setpoint_bar || c.ccr_loop_mode || c.ccr_o2_working_workload || c.ccr_wing_from_diluent);

  // The same configuration as the plan reader makes of an object holding only the required members
  // and the variant.
  const auto read = input::deserialize_plan_config(json::parse(R"({"algorithm": "Thalmann", "gfLow": 0.3,
      "gfHigh": 0.85, "ccrMode": false, "ccrSetpoints": [], "waterType": "En13319", "altitudeM": 450,
      "thalmannVariant": "XValHe8040"})"));
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(c, *read);
}

TEST(PlanPreviousDive, SeriesRequest) {
  const ToolModelSettings settings{0.5, 0.8, 0.0, input::ThalmannVariant::VVal79, WaterType::Salt,
                                   ToolAlgorithm::Buhlmann};
  const PreviousDive previous{30.0, 25.0, {32.0, 0.0}};
  int planned = 0;
  // Stands in for the planner: it counts its calls, checks that it was handed the previous dive's
  // request, and reports a runtime of 40 minutes. The outcome is otherwise left at its defaults,
  // which count as planned because no unresolvable reason is set.
  const auto forty_minutes = [&](input::PlanInput plan) {
    ++planned;
    EXPECT_EQ(plan, tool_dive_plan_input(settings, 30.0, 25.0, 32.0, 0.0));
    plan::PlanOutcome outcome;
    outcome.summary.total_runtime_min = 40.0;
    return outcome;
  };
  const auto series = plan_previous_dive(settings, 18.0, 21.0, 0.0, previous, 60.0, forty_minutes);
  ASSERT_TRUE(series.has_value()) << series.error();
  EXPECT_EQ(planned, 1);
  input::PlanInput expected = tool_dive_plan_input(settings, 18.0, 1.0, 21.0, 0.0);
  const input::PlanInput previous_request = tool_dive_plan_input(settings, 30.0, 25.0, 32.0, 0.0);
  // The preceding dive starts at minute 0 and has no configuration of its own.
  expected.preceding_dives.push_back(
      input::PrecedingDive{0.0, previous_request.levels, previous_request.gases, std::nullopt});
  expected.start_offset_min = 100.0;
  EXPECT_EQ(*series, expected);

  // The reason and its text "x" must not reach the caller, who gets the fixed message.
  const auto unplannable = [](input::PlanInput) {
    return plan::outcome_without_schedule(plan::UnresolvableReason{plan::UnresolvableKind::DecoNeverClears, "x", {}});
  };
  EXPECT_EQ(plan_previous_dive(settings, 18.0, 21.0, 0.0, previous, 60.0, unplannable).error(),
            "The previous dive could not be planned with these settings.");
  // Through the planner itself: a 40 m air dive of 20 minutes plans.
  const auto real = plan_previous_dive(settings, 18.0, 21.0, 0.0, PreviousDive{40.0, 20.0, {21.0, 0.0}}, 30.0);
  ASSERT_TRUE(real.has_value()) << real.error();
  // Only a lower bound is checked: the interval of 30 plus the bottom time of 20, which the full
  // runtime must exceed. The exact figure would tie this test to the planner's ascent.
  EXPECT_GT(*real->start_offset_min, 30.0 + 20.0);
}

}  // namespace
}  // namespace benthorix::engine::tools
