/*
 * Checks the gas switch row field by field, first without a gas and then with one. A shared model
 * and a set of loaded tensions serve all the tests, and a prepared previous row shows which fields
 * carry over. Later tests compare the row with core::append_segment and confirm that broken
 * pressures throw without adding a row.
 */
#include "engine/thalmann/gas_switch_row.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/invariant.hpp"
#include "engine/core/runtime_helpers.hpp"

namespace benthorix::engine::thalmann {
namespace {

using core::CircuitMode;
using core::InvariantViolation;
using core::RuntimeRow;
using core::StepType;
using input::ThalmannVariant;

constexpr double kSalt = 0.1005181625;

// Sets just the two fractions that the row reads for its label and ppO2.
gas::ResolvedGas mix(double fo2, double fhe) {
  gas::ResolvedGas gas;
  gas.fo2 = fo2;
  gas.fhe = fhe;
  return gas;
}

const ThalmannModel kModel(ThalmannVariant::XValHe9050);
// Five tensions per gas, the number of compartments in the XValHe9050 set.
const ThalmannTissues kLoaded{std::vector<double>(5, 2.0), std::vector<double>(5, 1.0)};

// Its values are distinctive, so a carried-over field can be told apart from a default one.
RuntimeRow previous_row() {
  RuntimeRow row;
  row.gas = "18/45";
  row.ppo2 = 1.3;
  row.mode = CircuitMode::CC;
  row.ceiling_m = 7.5;
  row.step_type = StepType::Level;
  return row;
}

TEST(ThalmannGasSwitchRow, EmptyRuntimeWithoutAGas) {
  std::vector<RuntimeRow> rows;
  // The numbers after the pressure gradient are CNS percent, OTU, time and depth, in that order;
  // each differs so that a swap would show.
  append_segment(rows, kModel, kLoaded, {}, false, 1.01325, kSalt, 12.5, 30.0, 21.0, 40.0, nullptr);
  ASSERT_EQ(rows.size(), 1u);
  const RuntimeRow& row = rows[0];
  EXPECT_EQ(row.step_type, StepType::GasSwitch);
  EXPECT_EQ(row.mode, CircuitMode::CC);
  EXPECT_EQ(row.gas, "");
  EXPECT_EQ(row.ppo2, std::nullopt);
  EXPECT_EQ(row.ceiling_m, 0.0);
  EXPECT_EQ(row.time_min, 21.0);
  EXPECT_EQ(row.depth_m, 40.0);
  EXPECT_EQ(row.cns_percent, 12.5);
  EXPECT_EQ(row.otu, 30.0);
  // The report was not requested, so the field stays empty even though loaded tensions were
  // passed.
  EXPECT_EQ(row.tissues, std::nullopt);
  EXPECT_EQ(row.gas_detail, std::nullopt);
  EXPECT_EQ(row.limit_used_percent, std::nullopt);
  EXPECT_EQ(row.loop_mode, std::nullopt);
}

TEST(ThalmannGasSwitchRow, WithoutAGasTheLastRowsGasCarriesOver) {
  std::vector<RuntimeRow> rows{previous_row()};
  // The depth moves to 45 m, yet the ppO2 stays 1.3 because without a gas it is copied, not
  // recomputed.
  append_segment(rows, kModel, kLoaded, {}, false, 1.01325, kSalt, 1.0, 2.0, 30.0, 45.0, nullptr);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].gas, "18/45");
  EXPECT_EQ(rows[1].ppo2, 1.3);
  EXPECT_EQ(rows[1].mode, CircuitMode::CC);
  EXPECT_EQ(rows[1].ceiling_m, 7.5);
  EXPECT_EQ(rows[1].step_type, StepType::GasSwitch);
}

