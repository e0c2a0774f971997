/*
 * Pins down how planned gases are resolved, how diluent switch depths are limited, and how labels
 * are written, compared, cached and read back. Most tests walk a table of inputs and expected
 * results, with NaN, infinities and out-of-range values among them. Fractions from labels and
 * clamped values are compared exactly, so a change in the order of arithmetic can break a test
 * even when the result is nearly the same.
 */
#include "engine/gas/resolved_gas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/water.hpp"

namespace benthorix::engine::gas {
namespace {

using input::GasCircuitLimits;
using input::GasUseType;
using input::PlannedGas;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sets only the mix and the use; every other field keeps its default, and each test fills in what
// it examines.
PlannedGas planned(double o2, double he, GasUseType use) {
  PlannedGas gas;
  gas.o2_percent = o2;
  gas.he_percent = he;
  gas.use_type = use;
  return gas;
}

TEST(GasFromPlanned, NitroxDecoGasTakesTheDefaultCeilingOfItsUse) {
  const ResolvedGas gas = gas_from_planned(planned(32, 0, GasUseType::DecoGas));
  EXPECT_DOUBLE_EQ(gas.fo2, 0.32);
  EXPECT_EQ(gas.fhe, 0.0);
  EXPECT_EQ(gas.max_ppo2, 1.6);
  EXPECT_EQ(gas_label(gas.fo2, gas.fhe), "32%");
}

TEST(GasFromPlanned, DefaultCeilingOfEveryUse) {
  struct Case {
    GasUseType use;
    double max_ppo2;
  };
  // These pairs fix the order of the default ceiling table, which is indexed by the enum's numeric
  // value. Reordering either one alone would give a gas the wrong ceiling.
  const Case cases[] = {
      {GasUseType::BottomGas, 1.4},  {GasUseType::DecoGas, 1.6},        {GasUseType::TravelGas, 1.5},
      {GasUseType::OcBailout, 1.6},  {GasUseType::CcrDiluent, 1.1},     {GasUseType::DiluentBailout, 1.6},
      {GasUseType::CcrOxygen, 1.6},
  };
  for (const auto& c : cases) {
    const ResolvedGas gas = gas_from_planned(planned(21, 0, c.use));
    EXPECT_EQ(gas.max_ppo2, c.max_ppo2) << to_string(c.use);
    EXPECT_EQ(gas.use_type, c.use);
  }
}

TEST(GasFromPlanned, PercentagesBecomeClampedFractions) {
  struct Case {
    double percent;
    double fraction;
  };
  // Infinity gives 0 rather than 1, because a non-finite percentage counts as no gas, while a
  // finite 120 is cut to 1.
  const Case cases[] = {{120, 1.0}, {-5, 0.0}, {kNaN, 0.0}, {kInf, 0.0}, {-kInf, 0.0}, {50, 0.5}, {100, 1.0}};
  for (const auto& c : cases) {
    // The same percentage goes in for oxygen and helium, so both fractions are checked at once.
    // Their sum is not limited, as 100 and 100 show.
    const ResolvedGas gas = gas_from_planned(planned(c.percent, c.percent, GasUseType::BottomGas));
    EXPECT_EQ(gas.fo2, c.fraction) << c.percent;
    EXPECT_EQ(gas.fhe, c.fraction) << c.percent;
  }
}

TEST(GasFromPlanned, PlannedCeilingIsBroughtIntoZeroToThreeBar) {
  struct Case {
    double planned;
    double resolved;
  };
  // The long constant is the smallest positive normal double, which stands in for zero and
  // negative ceilings so that the result stays above zero. Negative infinity gives 3.0 because it
  // is caught as non-finite first.
  const Case cases[] = {
      {4.2, 3.0}, {0.0, 2.2250738585072014e-308}, {-1.0, 2.2250738585072014e-308}, {kInf, 3.0},
      {-kInf, 3.0}, {kNaN, 3.0}, {3.0, 3.0}, {1.2, 1.2},
  };
  for (const auto& c : cases) {
    PlannedGas gas = planned(21, 0, GasUseType::CcrDiluent);
    gas.max_ppo2 = c.planned;
    // The same ceiling is also given as a loop limit, to show that both go through one clamp,
    // while the 40 m beside it must come through unchanged.
    gas.limits_ccr = GasCircuitLimits{c.planned, 40.0};
    const ResolvedGas resolved = gas_from_planned(gas);
    EXPECT_EQ(resolved.max_ppo2, c.resolved) << c.planned;
    EXPECT_EQ(resolved.limits_ccr.max_ppo2, c.resolved) << c.planned;
    EXPECT_EQ(resolved.limits_ccr.switch_depth_m, 40.0);
  }
}

TEST(GasFromPlanned, AbsentLimitsResolveToARecordWithBothFieldsAbsent) {
  PlannedGas gas = planned(18, 45, GasUseType::BottomGas);
  // A negative switch depth is carried over as it stands; resolving touches only the ppO2 part of
  // the limits.
  gas.limits_ccr = GasCircuitLimits{std::nullopt, -3.0};
  const ResolvedGas resolved = gas_from_planned(gas);
  EXPECT_EQ(resolved.limits_oc, GasCircuitLimits{});
  EXPECT_EQ(resolved.limits_ccr, (GasCircuitLimits{std::nullopt, -3.0}));
}

TEST(GasFromPlanned, CopiesTextsAndCylinderFigures) {
  PlannedGas gas = planned(50, 0, GasUseType::DecoGas);
  gas.id = "g1";
  gas.color = "#ff0000";
  gas.switch_depth_m = 21.0;
  gas.tank_size_l = 11.1;
  gas.working_pressure_bar = 207.0;
  gas.volume_multiplier = 2.0;
  // The engine record has no field for this flag, so setting it must not disturb the others.
  gas.offboard_diluent = true;
  const ResolvedGas resolved = gas_from_planned(gas);
  EXPECT_EQ(resolved.id, "g1");
  EXPECT_EQ(resolved.color, "#ff0000");
  EXPECT_EQ(resolved.switch_depth_m, 21.0);
  EXPECT_EQ(resolved.tank_size_l, 11.1);
  EXPECT_EQ(resolved.working_pressure_bar, 207.0);
  EXPECT_EQ(resolved.volume_multiplier, 2.0);
}

TEST(GasesFromPlanned, KeepsOrder) {
  const std::vector<PlannedGas> list{planned(21, 35, GasUseType::BottomGas), planned(50, 0, GasUseType::DecoGas)};
  const auto gases = gases_from_planned(list);
  ASSERT_EQ(gases.size(), 2u);
  EXPECT_EQ(gases[0], gas_from_planned(list[0]));
  EXPECT_EQ(gases[1], gas_from_planned(list[1]));
  // An empty list is valid input and gives an empty result.
  EXPECT_TRUE(gases_from_planned({}).empty());
}

TEST(ClampGasSwitchDepths, DiluentsAreLimitedToTheirOperatingDepth) {
  const double surface = core::kSeaLevelPressureBar;
  const double salt = core::bar_per_metre(core::WaterType::Salt);
  struct Case {
    const char* name;
    PlannedGas gas;
    std::optional<double> switch_depth_m;
  };
  // Takes the gas by value, so each case changes its own copy and the shared air diluent stays as
  // it was.
  auto with = [](PlannedGas gas, auto change) {
    change(gas);
    return gas;
  };
  const PlannedGas air_diluent = planned(21, 0, GasUseType::CcrDiluent);
  // Air at 1.1 bar allows 1.1 / 0.21, about 5.24 bar of ambient pressure, which comes to 42 whole
  // metres in salt water at sea level. A limit of 1.3 gives 51 and 1.6 gives 65. At 100 % oxygen
  // the allowed ambient pressure is the 1.1 bar itself, not enough for one whole metre, hence 0.
  // The 1e-320 % case divides by so small a fraction that the depth becomes infinite.
  const Case cases[] = {
      {"onboard diluent without switch depth", air_diluent, std::nullopt},
      {"offboard diluent gets its MOD", with(air_diluent, [](PlannedGas& g) { g.offboard_diluent = true; }), 42.0},
      {"switch depth inside the MOD stays", with(air_diluent, [](PlannedGas& g) { g.switch_depth_m = 30.0; }), 30.0},
      {"switch depth beyond the MOD is lowered",
       with(air_diluent, [](PlannedGas& g) { g.switch_depth_m = 60.0; }), 42.0},
      {"loop limit wins over the gas ceiling",
       with(air_diluent,
            [](PlannedGas& g) {
              g.offboard_diluent = true;
              g.max_ppo2 = 1.6;
              g.limits_ccr = GasCircuitLimits{1.3, std::nullopt};
            }),
       51.0},
      {"gas ceiling without a loop limit",
       with(air_diluent,
            [](PlannedGas& g) {
              g.offboard_diluent = true;
              g.max_ppo2 = 1.6;
              // Loop limits that are present but hold no ceiling must fall back to the gas's 1.6
              // bar, just as if they were absent.
              g.limits_ccr = GasCircuitLimits{};
            }),
       65.0},
      {"diluent bailout is a diluent",
       with(planned(21, 0, GasUseType::DiluentBailout), [](PlannedGas& g) { g.switch_depth_m = 50.0; }), 42.0},
      {"oxygen-free diluent is not changed",
       with(planned(0, 0, GasUseType::CcrDiluent), [](PlannedGas& g) { g.offboard_diluent = true; }),
       std::nullopt},
      {"bottom gas is not changed",
       with(planned(21, 0, GasUseType::BottomGas), [](PlannedGas& g) { g.switch_depth_m = 60.0; }), 60.0},
      {"a ceiling below the surface pressure gives 0",
       with(planned(100, 0, GasUseType::CcrDiluent), [](PlannedGas& g) { g.switch_depth_m = 6.0; }), 0.0},
      {"an infinite MOD leaves the gas unchanged",
       with(planned(1e-320, 0, GasUseType::CcrDiluent), [](PlannedGas& g) { g.switch_depth_m = 200.0; }), 200.0},
  };
  for (const auto& c : cases) {
    const std::vector<PlannedGas> input{c.gas};
    const auto clamped = clamp_gas_switch_depths(input, surface, salt);
    ASSERT_EQ(clamped.size(), 1u);
    // Optionals are compared whole, so an expected nullopt fails if any depth, even 0, was filled
    // in.
    EXPECT_EQ(clamped[0].switch_depth_m, c.switch_depth_m) << c.name;
    EXPECT_EQ(input[0], c.gas) << c.name;  // the input is not changed
  }
}

TEST(GasLabel, NamesTheRoundedMix) {
  struct Case {
    double fo2;
    double fhe;
    const char* label;
  };
  // Rounding decides the name: 21.49 % is still air, 21.5 % rounds up to 22 %, and 0.4 % helium
  // vanishes. NaN and negative fractions count as 0, and 1e12 stops at the largest 32-bit number.
  const Case cases[] = {
      {0.21, 0.0, "air"},   {0.2149, 0.0, "air"}, {0.215, 0.0, "22%"}, {0.21, 0.35, "21/35"},
      {1.0, 0.0, "100%"},   {0.0, 0.0, "0%"},     {0.32, 0.0, "32%"},  {0.18, 0.45, "18/45"},
      {0.21, 0.004, "air"}, {-0.3, 0.0, "0%"},    {kNaN, kNaN, "0%"},  {0.10, 0.70, "10/70"},
      {1e12, 0.0, "4294967295%"},
  };
  for (const auto& c : cases) EXPECT_EQ(gas_label(c.fo2, c.fhe), c.label) << c.fo2 << " " << c.fhe;
}

TEST(GasLabel, SameLabelAndCachedLabelAgreeWithTheLaidOutLabel) {
  // Several mixes share a label on purpose: 0.21, 0.2149 and 0.21 with 0.004 helium are all "air",
  // while 0, -0.3 and NaN all give "0%". Helium of 0.449 rounds to 45, the same as 0.45.
  const GasFractions mixes[] = {{0.21, 0.0},  {0.2149, 0.0}, {0.215, 0.0}, {0.21, 0.004}, {0.21, 0.35},
                                {1.0, 0.0},   {0.0, 0.0},    {-0.3, 0.0},  {kNaN, kNaN},  {0.18, 0.45},
                                {0.18, 0.449}, {0.5, 0.0},   {0.32, 0.0},  {1e12, 0.0},   {0.10, 0.70}};
  GasLabelCache cached;
  // Twice round, with more mixes than the cache keeps, so that entries are replaced and found again.
  for (int round = 0; round < 2; ++round) {
    for (const GasFractions& a : mixes) {
      // Comparing with a freshly built label would expose an entry whose fractions were replaced
      // but whose text was not.
      EXPECT_EQ(cached(a.fo2, a.fhe), gas_label(a.fo2, a.fhe)) << a.fo2 << " " << a.fhe;
      for (const GasFractions& b : mixes) {
        // Runs over every ordered pair, each mix with itself included. The NaN mix must match
        // itself although NaN is not equal to NaN, because the rounded percentages are compared.
        EXPECT_EQ(has_same_label(a.fo2, a.fhe, b.fo2, b.fhe), gas_label(a.fo2, a.fhe) == gas_label(b.fo2, b.fhe))
            << a.fo2 << " " << a.fhe << " / " << b.fo2 << " " << b.fhe;
      }
    }
  }
}

TEST(ParseGasLabel, ReadsLabelsAndTakesAnythingElseForAir) {
  struct Case {
    const char* label;
    GasFractions fractions;
  };
  // Spaces are trimmed only at the ends, Unicode ones included, so "18 / 45" fails on its inner
  // spaces. "18/" and "%" lack a number, "inf" is no plain decimal and 1e400 exceeds the double
  // range; all of them read as air.
  const Case cases[] = {
      {" Air ", {0.21, 0.0}},
      {"AIR", {0.21, 0.0}},
      {"32%", {0.32, 0.0}},
      {"100%", {1.0, 0.0}},
      {"18/45", {0.18, 0.45}},
      {"18/", {0.21, 0.0}},
      {"18 / 45", {0.21, 0.0}},
      {"nitrox", {0.21, 0.0}},
      {"", {0.21, 0.0}},
      {"%", {0.21, 0.0}},
      {"\u00a0\u300050%\u2009\n", {0.5, 0.0}},
      {"32.5%", {0.325, 0.0}},
      {"2.1e1/3.5e1", {0.21, 0.35}},
      {"inf%", {0.21, 0.0}},
      {"1e400%", {0.21, 0.0}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_gas_label(c.label), c.fractions) << '"' << c.label << '"';
}

TEST(ParseGasLabel, IsTheInverseOfGasLabel) {
  // Holds for whole percentages only: 0.215 would be written as "22%" and read back as 0.22.
  for (const GasFractions mix : {GasFractions{0.32, 0.0}, GasFractions{0.18, 0.45}, GasFractions{1.0, 0.0}}) {
    EXPECT_EQ(parse_gas_label(gas_label(mix.fo2, mix.fhe)), mix);
  }
}

}  // namespace
}  // namespace benthorix::engine::gas
