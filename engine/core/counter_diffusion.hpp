#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/gas/resolved_gas.hpp"
#include "engine/input/icd_check_config.hpp"
#include "engine/input/plan_config.hpp"
#include "engine/plan/plan_warning.hpp"
#include "engine/tools/gas_mix.hpp"

namespace benthorix::engine::core {

// One gas switch to judge for isobaric counter-diffusion.
struct IcdSwitchInput {
  tools::GasMix from_gas;
  tools::GasMix to_gas;
  double depth_m = 0.0;
  std::optional<double> ceiling_m{};  // decompression ceiling at the switch, when there is one
  bool operator==(const IcdSwitchInput&) const = default;
};

// The broken rules, in the order the rules run.
struct N2FractionIncreaseTooLarge {
  double actual_pct;  // nitrogen rise, percentage points
  double limit_pct;
  bool operator==(const N2FractionIncreaseTooLarge&) const = default;
};
struct HeFractionDecreaseTooLarge {
  double actual_pct;  // helium drop, percentage points
  double limit_pct;
  bool operator==(const HeFractionDecreaseTooLarge&) const = default;
};
struct PpN2IncreaseTooLarge {
  double actual_bar;
  double limit_bar;
  bool operator==(const PpN2IncreaseTooLarge&) const = default;
};
struct PpHeDecreaseTooLarge {
  double actual_bar;
  double limit_bar;
  bool operator==(const PpHeDecreaseTooLarge&) const = default;
};
struct SwitchAtCeiling {
  double ceiling_m;
  bool operator==(const SwitchAtCeiling&) const = default;
};
struct EadMismatch {
  double from_ead_m;
  double to_ead_m;
  double diff_m;
  bool operator==(const EadMismatch&) const = default;
};

using IcdViolation = std::variant<N2FractionIncreaseTooLarge, HeFractionDecreaseTooLarge, PpN2IncreaseTooLarge,
                                  PpHeDecreaseTooLarge, SwitchAtCeiling, EadMismatch>;

struct IcdSwitchResult {
  bool safe = true;  // exactly when `violations` is empty
  std::vector<IcdViolation> violations{};
  bool operator==(const IcdSwitchResult&) const = default;
};

// The rules' fixed sea-level, salt-water pressure at a depth, bar; the depth is not clamped.
double icd_ambient_pressure_bar(double depth_m);

// An equivalent air depth as the rules compare it: 0 at or below 1e-6 m, otherwise rounded up to
// the next 0.1 m with a 1e-9 allowance on ten times the value.
double round_icd_ead_m(double ead_m);

// Equivalent air depth of a gas with `n2_percent` nitrogen at `ambient_bar`, metres, rounded by
// round_icd_ead_m.
double icd_equivalent_air_depth_m(double n2_percent, double ambient_bar);

// The diver-facing detail of one broken rule, e.g. "nitrogen jumps 42% in one breath, past the 20%
// you allow".
std::string icd_violation_detail(const IcdViolation& violation);

// Runs the enabled rules against one switch; a limit is broken only when strictly exceeded. Values
// take part in the arithmetic unchecked. Never fails.
IcdSwitchResult check_icd_switch(const IcdSwitchInput& gas_switch, const input::IcdCheckConfig& rules);

// The whole-percent mix (O2 from 16 % up to the 1.4-bar limit, then He) that breaks no rule when
// switched to from o2/he percent at `depth_m` and adds the least nitrogen (then loses the least
// helium); nullopt when every candidate breaks a rule.
std::optional<tools::GasMix> find_safe_switch_gas(double from_o2_percent, double from_he_percent, double depth_m,
                                                  std::optional<double> ceiling_m,
                                                  const input::IcdCheckConfig& rules);

// The planners' check at a gas switch: runs the plan's rule set (the default one when it has none)
// on the switch between two gases given as fractions and appends one primary
// isobaricCounterDiffusion warning per broken rule, in rule order. `context` names the switch
// ("gas switch", "handoff switch", "bailout switch").
void check_gas_switch_icd(std::vector<plan::PlanWarning>& warnings, const input::PlanConfig& config,
                          std::string_view context, double from_fo2, double from_fhe, double to_fo2, double to_fhe,
                          double depth_m, std::optional<double> ceiling_m, double runtime_min);

// Whether a plan's switches get counter-diffusion checks: some gas holds helium and the deepest
// level reaches the rule set's minimum depth (80 m without a rule set; any depth when that minimum
// is 0, negative or not finite).
bool icd_checks_apply(const input::PlanConfig& config, std::span<const gas::ResolvedGas> gases,
                      double deepest_level_m);

// The ceiling a planner passes at a switch: the model's ceiling depth when deeper than 0.1 m.
std::optional<double> icd_switch_ceiling(std::optional<double> ceiling_depth_m);

}  // namespace benthorix::engine::core
