#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/input/gas_reserve.hpp"
#include "engine/input/gas_use_type.hpp"

namespace benthorix::engine::plan {

// The four rules of a reserve policy.
enum class ReserveRole : std::uint8_t { BackGas, StageGas, DecoGas, BailoutGas };

// Where a cylinder group takes its reserve rule from: the primary rule, else the fallback.
struct ReserveRuleSlot {
  ReserveRole primary = ReserveRole::BackGas;
  std::optional<ReserveRole> fallback{};
  bool operator==(const ReserveRuleSlot&) const = default;
};

// The slot of a group from its lead gas: deco gases take the deco rule; bailouts the bailout rule,
// else the stage or back rule; others the stage rule with a switch depth, else the back rule. On a
// rebreather plan non-bailouts take the stage rule and bailouts fall back to it.
ReserveRuleSlot reserve_rule_slot(input::GasUseType use, bool has_switch_depth, bool is_closed_circuit);

// The rule of the slot; the rule of thirds when the policy is absent or names neither rule.
input::GasReserveRule reserve_rule_for_role(const std::optional<input::GasReservePolicy>& policy,
                                            const ReserveRuleSlot& slot);

// "Rule of thirds", "Rule of halves", "Minimum gas (team of 2, 2× SAC)", "Minimum gas (1.5× SAC)",
// "Fixed 50 bar", "No reserve".
std::string reserve_rule_caption(const input::GasReserveRule& rule);

// The reserve in bar of a cylinder filled to fill_bar. used_bar is the gas still to be used, which
// the minimum-gas rule multiplies by team × stress − 1. Rounded up to 0.1 bar and at most the fill;
// 0 for a fill that is not a positive finite number or a result that is not positive and finite.
double reserve_pressure_bar(const input::GasReserveRule& rule, double fill_bar, double used_bar);

}  // namespace benthorix::engine::plan
