/*
 * Turns gas verdicts already present in a plan summary into warnings; it does not work the
 * verdicts out again. Ledger entries come first, then the rebreather budget, and both feed one
 * list that holds a single issue per label. Only when that list is settled are the issues reported
 * under the caller's scope, so a replaced issue never becomes a warning. The text helpers turn
 * absent or unusable figures into an empty note or a zero instead of failing.
 */
#include "engine/gas/gas_sufficiency.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "engine/plan/caption_number.hpp"

namespace benthorix::engine::gas {

namespace {

int severity_rank(plan::WarningSeverity severity) {
  switch (severity) {
    case plan::WarningSeverity::Error:
      return 2;
    case plan::WarningSeverity::Warning:
      return 1;
    case plan::WarningSeverity::Info:
      return 0;
  }
  return 0;
}

// Works for any issue kind: one without a gas_label member yields a shared empty string. The
// string is static and the lambda's return type is spelled out as a reference because a copy would
// leave the caller with a dangling reference. The result otherwise points into the issue and lives
// only as long as it does.
const std::string& issue_label(const plan::PlanIssue& issue) {
  return std::visit(
      [](const auto& kind) -> const std::string& {
        if constexpr (requires { kind.gas_label; }) {
          return kind.gas_label;
        } else {
          static const std::string kNone;
          return kNone;
        }
      },
      issue);
}

// Keeps one issue per label: a later one replaces the kept one only when it is more severe.
void keep_most_severe(std::vector<plan::PlanIssue>& kept, plan::PlanIssue issue) {
  for (plan::PlanIssue& existing : kept) {
    if (issue_label(existing) != issue_label(issue)) continue;
    if (severity_rank(plan::issue_severity(issue)) > severity_rank(plan::issue_severity(existing))) {
      // Overwriting in place keeps the position of the label's first issue; on equal severity the
      // earlier one stays.
      existing = std::move(issue);
    }
    return;
  }
  kept.push_back(std::move(issue));
}

}  // namespace

std::string bar_suffix(std::optional<double> bar) {
  if (!bar || !std::isfinite(*bar) || !(*bar > 0.0)) return "";
  return " (" + plan::caption_number(plan::round_up_to_tenth(*bar)) + " bar)";
}

std::string pressure_note(std::optional<double> litres, std::optional<double> bar,
                          std::optional<double> working_bar) {
  // The comparison is strict, so a need of exactly the working pressure keeps its bar figure.
  // Litres and working pressure must both be positive and finite because their quotient is the
  // capacity shown: 22520 L at 200 bar gives 112.6 L.
  if (litres && bar && working_bar && std::isfinite(*litres) && *litres > 0.0 && std::isfinite(*working_bar) &&
      *working_bar > 0.0 && *bar > *working_bar) {
    const double capacity_l = plan::round_up_to_tenth(*litres / *working_bar);
    // The working pressure is rounded to the nearest tenth, unlike the capacity, which is rounded
    // up so that it does not understate the need.
    return " (" + plan::caption_number(capacity_l) + " L of cylinder at " +
           plan::caption_number(std::round(*working_bar * 10.0) / 10.0) + " bar)";
  }
  return bar_suffix(bar);
}

std::int64_t whole_litres(double litres) {
  if (std::isnan(litres)) return 0;
  const double rounded = std::ceil(litres);
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // The largest 64-bit integer has no exact double and converts to 2^63, one past the range, so
  // equality must clamp too. Casting an out-of-range double would be undefined behaviour;
  // infinities also end up in these two branches.
  if (rounded >= static_cast<double>(kMax)) return kMax;
  if (rounded <= static_cast<double>(kMin)) return kMin;
  return static_cast<std::int64_t>(rounded);
}

std::optional<plan::PlanIssue> loop_verdict_issue(std::string_view cylinder_name, plan::GasSufficiency sufficiency,
                                                  double required_l, std::optional<double> available_l,
                                                  double reserve_multiple) {
  switch (sufficiency) {
    case plan::GasSufficiency::Thin:
      return plan::issue::LoopGasThin{.gas_label = std::string(cylinder_name),
                                      .reserve_multiple = plan::caption_number(reserve_multiple)};
    case plan::GasSufficiency::Short: {
      const double missing_l = required_l - available_l.value_or(0.0);
      // A Short verdict still yields an issue when the difference is unusable: 100 L required with
      // 120 L available gives -20, shown as 0. The finite test keeps an infinite difference from
      // becoming the clamped 64-bit maximum.
      return plan::issue::LoopGasShort{
          .gas_label = std::string(cylinder_name),
          .missing_l = std::isfinite(missing_l) && missing_l > 0.0 ? whole_litres(missing_l) : 0};
    }
    case plan::GasSufficiency::Ample:
    case plan::GasSufficiency::Unknown:
      break;
  }
  return std::nullopt;
}

std::vector<plan::PlanWarning> check_gas_sufficiency(const plan::PlanSummary& summary, const plan::WarningScope& scope,
                                                     bool has_oc_verdicts) {
  std::vector<plan::PlanIssue> kept;
  if (has_oc_verdicts) {
    for (const plan::GasLedgerEntry& entry : summary.gas_ledger) {
      if (entry.verdict == plan::GasVerdict::IntoReserve) {
        // Margins are negative once the reserve is touched, so -240 is reported as 240 L used. A
        // margin of 10 contradicts the verdict, yet the warning is kept with 0 L.
        const bool is_into_reserve = entry.margin_l && std::isfinite(*entry.margin_l) && *entry.margin_l < 0.0;
        // With the sign flipped, a margin that is not negative becomes zero or less, which
        // pressure_note leaves out.
        const std::optional<double> into_bar =
            entry.margin_bar ? std::optional<double>(-*entry.margin_bar) : std::nullopt;
        const std::optional<double> into_l = entry.margin_l ? std::optional<double>(-*entry.margin_l) : std::nullopt;
        keep_most_severe(kept, plan::issue::GasIntoReserve{
                                   .gas_label = entry.gas_name,
                                   .reserve_used_l = is_into_reserve ? whole_litres(-*entry.margin_l) : 0,
                                   .pressure_note = pressure_note(into_l, into_bar, entry.fill_pressure_bar),
                                   .reserve_rule = entry.reserve_rule});
      } else if (entry.verdict == plan::GasVerdict::Short) {
        const bool has_shortfall = entry.shortfall_l && std::isfinite(*entry.shortfall_l) && *entry.shortfall_l > 0.0;
        keep_most_severe(kept, plan::issue::GasShort{.gas_label = entry.gas_name,
                                                     .missing_l = has_shortfall ? whole_litres(*entry.shortfall_l) : 0,
                                                     .pressure_note = pressure_note(
                                                         entry.shortfall_l, entry.shortfall_bar,
                                                         entry.fill_pressure_bar)});
      }
    }
  }
  if (const auto& budget = summary.ccr_gas_plan) {
    // Shares the kept list with the ledger pass, so a diluent with the same label as a ledger
    // entry competes with it instead of adding a second warning.
    const auto add_loop_verdict = [&](std::string_view name, plan::GasSufficiency sufficiency, double required_l,
                                      std::optional<double> available_l) {
      if (auto issue = loop_verdict_issue(name, sufficiency, required_l, available_l, budget->reserve_multiple)) {
        keep_most_severe(kept, std::move(*issue));
      }
    };
    // Oxygen goes before the diluents, which fixes the warning order when no ledger issue holds
    // the same label.
    add_loop_verdict("Oxygen", budget->oxygen.sufficiency, budget->oxygen.required_l, budget->oxygen.available_l);
    for (const plan::DiluentBudget& diluent : budget->diluents) {
      add_loop_verdict(diluent.gas_name, diluent.sufficiency, diluent.required_l, diluent.available_l);
    }
  }
  std::vector<plan::PlanWarning> warnings;
  warnings.reserve(kept.size());
  for (plan::PlanIssue& issue : kept) warnings.push_back(plan::report_issue(std::move(issue), scope));
  return warnings;
}

}  // namespace benthorix::engine::gas
