/*
 * Judges a gas switch for isobaric counter-diffusion with six optional rules on the nitrogen and
 * helium change, the decompression ceiling and the equivalent air depth. One template runs the
 * rules and hands each breach to a callback, whose return value says whether to go on: the checker
 * collects them all, the gas search stops at the first. The planner entry converts fractions to
 * percent, picks the rule set and turns breaches into warnings. Pressures come from one linear
 * depth scale, which the air-depth formula inverts.
 */
#include "engine/core/counter_diffusion.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/water.hpp"
#include "engine/plan/plan_issue.hpp"

namespace benthorix::engine::core {

namespace {

// The rules ignore the plan's water and altitude on purpose: one fixed scale for every caller.
constexpr double kIcdSurfaceBar = 1.01325;
// Both the pressure formula and its inverse in the air-depth formula use this value; they must
// share it, or air would no longer map back to its own depth.
constexpr double kIcdBarPerMetre = 0.1005181625;

// Merges several lambdas into one callable for std::visit. The using-declaration puts the
// inherited call operators into one overload set; without it a call would be ambiguous between the
// bases.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// clang 16 has no deduction of aggregate template arguments yet.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Nitrogen is whatever oxygen and helium leave over. Nothing is clamped, so contents that add up
// to more than 100 give a negative value.
double nitrogen_percent(const tools::GasMix& gas) { return 100.0 - gas.o2_percent - gas.he_percent; }

// Calls `broken(violation)` for every broken rule, in rule order; the search uses this form to
// judge candidates without building a list.
template <class Sink>
void evaluate_icd_rules(const IcdSwitchInput& in, const input::IcdCheckConfig& rules, Sink&& broken) {
  const double p = icd_ambient_pressure_bar(in.depth_m);
  const double from_n2 = nitrogen_percent(in.from_gas);
  const double to_n2 = nitrogen_percent(in.to_gas);
  const double n2_rise = to_n2 - from_n2;
  const double he_drop = in.from_gas.he_percent - in.to_gas.he_percent;

  // The sink returns true to go on and false to stop. Comparisons are strict, so a change equal to
  // its limit passes, and a NaN change breaks nothing because the comparison is false.
  if (rules.check_n2_fraction_increase && n2_rise > rules.max_n2_fraction_increase) {
    if (!broken(N2FractionIncreaseTooLarge{n2_rise, rules.max_n2_fraction_increase})) return;
  }
  if (rules.check_he_fraction_decrease && he_drop > rules.max_he_fraction_decrease) {
    if (!broken(HeFractionDecreaseTooLarge{he_drop, rules.max_he_fraction_decrease})) return;
  }
  // Percentage points become a pressure change at the switch depth: 42 points at 21 m give 0.42 ×
  // 3.1241 = 1.31 bar. The same mix change therefore weighs more the deeper it happens.
  const double ppn2_rise = n2_rise / 100.0 * p;
  if (rules.check_ppn2_increase && ppn2_rise > rules.max_ppn2_increase) {
    if (!broken(PpN2IncreaseTooLarge{ppn2_rise, rules.max_ppn2_increase})) return;
  }
  const double pphe_fall = he_drop / 100.0 * p;
  if (rules.check_pphe_decrease && pphe_fall > rules.max_pphe_decrease) {
    if (!broken(PpHeDecreaseTooLarge{pphe_fall, rules.max_pphe_decrease})) return;
  }
  // Unlike the limits above, equality counts here: a 21 m ceiling breaks the rule for a switch at
  // 21 m, a 20.9 m ceiling does not.
  if (rules.check_ceiling_switch && in.ceiling_m.has_value() && *in.ceiling_m >= in.depth_m) {
    if (!broken(SwitchAtCeiling{*in.ceiling_m})) return;
  }
  const bool from_has_he = in.from_gas.he_percent > 0.0;
  const bool to_has_he = in.to_gas.he_percent > 0.0;
  // Air depths are compared just when exactly one of the gases holds helium. Air to 50% at 21 m
  // shifts from 21.0 to 9.6 m and still passes, as does a switch between two helium mixes.
  if (rules.check_ead_consistency && from_has_he != to_has_he) {
    const double from_ead = icd_equivalent_air_depth_m(from_n2, p);
    const double to_ead = icd_equivalent_air_depth_m(to_n2, p);
    const double diff = std::fabs(from_ead - to_ead);
    // The last rule can ignore the sink's answer, since nothing runs after it. A new rule placed
    // below would have to honour it.
    if (diff > rules.ead_tolerance_m) broken(EadMismatch{from_ead, to_ead, diff});
  }
}

constexpr double kSearchPpo2Bar = 1.4;
constexpr int kSearchMinO2Percent = 16;

}  // namespace

IcdSwitchResult check_icd_switch(const IcdSwitchInput& gas_switch, const input::IcdCheckConfig& rules) {
  IcdSwitchResult result;
  // Returning true keeps the rules running, so the list holds all breaches in rule order.
  evaluate_icd_rules(gas_switch, rules, [&](IcdViolation v) {
    result.violations.push_back(v);
    return true;
  });
  result.safe = result.violations.empty();
  return result;
}

std::optional<tools::GasMix> find_safe_switch_gas(double from_o2_percent, double from_he_percent, double depth_m,
                                                  std::optional<double> ceiling_m,
                                                  const input::IcdCheckConfig& rules) {
  const double p = icd_ambient_pressure_bar(depth_m);
  // The clamp to 0..255 then 16..100 also tames a NaN or infinite quotient from an absurd depth.
  const double raw = std::floor(kSearchPpo2Bar / p * 100.0);
  // NaN is caught first because std::clamp would pass it through, and converting NaN or an
  // out-of-range value to int is undefined.
  int highest_o2 = std::isnan(raw) ? 0 : static_cast<int>(std::clamp(raw, 0.0, 255.0));
  // At 21 m, 1.4 / 3.1241 gives 44%. At 100 m the quotient is 12%, which is raised to 16, so the
  // loop below still tries one oxygen value; at the surface 138% is cut to 100.
  highest_o2 = std::min(std::max(highest_o2, kSearchMinO2Percent), 100);

  const tools::GasMix from{from_o2_percent, from_he_percent};
  const double from_n2 = nitrogen_percent(from);
  std::optional<tools::GasMix> best;
  double best_n2_rise = 0.0;
  double best_he_drop = 0.0;
  for (int o2 = kSearchMinO2Percent; o2 <= highest_o2; ++o2) {
    // Helium stops where the mix is full, which keeps the candidate's nitrogen at 0 or more.
    for (int he = 0; he <= 100 - o2; ++he) {
      const tools::GasMix candidate{static_cast<double>(o2), static_cast<double>(he)};
      bool passes = true;
      evaluate_icd_rules(IcdSwitchInput{from, candidate, depth_m, ceiling_m}, rules, [&](const IcdViolation&) {
        passes = false;
        // One breach is enough to reject a candidate, so the remaining rules are skipped.
        return false;
      });
      if (!passes) continue;
      const double n2_rise = nitrogen_percent(candidate) - from_n2;
      const double he_drop = from_he_percent - candidate.he_percent;
      // Comparing doubles for equality works because candidates hold whole percents: equal
      // nitrogen gives the same difference bit for bit. Among equals the smaller helium drop means
      // more helium, so 16/84 beats 17/83 when both have no nitrogen.
      if (!best || n2_rise < best_n2_rise || (n2_rise == best_n2_rise && he_drop < best_he_drop)) {
        best = candidate;
        best_n2_rise = n2_rise;
        best_he_drop = he_drop;
      }
    }
  }
  return best;
}

void check_gas_switch_icd(std::vector<plan::PlanWarning>& warnings, const input::PlanConfig& config,
                          std::string_view context, double from_fo2, double from_fhe, double to_fo2, double to_fhe,
                          double depth_m, std::optional<double> ceiling_m, double runtime_min) {
  const input::IcdCheckConfig rules = config.icd_config.value_or(input::default_icd_check_config());
  const IcdSwitchInput gas_switch{
      .from_gas = {from_fo2 * 100.0, from_fhe * 100.0},
      .to_gas = {to_fo2 * 100.0, to_fhe * 100.0},
      .depth_m = depth_m,
      .ceiling_m = ceiling_m,
  };
  const IcdSwitchResult result = check_icd_switch(gas_switch, rules);
  // Leaves before any labels are built, as there is nothing to report.
  if (result.safe) return;
  const std::string from_label = gas::gas_label(from_fo2, from_fhe);
  const std::string to_label = gas::gas_label(to_fo2, to_fhe);
  for (const IcdViolation& violation : result.violations) {
    plan::issue::IsobaricCounterDiffusion issue{
        .switch_kind = std::string(context),
        .from_label = from_label,
        .to_label = to_label,
        .depth_m = depth_m,
        .finding = icd_violation_detail(violation),
        .time_min = runtime_min,
    };
    // The labels are copied into each issue because all warnings of the switch share them; the
    // issue itself is moved, as it is rebuilt on the next pass.
    plan::push_plan_warning(warnings, plan::report_issue(std::move(issue), plan::PrimaryScope{}));
  }
}

bool icd_checks_apply(const input::PlanConfig& config, std::span<const gas::ResolvedGas> gases,
                      double deepest_level_m) {
  const bool has_helium =
      std::any_of(gases.begin(), gases.end(), [](const gas::ResolvedGas& gas) { return gas.fhe > 0.0; });
  if (!has_helium) return false;
  const double min_depth_m = config.icd_config ? config.icd_config->min_depth_m : input::kDefaultIcdMinDepthM;
  // Written as a negated test so that NaN, which fails every comparison, lands here along with 0,
  // negative and infinite minimums. The helium test has already passed at this point.
  if (!(std::isfinite(min_depth_m) && min_depth_m > 0.0)) return true;
  return deepest_level_m >= min_depth_m;
}

// Drops a ceiling at or near the surface. Otherwise a ceiling of 0 m would count as reached by a
// switch at 0 m and break the ceiling rule.
std::optional<double> icd_switch_ceiling(std::optional<double> ceiling_depth_m) {
  if (ceiling_depth_m && *ceiling_depth_m > 0.1) return ceiling_depth_m;
  return std::nullopt;
}

double icd_ambient_pressure_bar(double depth_m) { return kIcdSurfaceBar + kIcdBarPerMetre * depth_m; }

double round_icd_ead_m(double ead_m) {
  if (ead_m <= 1e-6) return 0.0;
  // The allowance absorbs floating-point noise before rounding up: 12.30000000001 m stays at 12.3,
  // while 12.3000001 m becomes 12.4.
  return std::ceil(10.0 * ead_m - 1e-9) / 10.0;
}

double icd_equivalent_air_depth_m(double n2_percent, double ambient_bar) {
  // Divides the nitrogen pressure by the reference share to get the air pressure with the same
  // nitrogen, then turns that into a depth. 37% at 21 m gives about 4.476 m, rounded up to 4.5. A
  // gas with little nitrogen gives a negative depth, which the rounding makes 0.
  return round_icd_ead_m((ambient_bar * n2_percent / 100.0 / kNarcoticReferenceN2 - kIcdSurfaceBar) /
                         kIcdBarPerMetre);
}

std::string icd_violation_detail(const IcdViolation& violation) {
  // The lambdas have to cover all alternatives of the variant, so a new violation type without a
  // text here does not compile.
  return std::visit(
      Overloaded{
          [](const N2FractionIncreaseTooLarge& v) {
            return fmt::format("nitrogen jumps {:.0f}% in one breath, past the {:.0f}% you allow", v.actual_pct,
                               v.limit_pct);
          },
          [](const HeFractionDecreaseTooLarge& v) {
            return fmt::format("helium drops {:.0f}% in one breath, past the {:.0f}% you allow", v.actual_pct,
                               v.limit_pct);
          },
          [](const PpN2IncreaseTooLarge& v) {
            return fmt::format("nitrogen pressure rises {:.2f} bar, past the {:.2f} bar you allow", v.actual_bar,
                               v.limit_bar);
          },
          [](const PpHeDecreaseTooLarge& v) {
            return fmt::format("helium pressure falls {:.2f} bar, past the {:.2f} bar you allow", v.actual_bar,
                               v.limit_bar);
          },
          [](const SwitchAtCeiling& v) { return fmt::format("it happens on the {:.0f} m deco ceiling", v.ceiling_m); },
          [](const EadMismatch& v) {
            // The three depths are rounded separately, so they need not add up: a shift of 16.5 m
            // from 4.5 m to 21 m reads as 16, 4 and 21, since halves go to the even digit.
            return fmt::format("narcotic depth shifts {:.0f} m, from {:.0f} m to {:.0f} m", v.diff_m, v.from_ead_m,
                               v.to_ead_m);
          },
      },
      violation);
}

}  // namespace benthorix::engine::core