TEST(ThalmannGasSwitchRow, WithAGasTheRowIsOpenCircuitOnThatGas) {
  struct Case {
    double fo2, fhe, depth_m;
    const char* label;
    double ppo2;
  };
  // The depths of -3 m and NaN both give the surface pressure of 1.01325 bar, so the ppO2 there is
  // that pressure times the oxygen fraction.
  const Case cases[] = {
      {0.5, 0.0, 21.0, "50%", 0.5 * (1.01325 + 21.0 * kSalt)},
      {0.21, 0.0, 10.0, "air", (1.01325 + 10.0 * kSalt) * 0.21},
      {0.18, 0.45, -3.0, "18/45", 1.01325 * 0.18},
      {1.0, 0.0, std::nan(""), "100%", 1.01325},
  };
  // The previous row is in CC mode on 18/45, so an OC result must come from the gas passed in.
  for (const auto& c : cases) {
    std::vector<RuntimeRow> rows{previous_row()};
    const gas::ResolvedGas gas = mix(c.fo2, c.fhe);
    append_segment(rows, kModel, kLoaded, {}, false, 1.01325, kSalt, 0.0, 0.0, 5.0, c.depth_m, &gas);
    const RuntimeRow& row = rows.back();
    EXPECT_EQ(row.gas, c.label);
    ASSERT_TRUE(row.ppo2.has_value());
    // Exact comparison works because the table computes the ppO2 with the same operations as the
    // row.
    EXPECT_EQ(*row.ppo2, c.ppo2) << c.label;
    EXPECT_EQ(row.mode, CircuitMode::OC);
    EXPECT_EQ(row.ceiling_m, 7.5);  // the last row's, whatever the tensions say now
    // NaN is not equal to itself, so the stored depth needs its own check.
    if (std::isnan(c.depth_m)) {
      EXPECT_TRUE(std::isnan(row.depth_m));
    } else {
      EXPECT_EQ(row.depth_m, c.depth_m);
    }
  }
  std::vector<RuntimeRow> rows;
  const gas::ResolvedGas ean50 = mix(0.5, 0.0);
  append_segment(rows, kModel, kLoaded, {}, false, 1.01325, kSalt, 0.0, 0.0, 5.0, 21.0, &ean50);
  // 1.01325 + 21 × 0.1005181625 is about 3.1241 bar, and half of that is 1.5621. This also covers
  // a gas on an empty runtime.
  EXPECT_NEAR(*rows[0].ppo2, 1.5621, 5e-5);
}

TEST(ThalmannGasSwitchRow, TissuesAreReportedAgainstTheClampedSurface) {
  std::vector<RuntimeRow> rows;
  append_segment(rows, kModel, kLoaded, {}, true, 1.3, kSalt, 0.0, 0.0, 5.0, 10.0, nullptr);
  ASSERT_TRUE(rows[0].tissues.has_value());
  const auto& report = *rows[0].tissues;
  ASSERT_EQ(report.size(), 5u);
  // The ambient pressure keeps the unclamped 1.3 bar surface, about 2.3052 bar at 10 m, while the
  // model receives 1.3 and reports as if it were 1.1.
  const double ambient = 1.3 + 10.0 * kSalt;
  EXPECT_EQ(report, kModel.tissue_report(kLoaded, ambient, 1.1));
  // The M-value grows by the ambient pressure above the clamped surface, 2.3052 - 1.1 = 1.2052
  // bar, to about 3.8151 bar.
  EXPECT_NEAR(report[0].m_value, 2.6098863636363636 + (ambient - 1.1), 1e-12);

  // A depth that is not a depth reports at the surface pressure.
  std::vector<RuntimeRow> shallow;
  append_segment(shallow, kModel, kLoaded, {}, true, 1.0, kSalt, 0.0, 0.0, 5.0, -2.0, nullptr);
  // The ambient pressure is the 1.0 bar surface, although the row keeps -2 m as its depth.
  EXPECT_EQ(*shallow[0].tissues, kModel.tissue_report(kLoaded, 1.0, 1.0));
  EXPECT_EQ(shallow[0].depth_m, -2.0);
}

