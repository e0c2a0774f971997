/*
 * Builds small plan summaries by hand and checks the exact warning texts that come out, since
 * rounding, units and the pressure note are visible only there. Verdicts are set directly on the
 * entries, so figures and verdict may disagree on purpose. Further cases cover the scope prefix,
 * the choice of one warning per label and the rebreather budget, with the number helpers also
 * tested alone.
 */
#include "engine/gas/gas_sufficiency.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace benthorix::engine::gas {
namespace {

using plan::GasLedgerEntry;
using plan::GasSufficiency;
using plan::GasVerdict;
using plan::WarningCode;

GasLedgerEntry short_entry(std::string name, std::optional<double> litres, std::optional<double> bar) {
  return GasLedgerEntry{.gas_name = std::move(name), .shortfall_l = litres, .shortfall_bar = bar,
                        .verdict = GasVerdict::Short};
}

// Margins are passed with the ledger's sign: negative means that much of the reserve is gone.
GasLedgerEntry reserve_entry(std::string name, std::optional<double> margin_l, std::optional<double> margin_bar) {
  return GasLedgerEntry{.gas_name = std::move(name), .reserve_rule = "thirds", .margin_l = margin_l,
                        .margin_bar = margin_bar, .verdict = GasVerdict::IntoReserve};
}

// Takes the entry by value so it can wrap the two builders above. Only the working pressure
// affects the texts; the size shows where the bar figure in a case comes from, such as 22520 / 3.
GasLedgerEntry in_cylinder(GasLedgerEntry entry, double size_l, double working_bar) {
  entry.effective_size_l = size_l;
  entry.fill_pressure_bar = working_bar;
  return entry;
}

plan::PlanSummary ledger_of(std::vector<GasLedgerEntry> entries) {
  plan::PlanSummary summary;
  summary.gas_ledger = std::move(entries);
  return summary;
}

TEST(BarSuffix, RoundsUpToATenthAndDropsWholeDecimals) {
  struct Case {
    std::optional<double> bar;
    const char* expected;
  };
  // Covers both sides of the rounding: 17.04 goes up to 17.1 while an exact 17.0 must not move.
  // 1e-7 is positive, so it gets a note even though it rounds to 0, and 0.95 becomes 1.0, printed
  // without its decimal.
  const Case cases[] = {
      {17.04, " (17.1 bar)"}, {17.0, " (17 bar)"}, {std::nullopt, ""}, {0.0, ""}, {-3.0, ""},
      {std::numeric_limits<double>::infinity(), ""}, {std::nan(""), ""}, {1e-7, " (0 bar)"}, {0.95, " (1 bar)"},
  };
  for (const Case& c : cases) EXPECT_EQ(bar_suffix(c.bar), c.expected);
}

TEST(WholeLitres, CeilingWithNanAndOverflowHandled) {
  EXPECT_EQ(whole_litres(412.3), 413);
  EXPECT_EQ(whole_litres(240.0), 240);
  EXPECT_EQ(whole_litres(std::nan("")), 0);
  // A cast alone could not represent 1e300, so the clamp has to act first.
  EXPECT_EQ(whole_litres(1e300), std::numeric_limits<std::int64_t>::max());
}

TEST(CheckGasSufficiency, LedgerVerdictsWithoutScope) {
  const plan::WarningScope primary = plan::PrimaryScope{};
  struct Case {
    GasLedgerEntry entry;
    const char* message;
  };
  // The 412.3 L always shows as 413, while the bar note varies with its input and vanishes when
  // absent. The last case has a positive margin under an IntoReserve verdict: the warning stays,
  // with 0 L.
  const Case cases[] = {
      {short_entry("air", 412.3, 17.04), "Air runs out before the dive ends. You need 413 L (17.1 bar) more"},
      {short_entry("air", 412.3, 17.0), "Air runs out before the dive ends. You need 413 L (17 bar) more"},
      {short_entry("32%", 412.3, std::nullopt), "32% runs out before the dive ends. You need 413 L more"},
      {reserve_entry("air", -240.0, -12.0),
       "Air finishes 240 L (12 bar) into its reserve, which your thirds rule keeps back"},
      {reserve_entry("air", 10.0, std::nullopt), "Air finishes 0 L into its reserve, which your thirds rule keeps back"},
  };
  for (const Case& c : cases) {
    const auto warnings = check_gas_sufficiency(ledger_of({c.entry}), primary, true);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, c.message);
    // A gas verdict concerns the dive as a whole, so it carries no time.
    EXPECT_FALSE(warnings[0].time_min.has_value());
  }
  // The flag alone silences the ledger, even for a Short entry.
  EXPECT_TRUE(check_gas_sufficiency(ledger_of({short_entry("air", 100.0, 5.0)}), primary, false).empty());
  GasLedgerEntry fine{.gas_name = "air", .verdict = GasVerdict::Ok};
  EXPECT_TRUE(check_gas_sufficiency(ledger_of({fine}), primary, true).empty());
}

