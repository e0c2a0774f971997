#include "engine/core/gas_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/invariant.hpp"
#include "engine/core/water.hpp"

namespace benthorix::engine::core {
namespace {

using input::GasUseType;

constexpr double kSurface = 1.01325;
constexpr double kSalt = bar_per_metre(WaterType::Salt);

input::GasCircuitLimits loop_cap(double ppo2_bar) { return {ppo2_bar, std::nullopt}; }
input::GasCircuitLimits depth_limit(double depth_m) { return {std::nullopt, depth_m}; }

struct GasSpec {
  double o2_percent;
  double he_percent;
  GasUseType use = GasUseType::BottomGas;
  double max_ppo2 = 1.4;
  std::optional<double> switch_depth_m = std::nullopt;
  input::GasCircuitLimits limits_ccr = {};
  input::GasCircuitLimits limits_oc = {};
};

gas::ResolvedGas make(const GasSpec& spec) {
  gas::ResolvedGas g;
  g.fo2 = spec.o2_percent / 100.0;
  g.fhe = spec.he_percent / 100.0;
  g.use_type = spec.use;
  g.max_ppo2 = spec.max_ppo2;
  g.switch_depth_m = spec.switch_depth_m;
  g.limits_ccr = spec.limits_ccr;
  g.limits_oc = spec.limits_oc;
  return g;
}

std::vector<gas::ResolvedGas> gas_list(std::initializer_list<GasSpec> specs) {
  std::vector<gas::ResolvedGas> gases;
  for (const GasSpec& s : specs) gases.push_back(make(s));
  return gases;
}

// Index of a chosen record in the list, -1 for none.
int index_of(const std::vector<gas::ResolvedGas>& gases, const gas::ResolvedGas* chosen) {
  return chosen == nullptr ? -1 : static_cast<int>(chosen - gases.data());
}

// Bottom 21/35 without limits and travel 50 % with a switch depth of 21 m.
std::vector<gas::ResolvedGas> bottom_and_travel() {
  return gas_list({{21, 35}, {50, 0, GasUseType::TravelGas, 1.6, 21.0}});
}

TEST(GasChoice, BestOpenCircuitGas) {
  const auto gases = bottom_and_travel();
  struct Case {
    double depth_m;
    int expected;
  };
  const Case cases[] = {{0.0, 1}, {21.0, 1}, {21.005, 1}, {21.02, 0}, {56.0, 0}, {56.1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth_m);
    EXPECT_EQ(index_of(gases, best_oc_gas_at_depth(gases, c.depth_m, kSurface, kSalt, 1.4)), c.expected);
  }
}

TEST(GasChoice, OpenCircuitTiesAndLimits) {
  const auto equal_o2 = gas_list({{21, 0}, {21, 35}, {21, 35}});
  EXPECT_EQ(index_of(equal_o2, best_oc_gas_at_depth(equal_o2, 30, kSurface, kSalt, 1.4)), 1);
  EXPECT_EQ(index_of(equal_o2, best_oc_gas_at_depth(equal_o2, 5, kSurface, kSalt, 1.4)), 1);

  // Only bottom and travel gases count; the open-circuit limits cap the gas, and so does the caller.
  const auto mixed = gas_list({{21, 0}, {50, 0, GasUseType::DecoGas, 1.6}, {32, 0, GasUseType::TravelGas, 1.6,
                                                                             std::nullopt, {}, loop_cap(1.2)}});
  // 32 % at 1.2 bar: (1.2 / 0.32 − 1.01325) / 0.1005 = 27.2 → 27 m.
  EXPECT_EQ(index_of(mixed, best_oc_gas_at_depth(mixed, 27, kSurface, kSalt, 1.6)), 2);
  EXPECT_EQ(index_of(mixed, best_oc_gas_at_depth(mixed, 27.1, kSurface, kSalt, 1.6)), 0);
  // 32 % capped by the caller at 1.0 bar: 21 m.
  EXPECT_EQ(index_of(mixed, best_oc_gas_at_depth(mixed, 22, kSurface, kSalt, 1.0)), 0);
  // The open-circuit switch depth counts when it is the lesser.
  const auto limited = gas_list({{21, 0}, {32, 0, GasUseType::TravelGas, 1.4, 30.0, {}, depth_limit(12.0)}});
  EXPECT_EQ(index_of(limited, best_oc_gas_at_depth(limited, 12.01, kSurface, kSalt, 1.4)), 1);
  EXPECT_EQ(index_of(limited, best_oc_gas_at_depth(limited, 12.02, kSurface, kSalt, 1.4)), 0);
}

TEST(GasChoice, DecoGasForSwitch) {
  const gas::ResolvedGas trimix = make({21, 35});
  const auto deco = gas_list({{50, 0, GasUseType::DecoGas, 1.6}, {100, 0, GasUseType::DecoGas, 1.6}});
  // 100 % reaches only 5 m at 1.6 bar; 50 % is usable at 6 m.
  EXPECT_EQ(&deco_gas_for_switch(deco, 6, kSurface, kSalt, 1.6, &trimix), &deco[0]);
  EXPECT_EQ(&deco_gas_for_switch(deco, 5, kSurface, kSalt, 1.6, &trimix), &deco[1]);
  // Nothing richer usable: the current gas stays.
  EXPECT_EQ(&deco_gas_for_switch(deco, 30, kSurface, kSalt, 1.6, &trimix), &trimix);

  const gas::ResolvedGas heliox = make({18, 45});
  const auto helium_rich = gas_list({{21, 50, GasUseType::DecoGas, 1.6}, {35, 25, GasUseType::DecoGas, 1.6}});
  EXPECT_EQ(&deco_gas_for_switch(helium_rich, 30, kSurface, kSalt, 1.6, &heliox), &helium_rich[1]);
  EXPECT_EQ(&deco_gas_for_switch(std::span(helium_rich).first(1), 30, kSurface, kSalt, 1.6, &heliox), &heliox);

  // A stated switch depth overrides the operating depth; diluents and loop oxygen never qualify.
  const auto stated = gas_list({{100, 0, GasUseType::CcrOxygen, 1.6}, {21, 0, GasUseType::CcrDiluent},
                                {80, 0, GasUseType::DecoGas, 1.6, 9.0}});
  EXPECT_EQ(&deco_gas_for_switch(stated, 9.005, kSurface, kSalt, 1.6, &trimix), &stated[2]);
  EXPECT_EQ(&deco_gas_for_switch(stated, 9.02, kSurface, kSalt, 1.6, &trimix), &trimix);
  // Equal oxygen: the earlier record wins.
  const auto twins = gas_list({{50, 0, GasUseType::DecoGas, 1.6}, {50, 0, GasUseType::DecoGas, 1.6}});
  EXPECT_EQ(&deco_gas_for_switch(twins, 6, kSurface, kSalt, 1.6, nullptr), &twins[0]);
}

TEST(GasChoice, DecoGasFallbackWithoutCurrentGas) {
  // Nothing usable at 100 m: first record without a switch depth that is not loop oxygen.
  const auto gases = gas_list({{100, 0, GasUseType::CcrOxygen, 1.6}, {50, 0, GasUseType::DecoGas, 1.6, 21.0},
                               {80, 0, GasUseType::DecoGas, 1.6}});
  EXPECT_EQ(&deco_gas_for_switch(gases, 100, kSurface, kSalt, 1.6, nullptr), &gases[2]);
  const auto stated = gas_list({{100, 0, GasUseType::CcrOxygen, 1.6}, {50, 0, GasUseType::DecoGas, 1.6, 21.0}});
  EXPECT_EQ(&deco_gas_for_switch(stated, 100, kSurface, kSalt, 1.6, nullptr), &stated[1]);
  const auto oxygen = gas_list({{100, 0, GasUseType::CcrOxygen, 1.6}});
  EXPECT_EQ(&deco_gas_for_switch(oxygen, 100, kSurface, kSalt, 1.6, nullptr), &oxygen[0]);
  EXPECT_THROW(deco_gas_for_switch({}, 10, kSurface, kSalt, 1.6, nullptr), InvariantViolation);
}

TEST(GasChoice, DiluentUsability) {
  struct Case {
    const char* name;
    GasSpec gas;
    double depth_m;
    bool usable;
  };
  const Case cases[] = {
      {"onboard diluent without a loop cap: any depth", {21, 0, GasUseType::CcrDiluent, 1.1}, 150, true},
      {"onboard diluent within its switch depth", {21, 0, GasUseType::CcrDiluent, 1.1, 40.0}, 40.000001, true},
      {"onboard diluent past its switch depth", {21, 0, GasUseType::CcrDiluent, 1.1, 40.0}, 40.00001, false},
      {"past the loop switch depth", {21, 0, GasUseType::CcrDiluent, 1.1, std::nullopt, depth_limit(30.0)}, 31,
       false},
      {"onboard diluent with a loop cap", {21, 0, GasUseType::CcrDiluent, 1.1, std::nullopt, loop_cap(1.4)}, 56,
       true},
      {"onboard diluent beyond its loop cap", {21, 0, GasUseType::CcrDiluent, 1.1, std::nullopt, loop_cap(1.4)},
       57, false},
      {"offboard diluent on its own cap", {21, 0, GasUseType::DiluentBailout, 1.4}, 56, true},
      {"offboard diluent beyond its own cap", {21, 0, GasUseType::DiluentBailout, 1.4}, 57, false},
      {"offboard diluent without oxygen", {0, 100, GasUseType::DiluentBailout, 1.4}, 300, true},
      {"a bottom gas is no diluent", {21, 0, GasUseType::BottomGas, 1.4}, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(diluent_usable_at(c.depth_m, kSurface, kSalt, make(c.gas)), c.usable);
  }
}

TEST(GasChoice, BestDiluentByPreference) {
  const auto gases = gas_list({{10, 70, GasUseType::CcrDiluent, 1.1, std::nullopt, loop_cap(1.4)},
                               {21, 35, GasUseType::CcrDiluent, 1.1, std::nullopt, loop_cap(1.4)}});
  EXPECT_EQ(index_of(gases, best_diluent_at_depth(gases, 30, kSurface, kSalt, DiluentPreference::LeastHelium)), 1);
  EXPECT_EQ(index_of(gases, best_diluent_at_depth(gases, 30, kSurface, kSalt, DiluentPreference::DeepestReach)), 0);
  EXPECT_EQ(index_of(gases, best_diluent_at_depth(gases, 60, kSurface, kSalt, DiluentPreference::LeastHelium)), 0);
  EXPECT_EQ(best_diluent_at_depth(gases, 200, kSurface, kSalt, DiluentPreference::LeastHelium), nullptr);

  // Onboard beats offboard whatever the reach; a full tie goes to the later record in reach order
  // and to the earlier in helium order.
  const auto roles = gas_list({{10, 70, GasUseType::DiluentBailout, 1.4}, {21, 35, GasUseType::CcrDiluent, 1.1}});
  EXPECT_EQ(index_of(roles, best_diluent_at_depth(roles, 30, kSurface, kSalt, DiluentPreference::DeepestReach)), 1);
  const auto twins = gas_list({{21, 35, GasUseType::CcrDiluent}, {21, 35, GasUseType::CcrDiluent}});
  EXPECT_EQ(index_of(twins, best_diluent_at_depth(twins, 30, kSurface, kSalt, DiluentPreference::DeepestReach)), 1);
  EXPECT_EQ(index_of(twins, best_diluent_at_depth(twins, 30, kSurface, kSalt, DiluentPreference::LeastHelium)), 0);
  // Equal helium: more oxygen wins in helium order; equal reach: more helium wins in reach order.
  const auto nitrox = gas_list({{21, 0, GasUseType::CcrDiluent, 1.1, 40.0}, {32, 0, GasUseType::CcrDiluent, 1.1, 40.0},
                                {18, 10, GasUseType::CcrDiluent, 1.1, 40.0}});
  EXPECT_EQ(index_of(nitrox, best_diluent_at_depth(nitrox, 30, kSurface, kSalt, DiluentPreference::LeastHelium)), 1);
  EXPECT_EQ(index_of(nitrox, best_diluent_at_depth(nitrox, 30, kSurface, kSalt, DiluentPreference::DeepestReach)), 2);
}

TEST(GasChoice, TravelSwitchDepth) {
  const auto gases = bottom_and_travel();
  EXPECT_EQ(travel_switch_depths(gases, 0, 40, kSurface, kSalt, 1.4), 21.0);
  // A switch point on the span's end is outside the span.
  EXPECT_EQ(travel_switch_depths(gases, 0, 21, kSurface, kSalt, 1.4), std::nullopt);
  EXPECT_EQ(travel_switch_depths(gases, 21, 40, kSurface, kSalt, 1.4), std::nullopt);
  // An operating depth inside the span counts when the best gas changes there.
  const auto by_mod = gas_list({{18, 45}, {32, 0, GasUseType::TravelGas, 1.4}});
  EXPECT_EQ(travel_switch_depths(by_mod, 0, 60, kSurface, kSalt, 1.4), 33.0);
  EXPECT_EQ(travel_switch_depths(gas_list({{21, 0}}), 0, 40, kSurface, kSalt, 1.4), std::nullopt);
}

TEST(GasChoice, DiluentChangeDepth) {
  const auto onboard = GasUseType::CcrDiluent;
  // A deep diluent limited to 60 m on the loop... from 80 m up the shallow one takes over at its reach.
  const auto gases = gas_list({{21, 0, onboard, 1.1, 40.0}, {10, 70, onboard, 1.1}});
  // At 80 m only 10/70 is usable; on the way up 21 % becomes usable from 40 m and, with less helium,
  // takes over: the change is at 40 m.
  EXPECT_EQ(diluent_change_depths(gases, 80, 0, kSurface, kSalt), 40.0);
  EXPECT_EQ(diluent_change_depths(gases, 80, 50, kSurface, kSalt), std::nullopt);
  EXPECT_EQ(diluent_change_depths(gases, 10.015, 10, kSurface, kSalt), std::nullopt);

  // No diluent usable at the start: the change is where the first one becomes usable.
  const auto shallow_only = gas_list({{21, 0, onboard, 1.1, 30.0}});
  EXPECT_EQ(diluent_change_depths(shallow_only, 50, 0, kSurface, kSalt), 30.0);
  // One diluent all the way: no change.
  EXPECT_EQ(diluent_change_depths(gas_list({{10, 70, onboard, 1.1}}), 80, 0, kSurface, kSalt), std::nullopt);
}

}  // namespace
}  // namespace benthorix::engine::core
