/*
 * Checks the partial-pressure blend planner against fills that can be worked by hand. The first
 * tests call plan_fill_steps directly for steps, bleed-downs and warnings; the later ones go
 * through calculate_gas_blend for litres, warm-fill pressures and JSON, and a table of inputs
 * drives the reader. Expected amounts start from nitrogen, which only the added air brings: the
 * nitrogen still lacking, divided by 0.79, gives the air, helium is added directly, and oxygen
 * makes up the rest.
 */
#include "engine/tools/gas_blend.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/json_writer.hpp"

namespace benthorix::engine::tools {
namespace {

// Leaves the supply, cylinder size and both temperatures unset, so each test switches on just the
// optional part it examines.
BlendingInput fill(TankState current, GasMix target, double target_pressure_bar) {
  BlendingInput in;
  in.current = current;
  in.target = target;
  in.target_pressure_bar = target_pressure_bar;
  return in;
}

// Goes through the JSON because a left-out optional key shows only in the written text.
std::string text(const BlendingResult& result) { return core::write_json(blending_result_json(result)); }

std::vector<std::string> codes(const std::vector<ToolWarning>& warnings) {
  std::vector<std::string> names;
  for (const auto& w : warnings) names.emplace_back(plan::warning_code_name(w.code));
  return names;
}

// The rounded view of a step. Amounts are whole bar, so exact equality on the double works here;
// unrounded pressures are compared separately with a tolerance.
struct StepSummary {
  BlendAction action;
  double amount_bar;
  bool operator==(const StepSummary&) const = default;
};

std::vector<StepSummary> summary(const FillPlan& plan) {
  std::vector<StepSummary> steps;
  for (const auto& s : plan.steps) steps.push_back({s.action, s.amount_bar});
  return steps;
}

TEST(PlanFillSteps, NitroxFromAir) {
  // The target needs 68 % of 200 = 136 bar of nitrogen and the cylinder holds 39.5, so air adds
  // 96.5 / 0.79 = 122.15 bar and oxygen the remaining 27.85.
  const FillPlan plan = plan_fill_steps({21.0, 0.0, 50.0}, {32.0, 0.0}, 200.0);
  ASSERT_EQ(summary(plan), (std::vector<StepSummary>{{BlendAction::AddOxygen, 28.0}, {BlendAction::AddAir, 122.0}}));
  EXPECT_EQ(plan.steps[0].instruction, "Add 28 bar of oxygen. Tank pressure → 78 bar");
  // The running pressure stays unrounded at 50 + 27.85; only the amount and the instruction text
  // are rounded to whole bar.
  EXPECT_NEAR(plan.steps[0].after_pressure_bar, 77.85, 5e-3);
  EXPECT_EQ(plan.steps[1].instruction, "Fill with air to 200 bar. Add 122 bar");
  EXPECT_EQ(plan.steps[1].number, 2u);
  EXPECT_NEAR(plan.final_o2_percent, 32.0, 1e-9);
  EXPECT_EQ(plan.final_he_percent, 0.0);
  EXPECT_NEAR(plan.final_pressure_bar, 200.0, 1e-9);
  EXPECT_TRUE(plan.is_valid);
  EXPECT_TRUE(plan.warnings.empty());
  EXPECT_FALSE(plan.bleed_to_bar.has_value());
}

TEST(PlanFillSteps, TrimixFromEmpty) {
  // Nitrogen is 44 % of 200 = 88 bar, which takes 111.39 bar of air; with 70 bar of helium that
  // leaves 18.61 for oxygen. At 0 bar the starting mix contributes nothing.
  const FillPlan plan = plan_fill_steps({21.0, 0.0, 0.0}, {21.0, 35.0}, 200.0);
  ASSERT_EQ(summary(plan), (std::vector<StepSummary>{{BlendAction::AddOxygen, 19.0},
                                                     {BlendAction::AddHelium, 70.0},
                                                     {BlendAction::AddAir, 111.0}}));
  EXPECT_NEAR(plan.steps[0].after_pressure_bar, 18.6, 1e-2);
  EXPECT_EQ(plan.steps[0].instruction, "Add 19 bar of oxygen. Tank pressure → 19 bar");
  // The cylinder holds nothing but oxygen at this point, since the 21 % given for an empty start
  // carries no gas.
  EXPECT_EQ(plan.steps[0].after_o2_percent, 100.0);
  EXPECT_NEAR(plan.steps[2].after_pressure_bar - plan.steps[1].after_pressure_bar, 111.4, 1e-2);
  EXPECT_NEAR(plan.final_o2_percent, 21.0, 1e-9);
  EXPECT_NEAR(plan.final_he_percent, 35.0, 1e-9);
  EXPECT_TRUE(plan.is_valid);
}

TEST(PlanFillSteps, BleedDownsAndNothingToDo) {
  // A plan without steps is not valid, even when the cylinder already matches the target and there
  // is nothing to warn about.
  const FillPlan same = plan_fill_steps({21.0, 35.0, 200.0}, {21.0, 35.0}, 200.0);
  EXPECT_TRUE(same.steps.empty());
  EXPECT_FALSE(same.is_valid);
  EXPECT_TRUE(same.warnings.empty());

  // Adding gas cannot remove the 35 bar of helium, and the target allows none, so the cylinder
  // must be emptied. The steps then start from 0 bar: 136 / 0.79 = 172.15 bar of air and 27.85 of
  // oxygen.
  const FillPlan helium_out = plan_fill_steps({21.0, 35.0, 100.0}, {32.0, 0.0}, 200.0);
  // Comparing the optional with a value also fails when it is empty, so this proves a bleed-down
  // to 0 was reported, not that none was.
  EXPECT_EQ(helium_out.bleed_to_bar, 0.0);
  EXPECT_EQ(codes(helium_out.warnings), std::vector<std::string>{"blendRequiresBleedDown"});
  EXPECT_EQ(helium_out.warnings[0].message,
            "Bleed the cylinder from 100 bar down to 0 bar first: it already holds more of one gas than this mix "
            "allows");
  EXPECT_EQ(summary(helium_out),
            (std::vector<StepSummary>{{BlendAction::AddOxygen, 28.0}, {BlendAction::AddAir, 172.0}}));
  EXPECT_FALSE(helium_out.is_valid);

  // Pure oxygen leaves no room for the 39.5 bar of nitrogen in the cylinder, so this also bleeds
  // to empty.
  const FillPlan oxygen = plan_fill_steps({21.0, 0.0, 50.0}, {100.0, 0.0}, 200.0);
  EXPECT_EQ(oxygen.bleed_to_bar, 0.0);
  EXPECT_EQ(summary(oxygen), (std::vector<StepSummary>{{BlendAction::AddOxygen, 200.0}}));

  // Bleeding keeps the percentages, so the same mix at a lower pressure is reached by the
  // bleed-down alone. The final pressure is the bled one, and the plan still counts as not valid.
  const FillPlan lower = plan_fill_steps({21.0, 35.0, 200.0}, {21.0, 35.0}, 199.0);
  ASSERT_TRUE(lower.bleed_to_bar.has_value());
  EXPECT_NEAR(*lower.bleed_to_bar, 199.0, 1e-9);
  EXPECT_TRUE(lower.steps.empty());
  EXPECT_NEAR(lower.final_pressure_bar, 199.0, 1e-9);
  EXPECT_FALSE(lower.is_valid);
}

TEST(PlanFillSteps, UnreachableTarget) {
  // Nitrogen at a negative pressure that a helium target would have to lose: no cylinder can be
  // bled below empty.
  const FillPlan plan = plan_fill_steps({0.0, 0.0, -5.0}, {0.0, 100.0}, 0.0);
  EXPECT_EQ(codes(plan.warnings), std::vector<std::string>{"blendTargetUnreachable"});
  EXPECT_EQ(plan.warnings[0].message, "This mix cannot be made by adding oxygen, helium and air to this cylinder");
  EXPECT_TRUE(plan.steps.empty());
  // An unreachable target reports the untouched cylinder as the final state, with no bleed-down
  // advised.
  EXPECT_EQ(plan.final_pressure_bar, -5.0);
  EXPECT_EQ(plan.final_o2_percent, 0.0);
  EXPECT_EQ(plan.final_he_percent, 0.0);
  EXPECT_FALSE(plan.bleed_to_bar.has_value());
  EXPECT_FALSE(plan.is_valid);

  // A target that holds more than 100 % of the gases needs negative nitrogen from any start.
  const FillPlan impossible = plan_fill_steps({21.0, 0.0, 50.0}, {80.0, 40.0}, 200.0);
  // 80 + 40 leaves nitrogen at −20 %, which is −40 bar at 200, so the plan stays at the starting
  // 50 bar.
  EXPECT_EQ(codes(impossible.warnings), std::vector<std::string>{"blendTargetUnreachable"});
  EXPECT_EQ(impossible.final_pressure_bar, 50.0);
}

TEST(PlanFillSteps, HalfBarThreshold) {
  // A step must exceed half a bar to be listed: exactly 0.5 is dropped although it would round to
  // 1, while 0.51 is kept and shown as 1 bar.
  EXPECT_TRUE(plan_fill_steps({21.0, 0.0, 0.0}, {0.0, 100.0}, 0.5).steps.empty());
  const FillPlan step = plan_fill_steps({21.0, 0.0, 0.0}, {0.0, 100.0}, 0.51);
  ASSERT_EQ(summary(step), (std::vector<StepSummary>{{BlendAction::AddHelium, 1.0}}));
  EXPECT_EQ(step.steps[0].instruction, "Add 1 bar of helium. Tank pressure → 1 bar");
}

TEST(CalculateGasBlend, VolumesAndTemperature) {
  auto in = fill({21.0, 0.0, 50.0}, {32.0, 0.0}, 200.0);
  in.cylinder_size_l = 12.0;
  in.fill_temperature_c = 40.0;
  const BlendingResult warm = calculate_gas_blend(in);
  ASSERT_TRUE(warm.added_volumes.has_value());
  const double after_oxygen_bar = warm.plan.steps[0].after_pressure_bar;
  // Litres come from unrounded pressures: 27.85 × 12 is about 334 L, where the displayed 28 bar
  // would give 336.
  EXPECT_DOUBLE_EQ(warm.added_volumes->oxygen_l, (after_oxygen_bar - 50.0) * 12.0);
  EXPECT_EQ(warm.added_volumes->helium_l, 0.0);
  EXPECT_DOUBLE_EQ(warm.added_volumes->top_up_l, (warm.plan.final_pressure_bar - after_oxygen_bar) * 12.0);
  // With no settled temperature the correction factor is 1, so the warm pressure equals the
  // planned one exactly.
  EXPECT_EQ(warm.fill_to_bar, warm.plan.final_pressure_bar);
  EXPECT_EQ(warm.plan.steps[0].fill_to_bar, warm.plan.steps[0].after_pressure_bar);

  in.settled_temperature_c = 20.0;
  const BlendingResult cooled = calculate_gas_blend(in);
  // The ratio uses kelvin: a 200 bar plan is filled to about 213.6 bar at 40 °C to settle at 200
  // bar at 20 °C.
  EXPECT_DOUBLE_EQ(*cooled.fill_to_bar, cooled.plan.final_pressure_bar * 313.15 / 293.15);

  // A temperature outside the accepted range, here a fill at 81 °C and below a settled one at −21
  // °C, drops the warm-fill pressure without failing the blend.
  in.fill_temperature_c = 81.0;
  in.settled_temperature_c.reset();
  const BlendingResult hot = calculate_gas_blend(in);
  EXPECT_FALSE(hot.fill_to_bar.has_value());
  EXPECT_EQ(text(hot).find("fillToBar"), std::string::npos);
  in.fill_temperature_c = 20.0;
  in.settled_temperature_c = -21.0;
  EXPECT_FALSE(calculate_gas_blend(in).fill_to_bar.has_value());

  in.cylinder_size_l = 0.0;
  EXPECT_EQ(text(calculate_gas_blend(in)).find("addedVolumes"), std::string::npos);
  // A usable cylinder size still yields volumes when there are no steps, all zero, unlike the zero
  // size above, which removes the key.
  auto nothing = fill({21.0, 35.0, 200.0}, {21.0, 35.0}, 200.0);
  nothing.cylinder_size_l = 12.0;
  EXPECT_EQ(text(calculate_gas_blend(nothing)),
            R"({"steps":[],"finalO2Percent":21.0,"finalHePercent":35.0,"finalN2Percent":44.0,)"
            R"("finalPressureBar":200.0,"isValid":false,"addedVolumes":{"oxygenL":0.0,"heliumL":0.0,"topUpL":0.0}})");
}

TEST(BlendingReaders, FormsAndMessages) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"current": [21, 0, 50], "target": [32, 0], "targetPressureBar": 200})", nullptr},
      {R"([{"o2Percent": 21, "hePercent": 0, "pressureBar": 50}, {"o2Percent": 32, "hePercent": 0}, 200, null])", nullptr},
      {R"({"current": [21, 0, 50], "target": [32, 0], "targetPressureBar": 200, "supply": {"targetSizeL": 12}})", nullptr},
      {R"({"current": [21, 0], "target": [32, 0], "targetPressureBar": 200})",
       "invalid length 2, expected struct TankState with 3 elements"},
      {R"({"current": {"o2Percent": 21, "hePercent": 0}, "target": [32, 0], "targetPressureBar": 200})",
       "missing field `pressureBar`"},
      {R"({"target": [32, 0]})", "missing field `current`"},
      {R"([[21, 0, 50], [32, 0]])", "invalid length 2, expected struct BlendingInput with 7 elements"},
      {R"({"current": [21, 0, 50], "target": [32, 0], "targetPressureBar": 200,
           "supply": {"targetSizeL": 12, "oxygenSources": null}})",
       "invalid type: null, expected a sequence"},
      {R"({"current": [21, 0, 50], "target": [32, 0], "targetPressureBar": 200,
           "supply": {"targetSizeL": 12, "heliumSources": [[10]]}})",
       "invalid length 1, expected struct SourceCylinder with 2 elements"},
      {R"({"current": [21, 0, 50], "target": [32, 0], "targetPressureBar": 200, "supply": [12, [], [], [], []]})",
       "invalid length 5, expected fewer elements in array"},
      {R"({"current": [21, 0, 50], "target": [32, 0], "targetPressureBar": 200, "supply": {}})",
       "missing field `targetSizeL`"},
      {R"({"current": [21, 0, 50], "target": [32, 0], "targetPressureBar": 200, "supply": 12})",
       "invalid type: integer `12`, expected struct BlendingSupply"},
  };
  for (const auto& c : cases) {
    const auto read = deserialize_blending_input(nlohmann::json::parse(c.json));
    if (c.error == nullptr) {
      ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error().message;
      // Accepted inputs all describe the fill from 50 bar of air to 32 % at 200 bar, so two steps
      // show that both the object and array forms reached the right fields.
      EXPECT_EQ(calculate_gas_blend(*read).plan.steps.size(), 2u);
    } else {
      ASSERT_FALSE(read.has_value()) << c.json;
      EXPECT_EQ(read.error().message, c.error) << c.json;
    }
  }
}

}  // namespace
}  // namespace benthorix::engine::tools
