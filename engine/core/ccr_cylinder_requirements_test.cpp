/*
 * Checks the oxygen and diluent budget against figures worked out by hand, using two builders
 * whose input the tests adjust. One builder supplies an oxygen cylinder and exposure times, the
 * other a single diluent row without an oxygen cylinder, and both use the same loop settings. The
 * tests then read the returned budget: the breakdown holds litres before rounding, the requirement
 * holds them after rounding, and the verdict compares the available litres with the requirement
 * and the reserve multiple. The term builder is also called directly at the end.
 */
#include "engine/core/ccr_cylinder_requirements.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace benthorix::engine::core {
namespace {

using plan::BudgetTermKind;
using plan::GasSufficiency;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Loop settings shared by both builders. The wing draws on the diluent and the suit does not, so
// the same settings cover a charged and an uncharged inflation. Changing a number here moves the
// expected litres in the tests below.
plan::LoopVolumes default_loop() {
  return plan::LoopVolumes{.loop_volume_l = 5.0,
                           .mask_clear_count = 2,
                           .mask_clear_volume_l = 1.0,
                           .diluent_flush_count = 1,
                           .flush_loop_volumes = 2.0,
                           .wing_lift_l = 4.0,
                           .wing_from_diluent = true,
                           .suit_lift_l = 3.0,
                           .suit_from_diluent = false,
                           .diluent_buffer_l = 0.0};
}

// Gives 40 working and 20 deco minutes at the default Effort and Rest rates of 3 and 1 L/min. The
// need comes to 150 L whatever the fill, so the verdict depends on `fill_bar` and the reserve
// multiple alone.
CcrRequirementInput oxygen_case(double fill_bar) {
  CcrRequirementInput input;
  input.working_min = 40.0;
  input.deco_min = 20.0;
  input.loop = default_loop();
  input.highest_setpoint_bar = 1.3;
  input.surface_bar = 1.01325;
  input.oxygen_cylinder = OxygenCylinder{.size_l = 3.0, .fill_bar = fill_bar};
  return input;
}

TEST(CcrCylinderRequirements, OxygenWorkedFigures) {
  const plan::CcrGasBudget budget = ccr_cylinder_requirements(oxygen_case(200.0));
  const plan::OxygenBudget& o2 = budget.oxygen;
  EXPECT_DOUBLE_EQ(o2.breakdown.metabolic_l, 140.0);
  // 5 L × (1.3 − 0.21 × 1.01325) bar: the oxygen already present in surface air is not charged.
  EXPECT_NEAR(o2.breakdown.loop_fill_l, 5.4361, 5e-5);
  // 140 + 5.44 = 145.44 L goes up to the next 5 L step, and 150 L / 3 L gives 50 bar.
  EXPECT_EQ(o2.required_l, 150.0);
  EXPECT_EQ(o2.required_bar, 50.0);
  // At 200 bar 5% is taken off: 3 × 200 × 0.95 = 570 L, which is over the 300 L that Ample needs.
  EXPECT_EQ(o2.available_l, 570.0);
  EXPECT_EQ(o2.sufficiency, GasSufficiency::Ample);
  EXPECT_EQ(o2.working_l_per_min, 3.0);
  EXPECT_EQ(o2.deco_l_per_min, 1.0);
  EXPECT_EQ(o2.metabolic_l_per_min, 3.0);
  ASSERT_EQ(o2.terms.size(), 2u);
  EXPECT_EQ(o2.terms[0].kind, BudgetTermKind::MetabolicOxygen);
  // Terms carry unrounded litres, so their bars add up to about 48.5 and not to the 50 bar of the
  // rounded requirement.
  EXPECT_NEAR(*o2.terms[0].bar, 140.0 / 3.0, 1e-12);
  EXPECT_EQ(o2.terms[1].kind, BudgetTermKind::OxygenLoopFill);
  EXPECT_EQ(budget.reserve_multiple, 2.0);
}

TEST(CcrCylinderRequirements, OxygenAvailableByFillPressure) {
  struct Case {
    double fill_bar;
    std::optional<double> available_l;
    GasSufficiency sufficiency;
  };
  // With 150 L needed and a multiple of 2, Ample starts at 300 L and Thin at 150 L. The 427.5 L at
  // 150 bar is cut to 427: available gas rounds down while needed gas rounds up. A zero, negative
  // or NaN fill counts as unknown, not as an empty cylinder, so it gives no verdict of Short.
  const Case cases[] = {
      {149.0, 447.0, GasSufficiency::Ample},  // below 150 bar the whole content counts
      {150.0, 427.0, GasSufficiency::Ample},  // 3 × 150 × 0.95 = 427.5
      {140.0, 420.0, GasSufficiency::Ample},
      {60.0, 180.0, GasSufficiency::Thin},
      {40.0, 120.0, GasSufficiency::Short},
      {0.0, std::nullopt, GasSufficiency::Unknown},
      {kNaN, std::nullopt, GasSufficiency::Unknown},
      {-10.0, std::nullopt, GasSufficiency::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fill_bar);
    const plan::OxygenBudget o2 = ccr_cylinder_requirements(oxygen_case(c.fill_bar)).oxygen;
    EXPECT_EQ(o2.available_l, c.available_l);
    EXPECT_EQ(o2.sufficiency, c.sufficiency);
    EXPECT_EQ(o2.required_bar, 50.0);  // the size alone gives the bar figure
  }
}

TEST(CcrCylinderRequirements, OxygenWithoutUsableCylinder) {
  for (const std::optional<OxygenCylinder> cylinder :
       {std::optional<OxygenCylinder>{}, std::optional<OxygenCylinder>{OxygenCylinder{0.0, 200.0}},
        std::optional<OxygenCylinder>{OxygenCylinder{kInf, 200.0}}}) {
    // A missing cylinder, a zero size and an infinite size all end the same way: the litres needed
    // still stand, but nothing that depends on the size is given.
    CcrRequirementInput input = oxygen_case(200.0);
    input.oxygen_cylinder = cylinder;
    const plan::OxygenBudget o2 = ccr_cylinder_requirements(input).oxygen;
    EXPECT_EQ(o2.required_l, 150.0);
    EXPECT_FALSE(o2.required_bar);
    EXPECT_FALSE(o2.available_l);
    EXPECT_EQ(o2.sufficiency, GasSufficiency::Unknown);
    for (const auto& term : o2.terms) EXPECT_FALSE(term.bar);
  }
}

TEST(CcrCylinderRequirements, MetabolicRateReplacesWorkloads) {
  CcrRequirementInput input = oxygen_case(200.0);
  input.metabolic_o2_l_per_min = 1.5;
  input.working_workload = input::Workload::Extreme;
  // The explicit rate covers all 60 minutes, deco included, so the Extreme workload has no effect:
  // 1.5 × 60 = 90 L.
  EXPECT_EQ(ccr_cylinder_requirements(input).oxygen.breakdown.metabolic_l, 90.0);
  input.metabolic_o2_l_per_min = -1.0;  // not positive: the workloads apply
  EXPECT_EQ(ccr_cylinder_requirements(input).oxygen.breakdown.metabolic_l, 40.0 * 5.0 + 20.0);
}

TEST(CcrCylinderRequirements, ReserveMultipleAndVerdictBoundaries) {
  struct Case {
    double reserve_multiple;
    double fill_bar;  // 3 L cylinder, below 150 bar
    double used_multiple;
    GasSufficiency sufficiency;
  };
  // The 90 bar rows hold 270 L, which tells the replaced multiple from the raw one: 0.5 × 150 L
  // would make them Ample, 2 × 150 L makes them Thin. A multiple of exactly 1 is kept as given,
  // and both verdict limits are inclusive.
  const Case cases[] = {
      {2.0, 100.0, 2.0, GasSufficiency::Ample},  // 300 L = 2 × 150
      {2.0, 50.0, 2.0, GasSufficiency::Thin},    // 150 L = the requirement
      {0.5, 100.0, 2.0, GasSufficiency::Ample},  // below 1 acts as 2.0
      {0.5, 90.0, 2.0, GasSufficiency::Thin},
      {kNaN, 90.0, 2.0, GasSufficiency::Thin},
      {1.0, 50.0, 1.0, GasSufficiency::Ample},
  };
  for (const Case& c : cases) {
    CcrRequirementInput input = oxygen_case(c.fill_bar);
    input.reserve_multiple = c.reserve_multiple;
    const plan::CcrGasBudget budget = ccr_cylinder_requirements(input);
    EXPECT_EQ(budget.reserve_multiple, c.used_multiple);
    EXPECT_EQ(budget.oxygen.sufficiency, c.sufficiency);
  }
}

TEST(CcrCylinderRequirements, NothingNeededIsUnknown) {
  CcrRequirementInput input = oxygen_case(200.0);
  input.working_min = 0.0;
  input.deco_min = kNaN;
  // 0.1 bar lies below the 0.21 bar of oxygen in surface air, so the loop fill would be negative
  // and must count as nothing. NaN minutes count as nothing too. A need of 0 L then gives Unknown
  // although the cylinder is full.
  input.highest_setpoint_bar = 0.1;
  const plan::OxygenBudget o2 = ccr_cylinder_requirements(input).oxygen;
  EXPECT_EQ(o2.required_l, 0.0);
  EXPECT_EQ(o2.sufficiency, GasSufficiency::Unknown);
  EXPECT_TRUE(o2.terms.empty());
}

// Takes the row by value so that a test can write it in place with designated initialisers, then
// moves it into the input. Times and oxygen cylinder keep their defaults, so the tests using it
// look at the diluent side.
CcrRequirementInput diluent_case(DiluentGasRow row) {
  CcrRequirementInput input;
  input.loop = default_loop();
  input.surface_bar = 1.01325;
  input.diluents.push_back(std::move(row));
  return input;
}

TEST(CcrCylinderRequirements, DiluentOnLoopAtThirtyMetres) {
  const plan::CcrGasBudget budget = ccr_cylinder_requirements(diluent_case(
      {.available_l = 600.4, .effective_size_l = 3.0, .gas_index = 2, .gas_name = "air", .gas_id = "dil",
       .depth_m = 30.0, .on_loop = true}));
  ASSERT_EQ(budget.diluents.size(), 1u);
  const plan::DiluentBudget& d = budget.diluents[0];
  // Ambient is 1.01325 + 30 × 0.10052 = 4.0288 bar. The descent fill charges just the 3.0155 bar
  // rise × 5 L, while the other terms use full ambient pressure: 2 × 1 L of mask clearing, 2 × 5 L
  // of flush and 4 L of wing.
  EXPECT_NEAR(d.ambient_bar, 4.0288, 5e-5);
  EXPECT_NEAR(d.breakdown.descent_fill_l, 15.08, 5e-3);
  EXPECT_NEAR(d.breakdown.mask_clear_l, 8.06, 5e-3);
  EXPECT_NEAR(d.breakdown.flush_l, 40.29, 5e-3);
  EXPECT_NEAR(d.breakdown.wing_l, 16.12, 5e-3);
  EXPECT_EQ(d.breakdown.suit_l, 0.0);
  // The terms add up to 79.55 L, which goes up to 80. Then 80 / 3 = 26.67 bar goes up to 27, while
  // the 600.4 L held goes down to 600.
  EXPECT_EQ(d.required_l, 80.0);
  EXPECT_EQ(d.required_bar, 27.0);
  EXPECT_EQ(d.available_l, 600.0);
  EXPECT_EQ(d.sufficiency, GasSufficiency::Ample);
  EXPECT_EQ(d.gas_index, 2u);
  EXPECT_EQ(d.gas_id, "dil");
  // The suit is not fed from the diluent: no term of 0 L.
  ASSERT_EQ(d.terms.size(), 4u);
  EXPECT_EQ(d.terms[0].kind, BudgetTermKind::LoopFill);
  EXPECT_EQ(d.terms[3].kind, BudgetTermKind::Wing);
  EXPECT_NEAR(*d.terms[3].bar, d.breakdown.wing_l / 3.0, 1e-12);
}

TEST(CcrCylinderRequirements, DiluentRoundsToTenLitres) {
  struct Case {
    double refill_bar;
    double required_l;
  };
  // Off the loop only the refill is charged: 4 bar × 5 L = 20 L stays 20, a hair more gives 30.
  const Case cases[] = {{4.0, 20.0}, {4.00000002, 30.0}, {0.0, 0.0}, {-3.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refill_bar);
    // The row has neither a size nor available litres, so no bar figure or verdict can follow. The
    // 40 m depth adds nothing, because a gas off the loop pays no mask, wing or descent share.
    const plan::CcrGasBudget budget = ccr_cylinder_requirements(
        diluent_case({.gas_name = "18/45", .depth_m = 40.0, .refill_pressure_bar = c.refill_bar, .on_loop = false}));
    const plan::DiluentBudget& d = budget.diluents[0];
    EXPECT_EQ(d.required_l, c.required_l);
    EXPECT_EQ(d.breakdown.mask_clear_l, 0.0);
    EXPECT_EQ(d.breakdown.wing_l, 0.0);
    EXPECT_FALSE(d.required_bar);
    EXPECT_EQ(d.sufficiency, GasSufficiency::Unknown);
  }
}

TEST(CcrCylinderRequirements, DiluentRefillAboveAmbientRiseWins) {
  const plan::CcrGasBudget budget = ccr_cylinder_requirements(
      diluent_case({.gas_name = "air", .depth_m = 10.0, .refill_pressure_bar = 6.0, .on_loop = true}));
  // Descending to 10 m raises ambient by about 1 bar, less than the 6 bar of recorded rises. The
  // larger one is charged, not the sum: 6 × 5 L = 30 L.
  EXPECT_DOUBLE_EQ(budget.diluents[0].breakdown.descent_fill_l, 30.0);
}

TEST(CcrCylinderRequirements, SettingsAreSanitised) {
  CcrRequirementInput input = diluent_case({.gas_name = "air", .depth_m = kNaN, .on_loop = true});
  // Each bad setting becomes 0 on its own and shows up as 0 in the returned `loop_config`. Mask
  // clearing keeps its valid settings and is still charged, at surface pressure because the NaN
  // depth also becomes 0.
  input.loop.loop_volume_l = -5.0;
  input.loop.wing_lift_l = kInf;
  input.loop.diluent_buffer_l = kNaN;
  const plan::CcrGasBudget budget = ccr_cylinder_requirements(input);
  EXPECT_EQ(budget.loop_config.loop_volume_l, 0.0);
  EXPECT_EQ(budget.loop_config.wing_lift_l, 0.0);
  EXPECT_EQ(budget.loop_config.diluent_buffer_l, 0.0);
  EXPECT_EQ(budget.diluents[0].depth_m, 0.0);
  EXPECT_DOUBLE_EQ(budget.diluents[0].ambient_bar, 1.01325);
  EXPECT_DOUBLE_EQ(budget.diluents[0].breakdown.mask_clear_l, 2.0 * 1.01325);
}

TEST(CcrBudgetTerms, KeepsPositiveFiniteTermsInOrder) {
  const std::pair<BudgetTermKind, double> parts[] = {{BudgetTermKind::LoopFill, 10.0},
                                                     {BudgetTermKind::MaskClear, 0.0},
                                                     {BudgetTermKind::DiluentFlush, kNaN},
                                                     {BudgetTermKind::Wing, -1.0},
                                                     {BudgetTermKind::Suit, kInf},
                                                     {BudgetTermKind::Buffer, 5.0}};
  const auto with_size = ccr_budget_terms(parts, 10.0, true);
  // LoopFill and Buffer survive as neighbours, so callers cannot rely on a term's position to tell
  // its kind. The bars are 10 / 10 = 1 and 5 / 10 = 0.5.
  ASSERT_EQ(with_size.size(), 2u);
  EXPECT_EQ(with_size[0], (plan::BudgetTerm{BudgetTermKind::LoopFill, 10.0, 1.0}));
  EXPECT_EQ(with_size[1], (plan::BudgetTerm{BudgetTermKind::Buffer, 5.0, 0.5}));
  const auto unknown = ccr_budget_terms(parts, 10.0, false);
  EXPECT_FALSE(unknown[0].bar);
  // A size of 0 gives no bar even when it is flagged as known, which avoids a division by zero,
  // and the term itself stays.
  EXPECT_FALSE(ccr_budget_terms(parts, 0.0, true)[0].bar);
}

}  // namespace
}  // namespace benthorix::engine::core
