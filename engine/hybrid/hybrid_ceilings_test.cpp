/*
 * Checks the ceilings of both decompression models on a hybrid state, the way a policy merges
 * them, and the choice of controlling model. The first two tests tie the hybrid functions to the
 * models called directly. The policy and sample tests then take those single-model depths as their
 * expected values, so a failure in the first two makes later failures hard to read. The tests
 * share only constants and the settings helper; each builds its own state.
 */
#include "engine/hybrid/hybrid_ceilings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/hybrid/hybrid_test_support.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"
#include "engine/thalmann/ceiling.hpp"

namespace benthorix::engine::hybrid {
namespace {

using input::CeilingPolicy;
using input::HybridPlanConfig;
using plan::ControllingModel;
using testing::kSaltBarPerMetre;
using testing::kSeaLevelBar;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kGfLow = 0.3;

// Multipliers default to 1.0, which leaves both ceilings unscaled, so a case spells out only what
// it varies.
HybridPlanConfig settings(CeilingPolicy policy, double buhlmann_multiplier = 1.0, double thalmann_multiplier = 1.0) {
  HybridPlanConfig config;
  config.ceiling_policy = policy;
  config.buhlmann_conservatism_multiplier = buhlmann_multiplier;
  config.thalmann_conservatism_multiplier = thalmann_multiplier;
  return config;
}

TEST(HybridCeilings, BuhlmannCeilingIsTheModelsOwnFlooredAtTheStateSurface) {
  const HybridState loaded = testing::state_after_bottom();
  const planner::buhlmann::Zhl16c model;
  for (const double gf : {0.3, 0.55, 0.8, 1.0}) {
    // Compared bit for bit, whereas the depth below is allowed the few units of rounding that
    // EXPECT_DOUBLE_EQ accepts.
    EXPECT_EQ(buhlmann_tolerated_pressure(loaded, gf), model.ceiling_pressure(loaded.buhlmann, gf, kSeaLevelBar));
    const double depth = buhlmann_ceiling_depth(loaded, gf, kSeaLevelBar, kSaltBarPerMetre);
    EXPECT_DOUBLE_EQ(depth, *model.ceiling_depth(loaded.buhlmann, gf, kSeaLevelBar, kSaltBarPerMetre));
  }
  // 20 min at 60 m on 18/45 has a deep ceiling at GF 30 and a shallower one at GF 80.
  EXPECT_GT(buhlmann_ceiling_depth(loaded, 0.3, kSeaLevelBar, kSaltBarPerMetre),
            buhlmann_ceiling_depth(loaded, 0.8, kSeaLevelBar, kSaltBarPerMetre) + 3.0);

  // A state at altitude: the floor is its own surface pressure, the depth counts from the plan's.
  const HybridState fresh = fresh_hybrid_state(input::ThalmannVariant::VVal79, 0.8);
  // Tissues saturated with air at 0.8 bar tolerate less than 0.8 bar, so the floor is what comes
  // back.
  EXPECT_EQ(buhlmann_tolerated_pressure(fresh, kGfLow), 0.8);
  EXPECT_EQ(buhlmann_ceiling_depth(fresh, kGfLow, 0.8, kSaltBarPerMetre), 0.0);
  // The floor of 0.8 bar lies 0.1 bar above a plan surface of 0.7 bar, which is about 1 m at 0.1
  // bar per metre. The expectation stays an expression so that its rounding matches exactly; a
  // literal 1.0 could differ in the last bit.
  EXPECT_EQ(buhlmann_ceiling_depth(fresh, kGfLow, 0.7, 0.1), (0.8 - 0.7) / 0.1);
}

TEST(HybridCeilings, ThalmannCeilingIsTheSetsOwn) {
  for (const auto variant : {input::ThalmannVariant::VVal79, input::ThalmannVariant::XValHe9023}) {
    const HybridState loaded = testing::state_after_bottom(60.0, 20.0, variant);
    const auto rows = thalmann::parameter_set(variant).compartments;
    EXPECT_EQ(thalmann_ceiling_pressure(loaded), thalmann::ceiling_pressure(rows, loaded.thalmann.tissues, kSeaLevelBar));
    EXPECT_DOUBLE_EQ(thalmann_ceiling_depth(loaded, kSeaLevelBar, kSaltBarPerMetre),
                     *thalmann::ceiling_depth(rows, loaded.thalmann.tissues, kSeaLevelBar, kSeaLevelBar,
                                              kSaltBarPerMetre));
    // The search form holds copies of the same tensions, so its ceiling must be identical, not
    // merely close.
    EXPECT_EQ(thalmann_ceiling_depth(search_state_of(loaded), kSeaLevelBar, kSaltBarPerMetre),
              thalmann_ceiling_depth(loaded, kSeaLevelBar, kSaltBarPerMetre));
  }
  EXPECT_EQ(thalmann_ceiling_depth(fresh_hybrid_state(input::ThalmannVariant::VVal79, kSeaLevelBar), kSeaLevelBar,
                                   kSaltBarPerMetre),
            0.0);
}

TEST(HybridCeilings, PolicyCeiling) {
  const HybridState loaded = testing::state_after_bottom();
  const double b = buhlmann_ceiling_depth(loaded, kGfLow, kSeaLevelBar, kSaltBarPerMetre);
  // A multiplier of 1.2 turns gradient factor 0.3 into 0.3 / 1.2 = 0.25, which gives a deeper
  // ceiling.
  const double b_scaled = buhlmann_ceiling_depth(loaded, kGfLow / 1.2, kSeaLevelBar, kSaltBarPerMetre);
  const double t = thalmann_ceiling_depth(loaded, kSeaLevelBar, kSaltBarPerMetre);
  // Without these two guards the table could pass for the wrong reason: equal ceilings would hide
  // which model was picked, and an unchanged scaled ceiling would hide a multiplier that has no
  // effect.
  ASSERT_NE(b, t);
  ASSERT_GT(b_scaled, b);
  struct Case {
    const char* what;
    HybridPlanConfig settings;
    // The policy's own ceiling comes first, then the Thalmann ceiling, which is reported under
    // every policy in the table.
    PolicyCeiling expected;
  };
  // The multipliers act at different points. The Bühlmann one divides the gradient factor, so 0 is
  // ignored; the Thalmann one multiplies the finished depth, so 0 is applied and brings the
  // ceiling to the surface. It scales both members of the result.
  const Case cases[] = {
      {"max ceiling", settings(CeilingPolicy::MaxCeiling), {std::fmax(b, t), t}},
      {"weighted risk is max ceiling", settings(CeilingPolicy::WeightedRisk), {std::fmax(b, t), t}},
      {"Bühlmann only", settings(CeilingPolicy::BuhlmannOnly), {b, t}},
      {"Thalmann only", settings(CeilingPolicy::ThalmannOnly), {t, t}},
      {"a Bühlmann multiplier of 0 is ignored", settings(CeilingPolicy::BuhlmannOnly, 0.0), {b, t}},
      {"a Bühlmann multiplier within 1e-6 of 1 is ignored", settings(CeilingPolicy::BuhlmannOnly, 1.0 + 5e-7), {b, t}},
      {"a Bühlmann multiplier of 1.2 divides the gradient factor", settings(CeilingPolicy::BuhlmannOnly, 1.2),
       {b_scaled, t}},
      {"Thalmann only is scaled", settings(CeilingPolicy::ThalmannOnly, 1.2, 1.5), {t * 1.5, t * 1.5}},
      {"a Thalmann multiplier of 0 is applied", settings(CeilingPolicy::ThalmannOnly, 1.0, 0.0), {0.0, 0.0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(policy_ceiling_depth(loaded, kGfLow, kSeaLevelBar, kSaltBarPerMetre, c.settings), c.expected) << c.what;
  }
}

TEST(HybridCeilings, CombiningTakesTheThalmannCeilingWhereTheBuhlmannOneIsNotANumber) {
  // These results match std::fmax, which returns the other operand when one is not a number.
  EXPECT_EQ(combine_ceilings(CeilingPolicy::MaxCeiling, kNaN, 4.5), 4.5);
  EXPECT_EQ(combine_ceilings(CeilingPolicy::WeightedRisk, kNaN, 4.5), 4.5);
  EXPECT_EQ(combine_ceilings(CeilingPolicy::MaxCeiling, 6.0, 4.5), 6.0);
  EXPECT_EQ(combine_ceilings(CeilingPolicy::ThalmannOnly, kNaN, 4.5), 4.5);
  // Under this policy there is no second model to fall back on, so the NaN passes through. It
  // needs isnan because NaN compares unequal even to itself.
  EXPECT_TRUE(std::isnan(combine_ceilings(CeilingPolicy::BuhlmannOnly, kNaN, 4.5)));
}

// The tie band ends just below 0.15 m: a gap of 0.149 m is Equal, while 0.15 m already names the
// deeper model. The boundary cases keep one side at 0.0 so that subtraction adds no rounding.
TEST(HybridCeilings, ControllingModel) {
  struct Case {
    double buhlmann_m, thalmann_m;
    ControllingModel sample, stop;
  };
  const Case cases[] = {
      {0.0, 0.149, ControllingModel::Equal, ControllingModel::Equal},
      {0.149, 0.0, ControllingModel::Equal, ControllingModel::Equal},
      {0.0, 0.15, ControllingModel::Thalmann, ControllingModel::Thalmann},
      {0.15, 0.0, ControllingModel::Buhlmann, ControllingModel::Buhlmann},
      {12.0, 9.0, ControllingModel::Buhlmann, ControllingModel::Buhlmann},
      {9.0, 12.0, ControllingModel::Thalmann, ControllingModel::Thalmann},
      // A ceiling that is not a number is no tie: each rule names its fallback model.
      {kNaN, 3.0, ControllingModel::Buhlmann, ControllingModel::Thalmann},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sample_controlling_model(c.buhlmann_m, c.thalmann_m), c.sample) << c.buhlmann_m << " " << c.thalmann_m;
    EXPECT_EQ(stop_controlling_model(c.buhlmann_m, c.thalmann_m), c.stop) << c.buhlmann_m << " " << c.thalmann_m;
  }
}

TEST(HybridCeilings, SampleCarriesPlainCeilingsAndAppendsOnly) {
  const HybridState loaded = testing::state_after_bottom();
  // An entry already in the list must survive the push unchanged.
  std::vector<plan::HybridCeilingSample> samples{{.time_min = 1.0}};
  push_ceiling_sample(samples, loaded, 23.0, 60.0, kGfLow, kSeaLevelBar, kSaltBarPerMetre);
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0], plan::HybridCeilingSample{.time_min = 1.0});
  const double b = buhlmann_ceiling_depth(loaded, kGfLow, kSeaLevelBar, kSaltBarPerMetre);
  const double t = thalmann_ceiling_depth(loaded, kSeaLevelBar, kSaltBarPerMetre);
  // No policy or multiplier goes into the push, so the sample holds the unscaled ceiling of each
  // model.
  EXPECT_EQ(samples[1], (plan::HybridCeilingSample{.time_min = 23.0,
                                                   .depth_m = 60.0,
                                                   .bhl_ceiling_m = b,
                                                   .thal_ceiling_m = t,
                                                   .controlling = sample_controlling_model(b, t)}));
}

TEST(HybridCeilings, ClonedRowSharesNothing) {
  plan::FrontierCandidate row;
  row.label = plan::FrontierLabel::Robust;
  row.stops = {{.depth_m = 6.0, .duration_s = 90.0, .gas_label = "100%"}};
  plan::FrontierCandidate copy = clone_frontier_row(row);
  EXPECT_EQ(copy, row);
  // Changing the copy's nested stop would show through in the row if the two shared their stops.
  copy.stops[0].gas_label = "50%";
  EXPECT_EQ(row.stops[0].gas_label, "100%");
}

}  // namespace
}  // namespace benthorix::engine::hybrid
