/*
 * Tests the gas choice in two tables: first whether a single gas may be breathed at a depth, then
 * which position is chosen from a list. The mixes are built by small helpers, and both tables
 * share one surface pressure and one pressure gradient, so the ppO2 limits fall at depths that can
 * be worked out by hand.
 */
#include "engine/hybrid/search_gas.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace benthorix::engine::hybrid {
namespace {

using input::GasUseType;

constexpr double kSurface = 1.01325;
constexpr double kBarPerMetre = 0.1005181625;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Larger than the size of every list below, so it means no current gas; getting it back shows that
// the index was returned untouched.
constexpr std::size_t kNone = 99;

// The defaults give a deco gas limited to 1.6 bar and leave the switch depth unset, so the ppO2
// range decides unless with_switch is applied.
gas::ResolvedGas mix(double fo2, double fhe, GasUseType use = GasUseType::DecoGas, double max_ppo2 = 1.6) {
  gas::ResolvedGas gas;
  gas.fo2 = fo2;
  gas.fhe = fhe;
  gas.use_type = use;
  gas.max_ppo2 = max_ppo2;
  return gas;
}

gas::ResolvedGas with_switch(gas::ResolvedGas gas, double depth_m) {
  gas.switch_depth_m = depth_m;
  return gas;
}

TEST(SearchGas, Usability) {
  struct Case {
    const char* what;
    gas::ResolvedGas gas;
    double depth_m;
    double limit_bar;
    bool usable;
  };
  // At 21 m ambient is 1.01325 + 21 · 0.1005181625 ≈ 3.124 bar, so 50 % oxygen gives about 1.562
  // bar: inside 1.6 but above 1.4. At 22 m it gives about 1.612 and fails. At the surface 0.18
  // gives about 0.182 bar and 0.17 only 0.172.
  const Case cases[] = {
      {"switch depth 21 m at 21.005 m", with_switch(mix(0.5, 0), 21.0), 21.005, 1.6, true},
      {"switch depth 21 m at 21.02 m", with_switch(mix(0.5, 0), 21.0), 21.02, 1.6, false},
      {"a switch depth overrides the ppO2 range", with_switch(mix(1.0, 0), 30.0), 30.0, 1.6, true},
      {"onboard diluent", mix(0.21, 0, GasUseType::CcrDiluent), 10.0, 1.6, false},
      {"loop oxygen", mix(1.0, 0, GasUseType::CcrOxygen), 3.0, 1.6, false},
      {"offboard diluent", mix(0.21, 0, GasUseType::DiluentBailout), 10.0, 1.6, true},
      {"below 0.18 bar", mix(0.17, 0, GasUseType::BottomGas), 0.0, 1.6, false},
      {"just above 0.18 bar", mix(0.18, 0, GasUseType::BottomGas), 0.0, 1.6, true},
      {"within the cap", mix(0.5, 0), 21.0, 1.6, true},
      {"above the cap", mix(0.5, 0), 22.0, 1.6, false},
      {"the gas's own limit is lower", mix(0.5, 0, GasUseType::DecoGas, 1.4), 21.0, 1.6, false},
      {"no cap: the gas's own limit", mix(0.5, 0, GasUseType::DecoGas, 1.6), 21.0, kNaN, true},
      {"a negative depth counts as the surface", mix(0.17, 0, GasUseType::BottomGas), -5.0, 1.6, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(search_gas_usable(c.gas, c.depth_m, kSurface, kBarPerMetre, c.limit_bar), c.usable) << c.what;
  }
}

TEST(SearchGas, Choice) {
  const gas::ResolvedGas trimix = mix(0.18, 0.45, GasUseType::BottomGas);
  const gas::ResolvedGas ean50 = mix(0.5, 0.0);
  const gas::ResolvedGas oxygen = mix(1.0, 0.0);
  const gas::ResolvedGas helitrox = mix(0.35, 0.5);
  struct Case {
    const char* what;
    std::vector<gas::ResolvedGas> gases;
    double depth_m;
    std::size_t current;
    std::size_t expected;
  };
  // Pure oxygen reaches about 1.516 bar at 5 m and 1.616 at 6 m, so the choice moves to the 50 %
  // mix between them. The 0.25/0.5 mix has about 1.01 bar at 30 m and is richer than the trimix;
  // the helium cap of 0.45 alone keeps it out.
  const Case cases[] = {
      {"the richest usable gas", {trimix, ean50, oxygen}, 5.0, 0, 2},
      {"oxygen past its operating depth", {trimix, ean50, oxygen}, 6.0, 0, 1},
      {"deeper, oxygen is out of range", {trimix, ean50, oxygen}, 21.0, 0, 1},
      {"nothing richer: the current gas stays", {trimix, ean50, oxygen}, 40.0, 0, 0},
      {"a richer gas with more helium is not taken", {ean50, helitrox}, 30.0, 0, 0},
      {"nor replaces a leaner one", {trimix, mix(0.25, 0.5)}, 30.0, 0, 0},
      {"equal oxygen: the earlier gas wins", {trimix, mix(0.5, 0.0), mix(0.5, 0.0)}, 21.0, 0, 1},
      {"the current gas is never replaced by an equal one", {mix(0.5, 0.0), mix(0.5, 0.0)}, 21.0, 1, 1},
      {"no current gas: the richest usable", {trimix, ean50, oxygen}, 21.0, kNone, 1},
      {"no current gas: equal oxygen, the earlier", {mix(0.5, 0.2), mix(0.5, 0.0)}, 21.0, kNone, 0},
      {"no current gas and nothing usable", {mix(1.0, 0.0)}, 40.0, kNone, kNone},
      {"no gases", {}, 10.0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(search_gas_at_depth(c.gases, c.depth_m, kSurface, kBarPerMetre, 1.6, c.current), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace benthorix::engine::hybrid
