/*
 * Pins down the defaults of the plan structs, the independence of copies, and what the
 * configuration reader stores. The reader tests start from a minimal valid JSON object and a
 * matching expected struct, change both in parallel and compare whole configurations, so an
 * unintended change to some other member fails too. A last test fills the full array form and
 * checks its members one by one, which ties the field table to the declared order.
 */
#include "engine/input/plan_config.hpp"

#include <gtest/gtest.h>

#include "engine/input/plan_input.hpp"

namespace benthorix::engine::input {
namespace {

TEST(PlanConfig, DefaultsOfOmittedMembers) {
  const PlanConfig config;
  // Must stop the test on failure, because the next lines index element 0.
  ASSERT_EQ(config.descent_segments.size(), 1u);
  EXPECT_FALSE(config.descent_segments[0].to_depth_m.has_value());
  EXPECT_EQ(config.descent_segments[0].rate_m_per_min, 20.0);
  // The extra parentheses keep the commas of the braced value from being taken as macro argument
  // separators.
  EXPECT_EQ(config.ascent_rates, (AscentRates{9.0, 3.0, 1.0}));
  EXPECT_EQ(config.max_ppo2_bottom, 1.4);
  EXPECT_EQ(config.max_ppo2_deco, 1.6);
  EXPECT_EQ(config.stop_increment_m, 3.0);
  EXPECT_EQ(config.last_stop_depth_m, 3.0);
  EXPECT_EQ(config.min_stop_time_min, 1.0);
  EXPECT_EQ(config.working_sac_l_per_min, 20.0);
  EXPECT_EQ(config.deco_sac_l_per_min, 15.0);
  EXPECT_EQ(config.thalmann_variant, ThalmannVariant::VVal79);
  EXPECT_EQ(config.first_stop_policy, FirstStopPolicy::Committed);
  EXPECT_TRUE(std::holds_alternative<LoopMode::Setpoint>(config.loop_mode.value));
  EXPECT_FALSE(config.gf_solver_manual);
  EXPECT_FALSE(config.include_tissues);
  // One engaged optional is enough to fail this, and the message shows the whole expression rather
  // than the member at fault.
  EXPECT_FALSE(config.icd_config || config.ccr_deco_setpoint_bar || config.ccr_loop_volume_l ||
               config.ccr_mask_clear_count || config.ccr_wing_from_diluent || config.ccr_o2_working_workload ||
               config.ccr_loop_mode || config.hybrid_config || config.air_breaks || config.gas_reserve ||
               config.overrun_config || config.contingency_config || config.safety_stop ||
               config.water_temperature_c);
}

TEST(PlanConfig, CopyIsDeep) {
  PlanConfig source;
  source.ccr_setpoints.push_back({1.3, SetpointSwitch::at_depth(6.0)});
  source.overrun_config = OverrunConfig{true, {{5.0, 3.0}}};
  source.hybrid_config = HybridPlanConfig{};
  // The inner optional is filled as well, so the copy is tested two levels down.
  source.hybrid_config->frontier_config = FrontierConfig{};

  PlanConfig copy = source;
  // Equality is established first, so the differences checked below can come only from the edits
  // to the copy.
  ASSERT_EQ(copy, source);
  copy.ccr_setpoints[0].ppo2_bar = 1.0;
  copy.descent_segments[0].rate_m_per_min = 10.0;
  copy.overrun_config->rows.push_back({1.0, 1.0});
  // If the list were shared, the source would drop from its seven default values to none.
  copy.hybrid_config->frontier_config->lambda_values.clear();

  EXPECT_EQ(source.ccr_setpoints[0].ppo2_bar, 1.3);
  EXPECT_EQ(source.descent_segments[0].rate_m_per_min, 20.0);
  EXPECT_EQ(source.overrun_config->rows.size(), 1u);
  EXPECT_EQ(source.hybrid_config->frontier_config->lambda_values.size(), 7u);
}

TEST(PlanInput, DefaultsOfOmittedMembers) {
  // Built without the reader, so these values come from the member initialisers alone.
  const DiveLevel level;
  EXPECT_EQ(level.time_mode, LevelTimeMode::Minutes);
  EXPECT_EQ(level.ndl_margin_min, 3.0);
  const PlanInput input;
  EXPECT_TRUE(input.preceding_dives.empty());
  EXPECT_FALSE(input.start_offset_min || input.surface_interval_override_min);
  EXPECT_FALSE(PrecedingDive{}.config.has_value());
}

}  // namespace
}  // namespace benthorix::engine::input

