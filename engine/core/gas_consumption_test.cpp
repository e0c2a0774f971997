/*
 * Checks how schedule rows turn into litres of gas. A small helper builds rows by hand, the tests
 * pass them to the segment, accumulation, total and decompression-start functions, and the results
 * are compared with products of rate, minutes and ambient pressure written out in full. Where the
 * surface is 1 bar and a metre adds 0.1 bar, ambient pressure is simply 1 plus a tenth of the mean
 * depth.
 */
#include "engine/core/gas_consumption.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace benthorix::engine::core {
namespace {

// The step type defaults to Level, so a row marks a decompression stop only when a test asks for
// it.
RuntimeRow row(double time_min, double depth_m, std::string gas, StepType type = StepType::Level) {
  return RuntimeRow{.time_min = time_min, .depth_m = depth_m, .gas = std::move(gas), .step_type = type};
}

constexpr double kSurface = 1.01325;
constexpr double kSaltBarPerMetre = 0.1005181625;

TEST(GasConsumption, TwentyMinutesAtThirtyMetres) {
  const std::vector<RuntimeRow> rows{row(0.0, 30.0, "air"), row(20.0, 30.0, "air")};
  GasUseMap use;
  add_gas_use(use, rows, kSurface, kSaltBarPerMetre, ConsumptionRates{20.0, 15.0, std::nullopt});
  // Ambient at 30 m is 1.01325 + 30 × 0.1005181625 = 4.0288 bar, breathed at 20 L/min for 20
  // minutes.
  EXPECT_NEAR(use.at("air"), 20.0 * 20.0 * 4.0288, 0.05);
  EXPECT_NEAR(use.at("air"), 1611.5, 0.05);
}

TEST(GasConsumption, SegmentLitres) {
  struct Case {
    RuntimeRow from;
    RuntimeRow to;
    std::optional<double> split_min;
    double litres;
  };
  // 1 bar at the surface and 0.1 bar/m keep the figures readable.
  const Case cases[] = {
      {row(0.0, 0.0, "air"), row(3.0, 30.0, "air"), std::nullopt, 3.0 * 20.0 * 2.5},  // mean depth 15 m
      {row(10.0, 20.0, "air"), row(14.0, 20.0, "air"), 12.0, (2.0 * 20.0 + 2.0 * 15.0) * 3.0},  // split
      {row(10.0, 20.0, "air"), row(14.0, 20.0, "air"), 8.0, 4.0 * 15.0 * 3.0},
      {row(10.0, 20.0, "air"), row(14.0, 20.0, "air"), 20.0, 4.0 * 20.0 * 3.0},
      {row(10.0, 20.0, "air"), row(9.0, 20.0, "air"), 8.0, 0.0},  // time running back adds nothing
      {row(10.0, 20.0, "air"), row(std::nan(""), 20.0, "air"), 8.0, 0.0},
  };
  for (const Case& c : cases) {
    // Both ends at 20 m give 3 bar. A split at 12 inside 10 to 14 yields 40 + 30 surface litres,
    // so 210 L; a split at 8 puts the whole segment on the second rate, one at 20 on the first.
    EXPECT_NEAR(segment_litres(c.from, c.to, 1.0, 0.1, ConsumptionRates{20.0, 15.0, c.split_min}), c.litres, 1e-9);
  }
}

TEST(GasConsumption, DecompressionStart) {
  const std::vector<RuntimeRow> rows{row(0.0, 0.0, "air", StepType::Stop), row(0.0, 0.0, "air", StepType::Stop),
                                     row(20.0, 30.0, "air"), row(23.0, 9.0, "air", StepType::Ascent),
                                     row(25.0, 9.0, "air", StepType::Stop)};
  // The stop ending at 25 is the first that counts, and the result is the time of the row before
  // it.
  EXPECT_EQ(decompression_start(rows, 1e-9, 0.0), 23.0);  // a stop ending at 0 starts nothing
  // The same stop still qualifies, but the preceding row's 23 is raised to the floor of 24.
  EXPECT_EQ(decompression_start(rows, 24.0 + 1e-9, 24.0), 24.0);
  EXPECT_FALSE(decompression_start(rows, 30.0, 30.0));
  const std::vector<RuntimeRow> no_stops{row(0.0, 0.0, "air"), row(20.0, 30.0, "air")};
  EXPECT_FALSE(decompression_start(no_stops, 1e-9, 0.0));
}

TEST(GasConsumption, OnlySegmentsEndingAfterTheBailoutCount) {
  const std::vector<RuntimeRow> rows{row(0.0, 30.0, "air"), row(10.0, 30.0, "air"), row(14.0, 30.0, "32%"),
                                     row(16.0, 30.0, "32%")};
  GasUseMap use;
  add_gas_use(use, rows, 1.0, 0.1, ConsumptionRates{20.0, 15.0, std::nullopt}, 12.0);
  // The segment ending at 10 is skipped outright, so no zero entry for air appears in the map.
  EXPECT_FALSE(use.contains("air"));
  EXPECT_DOUBLE_EQ(use.at("32%"), 6.0 * 20.0 * 4.0);  // the straddling segment counts whole
  EXPECT_DOUBLE_EQ(total_gas_use(rows, 1.0, 0.1, ConsumptionRates{20.0, 15.0, std::nullopt}), 16.0 * 80.0);
  // A single row forms no segment.
  EXPECT_EQ(total_gas_use(std::span(rows).first(1), 1.0, 0.1, ConsumptionRates{20.0, 15.0, std::nullopt}), 0.0);
}

TEST(GasConsumption, GasesTakenInTurnAddToTheirOwnEntries) {
  // 1 bar at the surface and 0.1 bar/m: every 30 m minute at 20 L/min takes 80 L.
  const std::vector<RuntimeRow> rows{row(0.0, 30.0, "air"), row(1.0, 30.0, "50%"), row(3.0, 30.0, "air"),
                                     row(4.0, 30.0, "air"), row(7.0, 30.0, "50%")};
  GasUseMap use{{"air", 100.0}};  // a total carried over is added to, not replaced
  add_gas_use(use, rows, 1.0, 0.1, ConsumptionRates{20.0, 15.0, std::nullopt});
  // Litres belong to the label a segment ends on: air gets minutes 1 to 3 and 3 to 4, while the
  // first minute goes to 50%.
  EXPECT_DOUBLE_EQ(use.at("air"), 100.0 + 2.0 * 80.0 + 1.0 * 80.0);
  EXPECT_DOUBLE_EQ(use.at("50%"), 1.0 * 80.0 + 3.0 * 80.0);
  EXPECT_EQ(use.size(), 2u);
}

TEST(GasConsumption, BailoutRatesFallBack) {
  input::PlanConfig config;
  config.working_sac_l_per_min = 18.0;
  config.deco_sac_l_per_min = 14.0;
  ConsumptionRates rates = bailout_rates(config);
  // With the bailout rates unset, the plan's own working and deco rates come through.
  EXPECT_EQ(rates.first_l_per_min, 18.0);
  EXPECT_EQ(rates.second_l_per_min, 14.0);
  config.ccr_bailout_working_sac_l_per_min = 25.0;
  config.ccr_bailout_deco_sac_l_per_min = 20.0;
  rates = bailout_rates(config);
  EXPECT_EQ(rates.first_l_per_min, 25.0);
  EXPECT_EQ(rates.second_l_per_min, 20.0);
  EXPECT_FALSE(rates.split_min);
}

}  // namespace
}  // namespace benthorix::engine::core
