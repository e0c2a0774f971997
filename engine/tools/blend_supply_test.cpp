/*
 * Tests the decanting mostly through calculate_gas_blend, so the step pressures come from the real
 * fill planner instead of being set by hand. Most cases share one fill, from 50 bar of 21 % oxygen
 * to 200 bar of 32 %, which needs about 27.85 bar of oxygen and then 122.15 bar of air. They
 * differ in the supply, so a change in the expected values points at the decanting or the supply
 * checks. The sort is tested directly, and the last test pins the complete JSON text.
 */
#include "engine/tools/blend_supply.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/json_writer.hpp"
#include "engine/tools/gas_blend.hpp"

namespace benthorix::engine::tools {
namespace {

// Leaves the supply and the other optional inputs as BlendingInput sets them; a test adds its own
// supply afterwards.
BlendingInput fill(TankState current, GasMix target, double target_pressure_bar) {
  BlendingInput in;
  in.current = current;
  in.target = target;
  in.target_pressure_bar = target_pressure_bar;
  return in;
}

std::string text(const BlendingResult& result) { return core::write_json(blending_result_json(result)); }

// Turns warnings into their code names in order, so one comparison checks which were raised, how
// many and in what sequence.
std::vector<std::string> codes(const std::vector<ToolWarning>& warnings) {
  std::vector<std::string> names;
  for (const auto& w : warnings) names.emplace_back(plan::warning_code_name(w.code));
  return names;
}

// Leaves the helium and top-up lists empty, so with the usual fill only the oxygen step can get a
// plan.
BlendingSupply oxygen_supply(std::vector<SourceCylinder> oxygen) {
  BlendingSupply supply;
  supply.target_size_l = 12.0;
  supply.oxygen_sources = std::move(oxygen);
  return supply;
}

TEST(Decanting, LowestPressureFirstAndShort) {
  auto in = fill({21.0, 0.0, 50.0}, {32.0, 0.0}, 200.0);
  // The fuller cylinder is listed first on purpose, so list order and draining order differ.
  in.supply = oxygen_supply({{10.0, 100.0}, {40.0, 60.0}});
  const BlendingResult r = calculate_gas_blend(in);
  ASSERT_TRUE(r.plan.steps[0].decant.has_value());
  const DecantPlan& plan = *r.plan.steps[0].decant;
  ASSERT_EQ(plan.stages.size(), 2u);
  EXPECT_EQ(plan.stages[0].source_index, 1u);
  // The 40 L cylinder at 60 bar equalises with 12 L at 50 bar: 3000 / 52 = 57.69 bar.
  EXPECT_DOUBLE_EQ(plan.stages[0].target_after_bar, (60.0 * 40.0 + 50.0 * 12.0) / 52.0);
  EXPECT_NEAR(plan.stages[0].source_after_bar, 57.69, 5e-3);
  EXPECT_EQ(plan.stages[1].source_index, 0u);
  EXPECT_NEAR(plan.stages[1].target_after_bar, 76.92, 5e-3);
  // An uncapped transfer leaves source and target at the same pressure: (1000 + 57.69 * 12) / 22 =
  // 76.92 bar.
  EXPECT_DOUBLE_EQ(plan.stages[1].source_after_bar, plan.stages[1].target_after_bar);
  EXPECT_FALSE(plan.is_achievable);
  EXPECT_NEAR(plan.achieved_pressure_bar, 76.92, 5e-3);
  // The step needs 77.85 bar and the two cylinders only reach 76.92.
  EXPECT_NEAR(plan.shortfall_bar, 0.93, 5e-3);
  EXPECT_FALSE(r.plan.steps[1].decant.has_value());  // no top-up sources
  ASSERT_TRUE(r.supply_report.has_value());
  EXPECT_FALSE(r.supply_report->is_achievable);
  ASSERT_EQ(r.supply_report->remaining.size(), 2u);
  // The rows follow the list, so the 100 bar cylinder drained second is row 0.
  EXPECT_NEAR(r.supply_report->remaining[0].remaining_pressure_bar, 76.92, 5e-3);
  EXPECT_NEAR(r.supply_report->remaining[1].remaining_pressure_bar, 57.69, 5e-3);
  EXPECT_EQ(r.supply_report->remaining[1].start_pressure_bar, 60.0);
  EXPECT_TRUE(r.supply_report->warnings.empty());
}

TEST(Decanting, TransferCappedAtTheStepPressure) {
  auto in = fill({21.0, 0.0, 50.0}, {32.0, 0.0}, 200.0);
  // The 10 L cylinder now holds 200 bar, so equalising would give 122.38 bar, well above the 77.85
  // the step asks for.
  in.supply = oxygen_supply({{10.0, 200.0}, {40.0, 60.0}});
  const BlendingResult r = calculate_gas_blend(in);
  const DecantPlan& plan = *r.plan.steps[0].decant;
  ASSERT_EQ(plan.stages.size(), 2u);
  // 77.85 - 57.69 = 20.16 bar of rise, times 12 L is 241.9 L, which costs the 10 L source 24.19
  // bar.
  EXPECT_NEAR(plan.stages[1].transferred_bar, 20.16, 5e-3);
  EXPECT_NEAR(plan.stages[1].source_after_bar, 175.81, 5e-3);
  EXPECT_NEAR(plan.stages[1].transferred_volume_l, 241.9, 5e-2);
  // Exact equality holds because the cap returns the required pressure itself, not a computed
  // neighbour.
  EXPECT_EQ(plan.stages[1].target_after_bar, r.plan.steps[0].after_pressure_bar);
  EXPECT_TRUE(plan.is_achievable);
  EXPECT_EQ(plan.shortfall_bar, 0.0);
  EXPECT_TRUE(r.supply_report->is_achievable);
}

TEST(Decanting, SupplyChecksAndRows) {
  // Runs the shared fill with a given supply, so the cases below differ only in their cylinders.
  const auto blend = [](BlendingSupply supply) {
    auto in = fill({21.0, 0.0, 50.0}, {32.0, 0.0}, 200.0);
    in.supply = std::move(supply);
    return calculate_gas_blend(in);
  };
  // A source no fuller than the cylinder being filled gives nothing; 0 bar is a valid pressure.
  const BlendingResult low = blend(oxygen_supply({{10.0, 50.0}, {10.0, 0.0}}));
  // The step still gets a plan, one without stages, because the gas is enabled; only the pressure
  // is lacking.
  EXPECT_TRUE(low.plan.steps[0].decant->stages.empty());
  EXPECT_FALSE(low.plan.steps[0].decant->is_achievable);
  EXPECT_TRUE(low.supply_report->warnings.empty());

  // The third cylinder is the largest and fullest, so using it by mistake would show up as source
  // index 2.
  const BlendingResult three = blend(oxygen_supply({{10.0, 100.0}, {10.0, 90.0}, {50.0, 200.0}}));
  EXPECT_EQ(codes(three.supply_report->warnings), std::vector<std::string>{"supplySourcesTruncated"});
  EXPECT_EQ(three.supply_report->warnings[0].message, "Oxygen: only the first 2 source cylinders are used");
  EXPECT_EQ(three.supply_report->remaining.size(), 2u);
  for (const auto& stage : three.plan.steps[0].decant->stages) EXPECT_LT(stage.source_index, 2u);

  auto no_size = oxygen_supply({{10.0, 100.0}});
  no_size.target_size_l = 0.0;
  const BlendingResult unsized = blend(no_size);
  EXPECT_EQ(codes(unsized.supply_report->warnings), std::vector<std::string>{"supplyTargetSizeInvalid"});
  // Without a target size no step is planned, yet the valid cylinder is still listed below with
  // its full pressure.
  EXPECT_FALSE(unsized.plan.steps[0].decant.has_value());
  ASSERT_EQ(unsized.supply_report->remaining.size(), 1u);
  EXPECT_EQ(unsized.supply_report->remaining[0].remaining_pressure_bar, 100.0);
  EXPECT_EQ(unsized.supply_report->remaining[0].delivered_volume_l, 0.0);
  EXPECT_FALSE(unsized.supply_report->is_achievable);

  // The target has no helium, so there is no helium step: the cylinder is reported untouched. The
  // oxygen and air steps have no sources, which does not count as a failure.
  auto helium_only = oxygen_supply({});
  helium_only.helium_sources = {{50.0, 200.0}};
  const BlendingResult unused = blend(helium_only);
  ASSERT_EQ(unused.supply_report->remaining.size(), 1u);
  EXPECT_EQ(unused.supply_report->remaining[0].gas, SupplyGas::Helium);
  EXPECT_EQ(unused.supply_report->remaining[0].remaining_pressure_bar, 200.0);
  EXPECT_TRUE(unused.supply_report->is_achievable);

  // One cylinder has a bad size and the other a bad pressure, which shows that checking goes on
  // after the first problem. The gas is then disabled, so it has neither plan nor row.
  const BlendingResult bad = blend(oxygen_supply({{0.0, 100.0}, {10.0, -1.0}}));
  EXPECT_EQ(codes(bad.supply_report->warnings),
            (std::vector<std::string>{"supplySourceSizeInvalid", "supplySourcePressureInvalid"}));
  EXPECT_EQ(bad.supply_report->warnings[0].message, "Oxygen source 1: cylinder size must be a positive number of litres");
  EXPECT_EQ(bad.supply_report->warnings[1].message, "Oxygen source 2: pressure must be a non-negative number of bar");
  EXPECT_FALSE(bad.plan.steps[0].decant.has_value());
  EXPECT_TRUE(bad.supply_report->remaining.empty());
  EXPECT_FALSE(bad.supply_report->is_achievable);
  EXPECT_TRUE(bad.plan.warnings.empty());  // never in the top-level warnings

  // A supply without cylinders still yields a report, and its warnings key is written even when
  // empty.
  const BlendingResult empty = blend(oxygen_supply({}));
  EXPECT_EQ(core::write_json(supply_report_json(*empty.supply_report)),
            R"({"achievable":true,"remaining":[],"warnings":[]})");
  // Without any supply the report is missing altogether, which differs from an empty one.
  EXPECT_EQ(text(calculate_gas_blend(fill({21.0, 0.0, 50.0}, {32.0, 0.0}, 200.0))).find("supplyReport"),
            std::string::npos);
}

TEST(Decanting, NotPlannableStep) {
  // A negative current pressure that needs no bleed-down: its one step cannot start a decant.
  auto in = fill({21.0, 0.0, -0.4}, {21.0, 0.0}, 50.0);
  in.supply = oxygen_supply({});
  // Air is the only gas this fill adds, so the supply needs a top-up cylinder for the step to
  // reach the decant planner at all.
  in.supply->top_up_sources = {{10.0, 200.0}};
  // Calls the unchecked calculation, because checked_gas_blend would reject the negative pressure
  // first.
  const BlendingResult r = calculate_gas_blend(in);
  ASSERT_FALSE(r.plan.steps.empty());
  EXPECT_EQ(codes(r.supply_report->warnings), std::vector<std::string>{"supplyStepNotPlannable"});
  EXPECT_EQ(r.supply_report->warnings[0].message, "starting pressure must be a non-negative number of bar");
  EXPECT_FALSE(r.supply_report->is_achievable);
}

// Indices 1 and 3 tie at 60 bar, 0 and 2 at 100 bar; each pair must keep its order, so an unstable
// sort could fail here.
TEST(Decanting, SortIsStable) {
  std::vector<std::pair<std::uint32_t, SourceCylinder>> sources{
      {0, {10.0, 100.0}}, {1, {10.0, 60.0}}, {2, {5.0, 100.0}}, {3, {7.0, 60.0}}};
  sort_sources_by_pressure(sources);
  std::vector<std::uint32_t> order;
  for (const auto& [index, cylinder] : sources) order.push_back(index);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 3, 0, 2}));
}