namespace benthorix::engine::input {
namespace {

using nlohmann::json;

// Holds exactly the seven required keys, so removing one would make the reads built on it fail.
// The altitude is a JSON integer, which is read as the double 0.0.
const json kRequired = json::parse(R"({"algorithm": "Buhlmann", "gfLow": 0.3, "gfHigh": 0.8, "ccrMode": false,
                                       "ccrSetpoints": [], "waterType": "Salt", "altitudeM": 0})");

// Just the two gradient factors need setting: the other five required members in kRequired equal
// the initial values of PlanConfig.
PlanConfig required_only() {
  PlanConfig config;
  config.gf_low = 0.3;
  config.gf_high = 0.8;
  return config;
}

TEST(PlanConfig, ReaderStoresWhatItReads) {
  // Works on a copy of kRequired, so cases stay independent. Assigning by key replaces or adds:
  // {"gfLow", 40} overwrites 0.3, while "ccrLoopVolumeL" becomes a new member.
  const auto with = [](std::initializer_list<std::pair<const char*, json>> members) {
    json value = kRequired;
    for (const auto& [key, member] : members) value[key] = member;
    return value;
  };
  // The counterpart of the JSON builder: it applies a change to the minimal expected
  // configuration, leaving the other members at their defaults.
  const auto expect = [](auto&& change) {
    PlanConfig config = required_only();
    change(config);
    return config;
  };
  struct Case {
    const char* what;
    json value;
    PlanConfig expected;
  };
  // The miscased keys carry values their real members would refuse, a string for gfLow and null
  // for loopMode, so the case passes only if keys are matched with exact case. The percentage case
  // shows that 40 is stored as 40.0 and not scaled to 0.4.
  const Case cases[] = {
      {"seven required members", kRequired, required_only()},
      {"unknown and miscased keys", with({{"vpmConservatism", 2}, {"GfLow", "x"}, {"loopmode", nullptr}}),
       required_only()},
      {"null optional members", with({{"ccrLoopVolumeL", nullptr}, {"icdConfig", nullptr}, {"hybridConfig", nullptr},
                                      {"ccrMaskClearCount", nullptr}, {"ccrO2DecoWorkload", nullptr},
                                      {"safetyStop", nullptr}, {"waterTemperatureC", nullptr}}),
       required_only()},
      {"percentage gradient factor", with({{"gfLow", 40}}), expect([](PlanConfig& c) { c.gf_low = 40.0; })},
      {"counts", with({{"ccrMaskClearCount", 2}, {"ccrDiluentFlushCount", 4294967295u}}),
       expect([](PlanConfig& c) {
         c.ccr_mask_clear_count = 2;
         // The largest 32-bit unsigned value, which must survive without wrapping or being
         // refused.
         c.ccr_diluent_flush_count = 4294967295u;
       })},
      {"stored zeros and negatives", with({{"ccrLoopVolumeL", 0}, {"ccrGasReserveMultiple", -1},
                                           {"stopIncrementM", 0}, {"ccrMaskClearCount", 0}}),
       expect([](PlanConfig& c) {
         // An engaged optional holding zero differs from an empty one, so this fails if zero is
         // treated as absent.
         c.ccr_loop_volume_l = 0.0;
         c.ccr_gas_reserve_multiple = -1.0;
         c.stop_increment_m = 0.0;
         c.ccr_mask_clear_count = 0;
       })},
      {"enumerations", with({{"algorithm", {{"ThalmannGfSolver", nullptr}}}, {"thalmannVariant", "XValHe9050"},
                             {"waterType", "En13319"}, {"ccrLoopMode", "ManualCmf"},
                             {"ccrO2WorkingWorkload", "Extreme"}}),
       expect([](PlanConfig& c) {
         // The JSON here is an object with one key naming the enumerator and a null value,
         // accepted as well as the plain string used for the other enumerations.
         c.algorithm = DecoAlgorithm::ThalmannGfSolver;
         c.thalmann_variant = ThalmannVariant::XValHe9050;
         c.water_type = WaterType::En13319;
         c.ccr_loop_mode = CcrLoopKind::ManualCmf;
         c.ccr_o2_working_workload = Workload::Extreme;
       })},
      {"flags", with({{"gfSolverManual", true}, {"includeTissues", true}, {"ccrSuitFromDiluent", false}}),
       expect([](PlanConfig& c) {
         c.gf_solver_manual = true;
         c.include_tissues = true;
         c.ccr_suit_from_diluent = false;
       })},
      {"nested records", with({{"icdConfig", json::array({true, 20, true, 15, true, 0.5, true, 0.5, true, true, 2})},
                               {"loopMode", {{"kind", "manual"}, {"target_ppo2_bar", 1.1}}},
                               {"descentSegments", json::array()}}),
       expect([](PlanConfig& c) {
         // The eleven array elements spell out the defaults, so the result equals the built-in
         // configuration although the member was given.
         c.icd_config = default_icd_check_config();
         c.loop_mode = LoopMode{LoopMode::Manual{1.1, std::nullopt}};
         // An empty list that is present replaces the default single segment instead of falling
         // back to it.
         c.descent_segments.clear();
       })},
      {"array of eight", json::array({"Buhlmann", 0.3, 0.8, false, false, json::array(), "Salt", 0}),
       required_only()},
  };
  for (const Case& c : cases) {
    const auto read = deserialize_plan_config(c.value);
    ASSERT_TRUE(read.has_value()) << c.what << ": " << read.error().message;
    EXPECT_EQ(*read, c.expected) << c.what;
  }
}

TEST(PlanConfig, ArrayOfFiftyTwoHoldsEveryPositionInDeclaredOrder) {
  // Every position given a value that differs from its default, so a shifted position shows.
  const json positions = json::parse(R"([
    "Thalmann", 0.2, 0.9, true, true, [[1.2, {"type": "atTime", "value": 5}]], "Fresh", 120,
    [[30, 15]], [10, 4, 2], 1.3, 1.5, 2, 4, 2, [false, 1, false, 2, false, 3, false, 4, false, false, 5],
    21, 16, "XValHe8023", "Continuous", 1.2, 31, 23, 11, 0.9, 7, 1.5, 3, 200, 6, 3, 1.5, 2, 2.5, 5, false,
    4, true, 10, "Moderate", "Extreme", "SemiClosed", [0.6], true, [true, null, 90, 20, 5, 1, 0.6], 240,
    [["Halves"]], [true, [[5, 3]]], ["manual", 1.2], [true, 0.8], [5, 3], 12
  ])");
  // Checks the literal itself: a shorter array could still be read, with its missing tail silently
  // defaulted.
  ASSERT_EQ(positions.size(), 52u);
  const auto read = deserialize_plan_config(positions);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  const PlanConfig& c = *read;
  EXPECT_EQ(c.algorithm, DecoAlgorithm::Thalmann);
  EXPECT_EQ(c.gf_low, 0.2);
  EXPECT_EQ(c.gf_high, 0.9);
  EXPECT_TRUE(c.gf_solver_manual);
  EXPECT_TRUE(c.ccr_mode);
  EXPECT_EQ(c.ccr_setpoints, (std::vector<CcrSetpoint>{{1.2, SetpointSwitch::at_time(5.0)}}));
  EXPECT_EQ(c.water_type, WaterType::Fresh);
  EXPECT_EQ(c.altitude_m, 120.0);
  EXPECT_EQ(c.descent_segments, (std::vector<DescentSegment>{{30.0, 15.0}}));
  EXPECT_EQ(c.ascent_rates, (AscentRates{10.0, 4.0, 2.0}));
  EXPECT_EQ(c.max_ppo2_bottom, 1.3);
  EXPECT_EQ(c.max_ppo2_deco, 1.5);
  EXPECT_EQ(c.stop_increment_m, 2.0);
  EXPECT_EQ(c.last_stop_depth_m, 4.0);
  EXPECT_EQ(c.min_stop_time_min, 2.0);
  // The array gives eleven values; the twelfth, 80, is the default of a member left off the end.
  EXPECT_EQ(c.icd_config, (IcdCheckConfig{false, 1, false, 2, false, 3, false, 4, false, false, 5, 80}));
  EXPECT_EQ(c.working_sac_l_per_min, 21.0);
  EXPECT_EQ(c.deco_sac_l_per_min, 16.0);
  EXPECT_EQ(c.thalmann_variant, ThalmannVariant::XValHe8023);
  EXPECT_EQ(c.first_stop_policy, FirstStopPolicy::Continuous);
  // Comparing an optional with a plain value succeeds only if it is engaged. From here to the wing
  // lift, neighbouring inputs differ, so a shift by one position is caught.
  EXPECT_EQ(c.ccr_deco_setpoint_bar, 1.2);
  EXPECT_EQ(c.ccr_bailout_working_sac_l_per_min, 31.0);
  EXPECT_EQ(c.ccr_bailout_deco_sac_l_per_min, 23.0);
  EXPECT_EQ(c.ccr_bailout_deco_delay_min, 11.0);
  EXPECT_EQ(c.ccr_metabolic_o2_l_per_min, 0.9);
  EXPECT_EQ(c.ccr_diluent_sac_l_per_min, 7.0);
  EXPECT_EQ(c.ccr_gas_reserve_multiple, 1.5);
  EXPECT_EQ(c.ccr_o2_cylinder_l, 3.0);
  EXPECT_EQ(c.ccr_o2_start_pressure_bar, 200.0);
  EXPECT_EQ(c.ccr_loop_volume_l, 6.0);
  EXPECT_EQ(c.ccr_mask_clear_count, 3u);
  EXPECT_EQ(c.ccr_mask_clear_volume_l, 1.5);
  EXPECT_EQ(c.ccr_diluent_flush_count, 2u);
  EXPECT_EQ(c.ccr_flush_loop_volumes, 2.5);
  EXPECT_EQ(c.ccr_wing_lift_l, 5.0);
  // Compared with false on purpose: EXPECT_FALSE would test whether the optional is empty, not the
  // flag inside it.
  EXPECT_EQ(c.ccr_wing_from_diluent, false);
  EXPECT_EQ(c.ccr_suit_lift_l, 4.0);
  EXPECT_EQ(c.ccr_suit_from_diluent, true);
  EXPECT_EQ(c.ccr_diluent_buffer_l, 10.0);
  EXPECT_EQ(c.ccr_o2_working_workload, Workload::Moderate);
  EXPECT_EQ(c.ccr_o2_deco_workload, Workload::Extreme);
  EXPECT_EQ(c.ccr_loop_mode, CcrLoopKind::SemiClosed);
  // Needed before the arrow access below, which requires an engaged optional.
  ASSERT_TRUE(c.hybrid_config.has_value());
  EXPECT_EQ(c.hybrid_config->buhlmann_weight, 0.6);
  EXPECT_TRUE(c.include_tissues);
  // The null at position 1 leaves its own member empty and still takes up a position, so 90 lands
  // in the third member.
  EXPECT_EQ(c.air_breaks, (AirBreakConfig{true, std::nullopt, 90.0, 20.0, 5.0, 1, 0.6}));
  EXPECT_EQ(c.scrubber_duration_min, 240.0);
  ASSERT_TRUE(c.gas_reserve.has_value());
  // The arrays nest: the outer one is the policy, and its first element, ["Halves"], is the back
  // gas rule headed by its kind.
  EXPECT_EQ(c.gas_reserve->back_gas->kind, GasReserveKind::Halves);
  EXPECT_EQ(c.overrun_config, (OverrunConfig{true, {{5.0, 3.0}}}));
  // The array ends after the target, so the inert fallback stays empty.
  EXPECT_EQ(c.loop_mode, (LoopMode{LoopMode::Manual{1.2, std::nullopt}}));
  ASSERT_TRUE(c.contingency_config.has_value());
  EXPECT_EQ(c.contingency_config->manual_target_ppo2_bar, 0.8);
  EXPECT_EQ(c.safety_stop, (SafetyStopConfig{5.0, 3.0}));
  EXPECT_EQ(c.water_temperature_c, 12.0);
}

}  // namespace
}  // namespace benthorix::engine::input