TEST(CheckGasSufficiency, ANeedNoCylinderHoldsNamesTheCylinderToAdd) {
  const plan::WarningScope primary = plan::PrimaryScope{};
  struct Case {
    GasLedgerEntry entry;
    const char* message;
  };
  // Switching to a capacity depends on the bar figure passing the working pressure. 250 bar
  // against 232 does, and 3000 / 232 = 12.93 is shown as 13 L; 18 bar does not, and neither does
  // 232, since equality still fits. The reserve cases follow the same rule: 350 bar against 200
  // gives 700 / 200 = 3.5 L.
  const Case cases[] = {
      // 22520 L on a 3 L cylinder would take 7506.7 bar.
      {in_cylinder(short_entry("21/35", 22520.0, 22520.0 / 3.0), 3.0, 200.0),
       "21/35 runs out before the dive ends. You need 22520 L (112.6 L of cylinder at 200 bar) more"},
      {in_cylinder(short_entry("air", 3000.0, 250.0), 12.0, 232.0),
       "Air runs out before the dive ends. You need 3000 L (13 L of cylinder at 232 bar) more"},
      {in_cylinder(short_entry("air", 3001.0, 3001.0 / 11.1), 11.1, 190.0),
       "Air runs out before the dive ends. You need 3001 L (15.8 L of cylinder at 190 bar) more"},
      // What one more such cylinder holds keeps its pressure.
      {in_cylinder(short_entry("air", 216.0, 18.0), 12.0, 232.0),
       "Air runs out before the dive ends. You need 216 L (18 bar) more"},
      {in_cylinder(short_entry("air", 2784.0, 232.0), 12.0, 232.0),
       "Air runs out before the dive ends. You need 2784 L (232 bar) more"},
      {in_cylinder(reserve_entry("air", -700.0, -350.0), 2.0, 200.0),
       "Air finishes 700 L (3.5 L of cylinder at 200 bar) into its reserve, which your thirds rule keeps back"},
      {in_cylinder(reserve_entry("air", -240.0, -12.0), 20.0, 232.0),
       "Air finishes 240 L (12 bar) into its reserve, which your thirds rule keeps back"},
  };
  for (const Case& c : cases) {
    const auto warnings = check_gas_sufficiency(ledger_of({c.entry}), primary, true);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, c.message);
  }
  const plan::WarningScope scope = plan::LossOfDecoScope{.scenario_id = "lod:1", .label = "50%"};
  // The scoped sentence is worded differently but must carry the same capacity note as the primary
  // one.
  const auto scoped =
      check_gas_sufficiency(ledger_of({in_cylinder(short_entry("21/35", 22520.0, 22520.0 / 3.0), 3.0, 200.0)}),
                            scope, true);
  ASSERT_EQ(scoped.size(), 1u);
  EXPECT_EQ(scoped[0].message,
            *plan::scope_prefix(scope) + " does not have enough gas - 21/35 short by 22520 L (112.6 L of cylinder at 200 bar)");
  // Without a working pressure there is nothing to compare with.
  EXPECT_EQ(pressure_note(22520.0, 7506.7, std::nullopt), " (7506.7 bar)");
  // Without litres no capacity can be worked out, so the bar figure stays although it exceeds 200.
  EXPECT_EQ(pressure_note(std::nullopt, 7506.7, 200.0), " (7506.7 bar)");
  // Litres and working pressure do not stand in for a missing bar figure; the note stays empty.
  EXPECT_EQ(pressure_note(22520.0, std::nullopt, 200.0), "");
}

TEST(CheckGasSufficiency, ScopedTextsCarryThePrefix) {
  const plan::WarningScope scope = plan::LossOfDecoScope{.scenario_id = "lod:1", .label = "50%"};
  const auto prefix = *plan::scope_prefix(scope);
  const auto warnings =
      check_gas_sufficiency(ledger_of({short_entry("air", 412.3, 17.04), reserve_entry("50%", -240.0, std::nullopt)}),
                            scope, true);
  ASSERT_EQ(warnings.size(), 2u);
  // Scoped texts keep the label as written, "air", where the primary text begins with "Air".
  EXPECT_EQ(warnings[0].message, prefix + " does not have enough gas - air short by 413 L (17.1 bar)");
  // The entry has no bar margin, so no bracketed note follows the litres.
  EXPECT_EQ(warnings[1].message, prefix + " finishes inside its reserve - 50% 240 L inside the thirds");
  EXPECT_EQ(warnings[0].scope, scope);
}