// Uses the supply of the capped transfer case. The amount is rounded to 28 while the pressure
// keeps its full 77.848..., so the text also shows which values are rounded.
TEST(Decanting, ResultText) {
  auto in = fill({21.0, 0.0, 50.0}, {32.0, 0.0}, 200.0);
  in.supply = oxygen_supply({{10.0, 200.0}, {40.0, 60.0}});
  // Key order of the whole text; optional keys left out, counts written as integers.
  EXPECT_EQ(text(calculate_gas_blend(in)),
            R"({"steps":[{"number":1,"action":"Add Oxygen","amountBar":28.0,"afterO2Percent":49.26016260162602,)"
            R"("afterHePercent":0.0,"afterPressureBar":77.84810126582279,)"
            R"("instruction":"Add 28 bar of oxygen. Tank pressure → 78 bar","decant":{"gas":"Oxygen","achievable":true,)"
            R"("achievedPressureBar":77.84810126582279,"shortfallBar":0.0,"stages":[{"sourceIndex":1,"sourceSizeL":40.0,)"
            R"("sourceStartBar":60.0,"sourceAfterBar":57.69230769230769,"transferredBar":7.692307692307693,)"
            R"("transferredVolumeL":92.30769230769232,"targetAfterBar":57.69230769230769},{"sourceIndex":0,)"
            R"("sourceSizeL":10.0,"sourceStartBar":200.0,"sourceAfterBar":175.81304771178188,)"
            R"("transferredBar":20.155793573515098,"transferredVolumeL":241.86952288218117,)"
            R"("targetAfterBar":77.84810126582279}]}},{"number":2,"action":"Add Air","amountBar":122.0,)"
            R"("afterO2Percent":32.0,"afterHePercent":0.0,"afterPressureBar":200.0,)"
            R"("instruction":"Fill with air to 200 bar. Add 122 bar"}],"finalO2Percent":32.0,"finalHePercent":0.0,)"
            R"("finalN2Percent":68.0,"finalPressureBar":200.0,"isValid":true,"supplyReport":{"achievable":true,)"
            R"("remaining":[{"gas":"Oxygen","sourceIndex":0,"sizeL":10.0,"startPressureBar":200.0,)"
            R"("remainingPressureBar":175.81304771178188,"deliveredVolumeL":241.86952288218117},{"gas":"Oxygen",)"
            R"("sourceIndex":1,"sizeL":40.0,"startPressureBar":60.0,"remainingPressureBar":57.69230769230769,)"
            R"("deliveredVolumeL":92.30769230769232}],"warnings":[]}})");
}

}  // namespace
}  // namespace benthorix::engine::tools