TEST(ThalmannGasSwitchRow, LoopModeOfThePlan) {
  struct Case {
    input::LoopMode loop_mode;
    std::optional<core::LoopModeKind> expected;
  };
  // A setpoint plan leaves the field empty; the other two loop modes are named in the row.
  const Case cases[] = {
      {{input::LoopMode::Setpoint{}}, std::nullopt},
      {{input::LoopMode::Manual{}}, core::LoopModeKind::Manual},
      {{input::LoopMode::SemiClosed{}}, core::LoopModeKind::SemiClosed},
  };
  for (const auto& c : cases) {
    std::vector<RuntimeRow> rows;
    append_segment(rows, kModel, kLoaded, c.loop_mode, false, 1.01325, kSalt, 0.0, 0.0, 1.0, 5.0, nullptr);
    EXPECT_EQ(rows[0].loop_mode, c.expected);
  }
}

// For valid pressures the row is the one every planner's row helper builds with the set's model.
TEST(ThalmannGasSwitchRow, MatchesThePlannersRowHelperForValidPressures) {
  const gas::ResolvedGas trimix = mix(0.18, 0.45);
  const input::LoopMode manual{input::LoopMode::Manual{}};
  // The cast gives both list elements the same pointer type, which the braced list needs to deduce
  // its element type.
  for (const gas::ResolvedGas* gas : {static_cast<const gas::ResolvedGas*>(nullptr), &trimix}) {
    // 1.3 bar lies above the model's clamp range, so the comparison covers a surface where clamped
    // and unclamped values differ.
    for (double surface : {1.01325, 1.3, 0.7}) {
      std::vector<RuntimeRow> ours{previous_row()};
      std::vector<RuntimeRow> shared{previous_row()};
      append_segment(ours, kModel, kLoaded, manual, true, surface, kSalt, 3.0, 4.0, 12.0, 33.0, gas);
      core::append_segment(shared, kModel, ThalmannModelState{kLoaded, {}}, manual, true, surface, kSalt, 3.0, 4.0,
                           12.0, 33.0, gas);
      // Whole rows are compared, so a field filled differently by either helper fails the test.
      EXPECT_EQ(ours, shared) << surface;
    }
  }
}

TEST(ThalmannGasSwitchRow, BrokenPressuresAreInvariants) {
  const auto bad_ambient = testing::ThrowsMessage<InvariantViolation>(testing::StartsWith(
      "surface pressure > 0 and depth ≥ 0 always yield a positive finite pressure: "));
  const gas::ResolvedGas air = mix(0.21, 0.0);
  std::vector<RuntimeRow> rows;
  // Zero surface pressure at zero depth gives an ambient pressure of 0, which is not positive.
  EXPECT_THAT([&] { append_segment(rows, kModel, kLoaded, {}, false, 0.0, kSalt, 0, 0, 1, 0, &air); }, bad_ambient);
  // No gas is passed here; the tissue report alone triggers the pressure check.
  EXPECT_THAT([&] { append_segment(rows, kModel, kLoaded, {}, true, std::nan(""), kSalt, 0, 0, 1, 0, nullptr); },
              bad_ambient);
  // Both failed calls threw before the append.
  EXPECT_TRUE(rows.empty());
  // Nothing asks for the ambient pressure: no check.
  append_segment(rows, kModel, kLoaded, {}, false, 0.0, kSalt, 0, 0, 1, 0, nullptr);
  EXPECT_EQ(rows.size(), 1u);

  // The ambient pressure is a valid 1.0 bar, so the NaN oxygen fraction is what breaks the ppO2.
  const gas::ResolvedGas broken = mix(std::nan(""), 0.0);
  EXPECT_THAT([&] { append_segment(rows, kModel, kLoaded, {}, false, 1.0, kSalt, 0, 0, 1, 0, &broken); },
              testing::ThrowsMessage<InvariantViolation>(
                  testing::StartsWith("fraction × finite ambient pressure is a valid ppO₂: ")));
}

}  // namespace
}  // namespace benthorix::engine::thalmann