TEST(CheckGasSufficiency, OneWarningPerLabelTheMostSevereInTheFirstPlace) {
  const plan::WarningScope primary = plan::PrimaryScope{};
  // Both orders must give the same result. With the reserve entry first, the later Short has to
  // replace it in place; with Short first, the later reserve entry must not displace it. Either
  // way air stays ahead of 32%.
  for (const bool is_short_first : {false, true}) {
    std::vector<GasLedgerEntry> entries{reserve_entry("air", -50.0, std::nullopt), short_entry("32%", 5.0, std::nullopt),
                                        short_entry("air", 20.0, std::nullopt)};
    if (is_short_first) std::swap(entries[0], entries[2]);
    const auto warnings = check_gas_sufficiency(ledger_of(entries), primary, true);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].code, WarningCode::GasShort);
    EXPECT_EQ(warnings[0].message, "Air runs out before the dive ends. You need 20 L more");
    EXPECT_EQ(warnings[1].message, "32% runs out before the dive ends. You need 5 L more");
  }
}

TEST(CheckGasSufficiency, LoopBudgetVerdicts) {
  plan::PlanSummary summary;
  plan::CcrGasBudget budget;
  budget.reserve_multiple = 2.0;
  // Available oxygen is left unset and counts as 0, so the full 405 L is missing.
  budget.oxygen.required_l = 405.0;
  budget.oxygen.sufficiency = GasSufficiency::Short;
  // 150 L covers the 100 L needed but not twice that, which is what Thin stands for here.
  budget.diluents.push_back(plan::DiluentBudget{.gas_name = "10/50", .required_l = 100.0, .available_l = 150.0,
                                                .sufficiency = GasSufficiency::Thin});
  // An Unknown verdict must produce no warning, so only two are expected below.
  budget.diluents.push_back(
      plan::DiluentBudget{.gas_name = "air", .required_l = 100.0, .sufficiency = GasSufficiency::Unknown});
  summary.ccr_gas_plan = budget;
  // Shares its label with the Thin diluent, but plays no part until the ledger is switched on.
  summary.gas_ledger.push_back(short_entry("10/50", 3.0, std::nullopt));

  // With the ledger off, oxygen leads and the diluent follows.
  auto warnings = check_gas_sufficiency(summary, plan::PrimaryScope{}, false);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].code, WarningCode::LoopGasShort);
  EXPECT_EQ(warnings[0].severity, plan::WarningSeverity::Error);
  EXPECT_EQ(warnings[0].message, "Oxygen runs out before the loop is done. You need 405 L more");
  EXPECT_EQ(warnings[1].code, WarningCode::LoopGasThin);
  EXPECT_EQ(warnings[1].message, "10/50 covers the loop but not the 2× reserve this plan asks for");

  summary.ccr_gas_plan->reserve_multiple = 1.5;
  warnings = check_gas_sufficiency(summary, plan::PrimaryScope{}, true);
  ASSERT_EQ(warnings.size(), 2u);
  // The ledger is read first, so 10/50 now holds the first place and oxygen moves to second.
  EXPECT_EQ(warnings[0].code, WarningCode::GasShort);  // the ledger's Error outranks the Thin verdict
  EXPECT_EQ(warnings[1].code, WarningCode::LoopGasShort);

  const auto thin = loop_verdict_issue("Oxygen", GasSufficiency::Thin, 150.0, 200.0, 1.5);
  ASSERT_TRUE(thin.has_value());
  // Read from the issue itself, because the Thin verdict lost its place in the warnings above; a
  // fractional multiple keeps its decimal.
  EXPECT_EQ(std::get<plan::issue::LoopGasThin>(*thin).reserve_multiple, "1.5");
  EXPECT_FALSE(loop_verdict_issue("Oxygen", GasSufficiency::Ample, 150.0, 570.0, 2.0).has_value());
  // More is available than required, so the missing amount is held at 0 instead of showing -20.
  EXPECT_EQ(std::get<plan::issue::LoopGasShort>(*loop_verdict_issue("air", GasSufficiency::Short, 100.0, 120.0, 2.0))
                .missing_l,
            0);
}

}  // namespace
}  // namespace benthorix::engine::gas
