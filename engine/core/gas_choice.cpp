/*
 * Decides which gases in a list may be breathed at a depth, which of those is best, and at what
 * depth the best one changes. The choosers filter records by a stated switch depth or by the
 * operating depth of an oxygen cap, then keep a pointer to the best so far, so list order matters
 * in ties. The two change-depth functions collect the depths where some gas reaches its limit and
 * run the matching chooser on both sides of each. Results point into the caller's list or at its
 * current gas, so that storage must outlive them.
 */
#include "engine/core/gas_choice.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/gas_properties.hpp"
#include "engine/core/invariant.hpp"

namespace benthorix::engine::core {

namespace {

using input::GasUseType;

// Slack on open-circuit and deco switch depths: with 21 m stated, 21.005 m passes and 21.02 m does
// not.
constexpr double kStatedDepthMarginM = 0.01;
// Diluent switch depths get only rounding slack: a 40 m limit already rejects 40.00001 m.
constexpr double kDiluentDepthMarginM = 1e-6;
constexpr double kSpanMarginM = 1e-6;
// Must stay larger than kStatedDepthMarginM, or a probe just below a stated switch depth would
// still find that gas usable.
constexpr double kProbeStepM = 0.05;
constexpr double kLookupOffsetM = 0.5;
constexpr double kMinimumSpanM = 0.02;

// NaN and infinity count as not a fraction, while 1.0 is one. The usability checks let such a gas
// pass at any depth its switch depths allow, since no operating depth can be derived.
bool fo2_is_not_a_positive_fraction(double fo2) { return !std::isfinite(fo2) || fo2 <= 0.0 || fo2 > 1.0; }

double depth_or_zero(double depth_m) { return std::isfinite(depth_m) && depth_m >= 0.0 ? depth_m : 0.0; }

// Operating depth for a cap; infinite for a gas without oxygen or with an fO2 that is not a fraction.
double reach_for_cap(double cap_bar, double fo2, double surface_bar, double bar_per_metre) {
  return max_operating_depth(cap_bar, fo2, surface_bar, bar_per_metre).value_or(kInf);
}

bool within_cap(double depth_m, double cap_bar, const gas::ResolvedGas& gas, double surface_bar,
                double bar_per_metre) {
  return within_operating_depth(depth_m, reach_for_cap(cap_bar, gas.fo2, surface_bar, bar_per_metre));
}

// The loop cap replaces the gas's own cap even when it is higher.
double diluent_cap(const gas::ResolvedGas& gas) { return gas.limits_ccr.max_ppo2.value_or(gas.max_ppo2); }

// The least of the depth limits that are present.
std::optional<double> least_depth(std::optional<double> a, std::optional<double> b) {
  if (a && b) return std::fmin(*a, *b);
  return a ? a : b;
}

// Serves only to rank diluents. It applies the gas's own cap even where diluent_usable_at does
// not, so an onboard diluent can be usable deeper than its reach.
double diluent_reach(const gas::ResolvedGas& gas, double surface_bar, double bar_per_metre) {
  double reach = reach_for_cap(diluent_cap(gas), gas.fo2, surface_bar, bar_per_metre);
  if (gas.switch_depth_m) reach = std::fmin(reach, *gas.switch_depth_m);
  if (gas.limits_ccr.switch_depth_m) reach = std::fmin(reach, *gas.limits_ccr.switch_depth_m);
  return reach;
}

// A stated switch depth decides alone, and neither the gas's caps nor cap_bar are then consulted.
// With 30 m and 12 m both stated, the limit is 12 m.
bool oc_gas_usable_at(double depth_m, const gas::ResolvedGas& gas, double surface_bar, double bar_per_metre,
                      double cap_bar) {
  if (const auto stated = least_depth(gas.switch_depth_m, gas.limits_oc.switch_depth_m)) {
    return depth_m <= *stated + kStatedDepthMarginM;
  }
  if (fo2_is_not_a_positive_fraction(gas.fo2)) return true;
  // The open-circuit limit replaces the gas's own cap, then the caller's cap can only lower the
  // result: 1.2 bar against a caller's 1.0 gives 1.0.
  const double cap = std::fmin(gas.limits_oc.max_ppo2.value_or(gas.max_ppo2), cap_bar);
  return within_cap(depth_m, cap, gas, surface_bar, bar_per_metre);
}

bool is_bottom_or_travel(const gas::ResolvedGas& gas) {
  return gas.use_type == GasUseType::BottomGas || gas.use_type == GasUseType::TravelGas;
}

bool replaces_least_helium(const gas::ResolvedGas& r, const gas::ResolvedGas& c) {
  if (r.fhe < c.fhe) return true;
  return !(r.fhe > c.fhe) && r.fo2 > c.fo2;  // equal (or incomparable) helium: more oxygen
}

bool replaces_deepest_reach(const gas::ResolvedGas& r, const gas::ResolvedGas& c, double surface_bar,
                            double bar_per_metre) {
  const bool r_onboard = r.use_type == GasUseType::CcrDiluent;
  const bool c_onboard = c.use_type == GasUseType::CcrDiluent;
  // Role is settled before reach, so an onboard diluent beats an offboard one that reaches deeper.
  if (r_onboard != c_onboard) return r_onboard;
  const double r_reach = diluent_reach(r, surface_bar, bar_per_metre);
  const double c_reach = diluent_reach(c, surface_bar, bar_per_metre);
  // Two unlimited diluents both have infinite reach, compare equal here and go on to the helium
  // rule.
  if (r_reach != c_reach) return r_reach > c_reach;
  if (r.fhe != c.fhe) return r.fhe > c.fhe;
  return true;
}

// Returns a label so that callers compare mixes, not records: passing from one record to another
// with the same label is no change. Empty means no diluent is usable.
std::optional<std::string> best_diluent_label(std::span<const gas::ResolvedGas> gases, double depth_m,
                                              double surface_bar, double bar_per_metre) {
  const gas::ResolvedGas* best =
      best_diluent_at_depth(gases, depth_or_zero(depth_m), surface_bar, bar_per_metre, DiluentPreference::LeastHelium);
  if (best == nullptr) return std::nullopt;
  return gas::gas_label(best->fo2, best->fhe);
}

}  // namespace

bool diluent_usable_at(double depth_m, double surface_bar, double bar_per_metre, const gas::ResolvedGas& gas) {
  if (!input::is_diluent(gas.use_type)) return false;
  if (gas.switch_depth_m && depth_m > *gas.switch_depth_m + kDiluentDepthMarginM) return false;
  if (gas.limits_ccr.switch_depth_m && depth_m > *gas.limits_ccr.switch_depth_m + kDiluentDepthMarginM) return false;
  // An onboard diluent is tested against oxygen only when the loop limits name a cap.
  if (gas.use_type == GasUseType::CcrDiluent && !gas.limits_ccr.max_ppo2) return true;
  if (fo2_is_not_a_positive_fraction(gas.fo2)) return true;
  return within_cap(depth_m, diluent_cap(gas), gas, surface_bar, bar_per_metre);
}

const gas::ResolvedGas* best_diluent_at_depth(std::span<const gas::ResolvedGas> gases, double depth_m,
                                              double surface_bar, double bar_per_metre,
                                              DiluentPreference preference) {
  const gas::ResolvedGas* best = nullptr;
  for (const gas::ResolvedGas& gas : gases) {
    if (!diluent_usable_at(depth_m, surface_bar, bar_per_metre, gas)) continue;
    if (best == nullptr) {
      best = &gas;
      continue;
    }
    const bool replaces = preference == DiluentPreference::LeastHelium
                              ? replaces_least_helium(gas, *best)
                              : replaces_deepest_reach(gas, *best, surface_bar, bar_per_metre);
    if (replaces) best = &gas;
  }
  return best;
}

const gas::ResolvedGas* best_oc_gas_at_depth(std::span<const gas::ResolvedGas> gases, double depth_m,
                                             double surface_bar, double bar_per_metre, double cap_bar) {
  const gas::ResolvedGas* best = nullptr;
  for (const gas::ResolvedGas& gas : gases) {
    if (!is_bottom_or_travel(gas) || !oc_gas_usable_at(depth_m, gas, surface_bar, bar_per_metre, cap_bar)) continue;
    // Strict comparisons keep the earlier record on a full tie: from 21/0, 21/35, 21/35 the second
    // is chosen.
    if (best == nullptr || gas.fo2 > best->fo2 || (gas.fo2 == best->fo2 && gas.fhe > best->fhe)) best = &gas;
  }
  return best;
}

const gas::ResolvedGas& deco_gas_for_switch(std::span<const gas::ResolvedGas> gases, double depth_m,
                                            double surface_bar, double bar_per_metre, double cap_bar,
                                            const gas::ResolvedGas* current) {
  // Starting from the current gas means a candidate must be strictly richer in oxygen to displace
  // it.
  const gas::ResolvedGas* choice = current;
  for (const gas::ResolvedGas& gas : gases) {
    if (gas.use_type == GasUseType::CcrDiluent || gas.use_type == GasUseType::CcrOxygen) continue;
    bool usable = false;
    if (gas.switch_depth_m) {
      usable = depth_m <= *gas.switch_depth_m + kStatedDepthMarginM;
    } else if (fo2_is_not_a_positive_fraction(gas.fo2)) {
      usable = true;
    } else {
      usable = within_cap(depth_m, std::fmin(gas.max_ppo2, cap_bar), gas, surface_bar, bar_per_metre);
    }
    // Helium is compared with the current gas, not with the best candidate so far: on 18/45, a
    // 21/50 is refused and a 35/25 accepted. The negated form also refuses a helium fraction that
    // is NaN.
    if (usable && current != nullptr && !(gas.fhe <= current->fhe)) usable = false;
    if (usable && (choice == nullptr || gas.fo2 > choice->fo2)) choice = &gas;
  }
  if (choice != nullptr) return *choice;

  // Reached only with no current gas and nothing usable. The check must come before gases.front()
  // below, which is undefined on an empty span.
  BENTHORIX_INVARIANT(!gases.empty(), "a deco gas is asked for with no current gas only from a non-empty gas list");
  // The fallback ignores depth and prefers a record without a switch depth, then one that is
  // merely not loop oxygen, then the first record.
  for (const gas::ResolvedGas& gas : gases) {
    if (!gas.switch_depth_m && gas.use_type != GasUseType::CcrOxygen) return gas;
  }
  for (const gas::ResolvedGas& gas : gases) {
    if (gas.use_type != GasUseType::CcrOxygen) return gas;
  }
  return gases.front();
}

std::optional<double> travel_switch_depths(std::span<const gas::ResolvedGas> gases, double shallow_m, double deep_m,
                                           double surface_bar, double bar_per_metre, double cap_bar) {
  std::vector<double> points;
  for (const gas::ResolvedGas& gas : gases) {
    if (!is_bottom_or_travel(gas)) continue;
    double point = 0.0;
    if (const auto stated = least_depth(gas.switch_depth_m, gas.limits_oc.switch_depth_m)) {
      point = *stated;
    } else {
      if (fo2_is_not_a_positive_fraction(gas.fo2)) continue;
      const double cap = std::fmin(gas.limits_oc.max_ppo2.value_or(gas.max_ppo2), cap_bar);
      point = reach_for_cap(cap, gas.fo2, surface_bar, bar_per_metre);
      if (point == kInf) continue;
    }
    // Points on either end of the span are dropped, as is a NaN, which fails both comparisons.
    if (shallow_m + kSpanMarginM < point && point < deep_m - kSpanMarginM) points.push_back(point);
  }
  // Ascending order makes the first change found the first one met on the descent.
  std::stable_sort(points.begin(), points.end());
  for (const double v : points) {
    const gas::ResolvedGas* at = best_oc_gas_at_depth(gases, depth_or_zero(v), surface_bar, bar_per_metre, cap_bar);
    const gas::ResolvedGas* below =
        best_oc_gas_at_depth(gases, depth_or_zero(v + kProbeStepM), surface_bar, bar_per_metre, cap_bar);
    // Records are compared by address, and both sides need a gas: a depth below which nothing is
    // usable is not reported as a switch.
    if (at != nullptr && below != nullptr && at != below) return v;
  }
  return std::nullopt;
}

std::optional<double> diluent_change_depths(std::span<const gas::ResolvedGas> gases, double deep_m,
                                            double shallow_m, double surface_bar, double bar_per_metre) {
  if (deep_m - shallow_m < kMinimumSpanM) return std::nullopt;
  const std::optional<std::string> in_use = best_diluent_label(gases, deep_m, surface_bar, bar_per_metre);

  std::vector<double> candidates;
  // Points at the deep end are left out. One up to 0.01 m above the shallow end is kept but moved
  // onto it, so the result never lies shallower than shallow_m.
  const auto consider = [&](double m) {
    if (shallow_m - kStatedDepthMarginM <= m && m < deep_m - kStatedDepthMarginM) {
      candidates.push_back(std::fmax(m, shallow_m));
    }
  };
  for (const gas::ResolvedGas& gas : gases) {
    if (!input::is_diluent(gas.use_type)) continue;
    // A candidate is only a depth to probe, and the labels on either side decide later whether
    // anything changes there.
    if (gas.fo2 > 1e-9 && gas.fo2 <= 1.0) {
      if (const auto mod = max_operating_depth(diluent_cap(gas), gas.fo2, surface_bar, bar_per_metre)) consider(*mod);
    }
    if (gas.switch_depth_m) consider(*gas.switch_depth_m);
    if (gas.limits_ccr.switch_depth_m) consider(*gas.limits_ccr.switch_depth_m);
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](double x, double y) { return x > y; });
  std::vector<double> distinct;
  // Candidates run from deep to shallow, and one within 0.05 m of the last kept is merged into it:
  // 40.00, 39.97 and 39.94 leave 40.00 and 39.94.
  for (const double u : candidates) {
    if (distinct.empty() || distinct.back() - u > kProbeStepM) distinct.push_back(u);
  }

  for (const double u : distinct) {
    // Both probes are clamped to stay inside the span when a candidate lies near its end.
    const auto deeper = best_diluent_label(gases, std::fmin(u + kLookupOffsetM, deep_m - kStatedDepthMarginM),
                                           surface_bar, bar_per_metre);
    const auto shallower =
        best_diluent_label(gases, std::fmax(u - kLookupOffsetM, shallow_m), surface_bar, bar_per_metre);
    const bool first_becomes_usable = !in_use && !deeper && shallower;
    // The diluent in use must still be best just below u and lose that place just above, to
    // another mix or to none. From 80 m with 10/70 and a 21/0 limited to 40 m, the probes at 40.5
    // and 39.5 m differ, so 40 is returned.
    const bool in_use_ends = in_use && deeper == in_use && (!shallower || shallower != deeper);
    if (first_becomes_usable || in_use_ends) return u;
  }
  return std::nullopt;
}

}  // namespace benthorix::engine::core
