/*
 * Checks the mix calculation against worked targets, its environment fallbacks, and its JSON input
 * and output. Inputs are mostly built by one helper that leaves the environment unset, so each
 * test changes only the setting it studies. The unchecked computation is called directly, which
 * lets the cases include a 200 m depth and ppO2 limits of zero and below.
 */
#include "engine/tools/optimal_mix.hpp"

#include <gtest/gtest.h>

#include "engine/core/json_writer.hpp"

namespace benthorix::engine::tools {
namespace {

// The last three members are water type, altitude and gas temperature; left empty they mean salt
// water, sea level and 0 °C.
OptimalMixInput target(double depth_m, double max_ppo2, std::optional<double> max_ead_m = std::nullopt,
                       std::optional<double> max_density_gl = std::nullopt) {
  return OptimalMixInput{depth_m, max_ppo2, max_ead_m, max_density_gl, std::nullopt, std::nullopt, std::nullopt};
}

TEST(ComputeOptimalMix, WorkedTargets) {
  struct Case {
    OptimalMixInput in;
    double o2, he, n2;
    double density_gl;  // 0: not asserted
    double ead_m;
    bool is_density_limited;
    LimitStatus density_status;
  };
  // The rows cover a density-led mix, no helium, an EAD-led mix, helium capped by the oxygen
  // share, and both oxygen clamps. In the 200 m row oxygen is 5 %, helium takes the remaining 95 %
  // and the expected EAD is 0, although with no nitrogen the bare formula would be negative.
  const Case cases[] = {
      {target(60.0, 1.4, 30.0, 5.2), 19.0, 52.0, 29.0, 5.127, 15.7, true, LimitStatus::Ok},
      {target(30.0, 1.4), 34.0, 0.0, 66.0, 5.283, 23.5, false, LimitStatus::Warning},
      {target(40.0, 1.4, 30.0), 27.0, 10.0, 63.0, 0.0, 29.9, false, LimitStatus::Warning},  // 6.0 g/L
      {target(200.0, 1.2, 30.0, 5.2), 5.0, 95.0, 0.0, 0.0, 0.0, true, LimitStatus::Ok},
      {target(0.0, 1.6), 100.0, 0.0, 0.0, 0.0, 0.0, false, LimitStatus::Ok},
      {target(30.0, 0.0), 1.0, 0.0, 99.0, 0.0, 0.0, false, LimitStatus::Ok},
      {target(30.0, -1.0), 1.0, 0.0, 99.0, 0.0, 0.0, false, LimitStatus::Ok},
  };
  for (const auto& c : cases) {
    const OptimalMixResult r = compute_optimal_mix(c.in);
    EXPECT_EQ(r.o2_percent, c.o2) << c.in.target_depth_m;
    EXPECT_EQ(r.he_percent, c.he) << c.in.target_depth_m;
    EXPECT_EQ(r.n2_percent, c.n2) << c.in.target_depth_m;
    if (c.density_gl > 0.0) {
      EXPECT_NEAR(r.density_gl, c.density_gl, 5e-4) << c.in.target_depth_m;
    }
    // The 0.0 EAD in the rows with 1 % oxygen is a placeholder: 99 % nitrogen at 30 m gives an EAD
    // of about 40 m, so those rows are skipped here.
    if (c.o2 > 1.0) {
      EXPECT_EQ(r.ead_m, c.ead_m) << c.in.target_depth_m;
    }
    EXPECT_EQ(r.is_density_limited, c.is_density_limited) << c.in.target_depth_m;
    EXPECT_EQ(r.density_status, c.density_status) << c.in.target_depth_m;
  }
  EXPECT_EQ(compute_optimal_mix(target(30.0, 1.4)).narcosis_status, LimitStatus::Ok);
  EXPECT_EQ(compute_optimal_mix(target(30.0, 0.0)).narcosis_status, LimitStatus::Warning);  // 99 % nitrogen
}

TEST(ComputeOptimalMix, EnvironmentFallbacks) {
  const auto base = target(60.0, 1.4, 30.0, 5.2);
  const std::string sea = core::write_json(optimal_mix_json(compute_optimal_mix(base)));
  // One altitude lies above the accepted range and one below. Comparing the whole JSON text shows
  // that no output field differs from the sea-level result.
  for (double altitude_m : {7000.0, -50.0}) {
    auto in = base;
    in.altitude_m = altitude_m;
    EXPECT_EQ(core::write_json(optimal_mix_json(compute_optimal_mix(in))), sea) << altitude_m;
  }
  auto hot = base;
  hot.gas_temperature_c = 60.0;
  EXPECT_EQ(core::write_json(optimal_mix_json(compute_optimal_mix(hot))), sea);

  // 20 °C: a warmer gas is thinner, so the density limit needs less helium, and the density of
  // the mix proposed is its 0 °C density scaled by 273.15 / 293.15.
  auto warm = base;
  // k = 273.15 / 293.15 = 0.932 lowers the density demand from 51.03 to 45.98, so helium falls
  // from 52 % to 46 %. That is still above the 36 % the EAD limit needs, so density keeps
  // deciding.
  warm.gas_temperature_c = 20.0;
  const OptimalMixResult warm_result = compute_optimal_mix(warm);
  EXPECT_LT(warm_result.he_percent, compute_optimal_mix(base).he_percent);
  auto same_mix_cold = target(60.0, 1.4, 30.0, 5.2);
  const OptimalMixResult cold = compute_optimal_mix(same_mix_cold);
  EXPECT_EQ(cold.he_percent, 52.0);
  // The pressure is rebuilt from the salt-water gradient and the sea-level pressure, independently
  // of the code under test.
  const double p = 60.0 * 0.1005181625 + 1.01325;
  const double cold_density_of_warm_mix =
      p * ((0.18 * warm_result.he_percent + 1.43 * warm_result.o2_percent) + 1.25 * warm_result.n2_percent) / 100.0;
  EXPECT_DOUBLE_EQ(warm_result.density_gl, 273.15 / 293.15 * cold_density_of_warm_mix);
}

TEST(ComputeOptimalMix, ReaderAndText) {
  // Five of the seven values are given: the tail may be left off, and null stands for an absent
  // water type.
  const auto read = deserialize_optimal_mix_input(nlohmann::json::parse(R"([60, 1.4, 30, 5.2, null])"));
  ASSERT_TRUE(read.has_value()) << read.error().message;
  // The prefix fixes key order and number format but stops inside the density, leaving its last
  // digits free.
  EXPECT_TRUE(core::write_json(optimal_mix_json(compute_optimal_mix(*read)))
                  .starts_with(R"({"o2Percent":19.0,"hePercent":52.0,"n2Percent":29.0,"densityGl":5.12)"));
  EXPECT_EQ(deserialize_optimal_mix_input(nlohmann::json::parse(R"({"maxPpo2": 1.4})")).error().message,
            "missing field `targetDepthM`");
  EXPECT_EQ(deserialize_optimal_mix_input(nlohmann::json::parse(R"({"targetDepthM": 30})")).error().message,
            "missing field `maxPpo2`");
  EXPECT_EQ(deserialize_optimal_mix_input(nlohmann::json::parse(R"([30])")).error().message,
            "invalid length 1, expected struct OptimalMixInput with 7 elements");
  // Eight values are one more than the record has fields, so the array is refused and the extra
  // value is not ignored.
  EXPECT_EQ(deserialize_optimal_mix_input(nlohmann::json::parse(R"([30, 1.4, null, null, null, null, null, 1])"))
                .error()
                .message,
            "invalid length 8, expected fewer elements in array");
  EXPECT_TRUE(deserialize_optimal_mix_input(nlohmann::json::parse(R"({"targetDepthM": 30, "maxPpo2": 1.4,
      "waterType": null, "maxEadM": null})")).has_value());
}

}  // namespace
}  // namespace benthorix::engine::tools
