/*
 * Pins down the gas ledger, the waypoint figures and the ledger's order with hand-checked litres
 * and bar. The fixtures feed one shared two-gas schedule into a cylinder group, whose entry is
 * then checked phase by phase and in its totals. On that schedule air accounts for 452 L and the
 * 50% gas for 352.325 L, so the expectations here are sums, shares and differences of those two
 * amounts. The cases vary the cylinder, the reserve rule or the counting mode and leave the
 * schedule alone, apart from the label test, which builds its own rows.
 */
#include "engine/plan/schedule_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/plan/ledger_test_rows.hpp"
#include "engine/plan/waypoint_figures.hpp"

namespace benthorix::engine::plan {
namespace {

using core::StepType;
using input::GasReserveKind;
using input::GasReserveRule;
using testing::cylinder;
using testing::ledger_row;
using testing::simple_context;
using testing::two_gas_rows;

// Level 1 of the shared schedule. Both ends of a range belong to the level, as RowRange{1, 1} in
// the label test shows, and row 3 is also the waypoint used further down.
const std::vector<std::optional<RowRange>> kLevelRanges{RowRange{2, 3}};

// Builds the entry over the whole shared schedule. The label has to be carried by one of the
// gases, because the group is dereferenced without a check.
GasLedgerEntry entry_for(const GasAccountingContext& context, const std::vector<IndexedGas>& gases,
                         const std::string& label) {
  const auto rows = two_gas_rows();
  const auto group = cylinder_group(gases, label);
  return gas_ledger_entry(context, rows, kLevelRanges, rows.size() - 1, *group);
}

// Air is breathed for 150 L on the descent, 160 L on the level and 142 L on the ascent, which
// makes 452 L out of 12 L × 232 bar = 2784 L.
TEST(GasLedgerEntry, PhasesTotalsAndVerdict) {
  const std::vector<IndexedGas> gases{{0, cylinder(0.21, 0.0, 12.0, 232.0)}};
  const GasLedgerEntry entry = entry_for(simple_context(), gases, "air");
  ASSERT_EQ(entry.phases.size(), 3u);
  const GasLedgerPhase& descent = entry.phases[0];
  EXPECT_EQ(descent.label, "Descend to 30 m");
  EXPECT_EQ(descent.kind, StepType::Descent);
  EXPECT_DOUBLE_EQ(descent.used_l, 150.0);
  EXPECT_DOUBLE_EQ(descent.sac_l_per_min, 20.0);
  // The balance is what the cylinder holds after the phase, here 2634 L.
  EXPECT_DOUBLE_EQ(descent.balance_l.value(), 2784.0 - 150.0);
  EXPECT_FALSE(descent.gas_to_next_switch_l);  // not a level phase
  EXPECT_FALSE(descent.below_turn_pressure);

  const GasLedgerPhase& level = entry.phases[1];
  EXPECT_EQ(level.label, "Level 1 at 30 m");
  EXPECT_EQ(level.level_index, 0u);
  EXPECT_EQ(level.start_time_min, 3.0);
  EXPECT_EQ(level.end_time_min, 5.0);
  EXPECT_EQ(level.duration_min, 2.0);
  // The figure fits 20 L/min for 2 minutes at 4 bar.
  EXPECT_DOUBLE_EQ(level.used_l, 160.0);
  EXPECT_NEAR(*level.used_bar, 160.0 / 12.0, 1e-12);
  // The rest of the dive on air: the 142 L ascent; the reserve is a third of 232 bar, rounded up.
  EXPECT_DOUBLE_EQ(*level.gas_to_next_switch_l, 142.0);
  EXPECT_NEAR(*level.gas_to_next_switch_bar, 142.0 / 12.0, 1e-12);
  // Minimum gas is the reserve plus what is still needed on this gas: 77.4 + 11.83 = 89.23 bar.
  // The 2474 L left after the level are about 206 bar, so the turn pressure is not undercut.
  EXPECT_NEAR(*level.minimum_gas_bar, 77.4 + 142.0 / 12.0, 1e-9);
  EXPECT_EQ(level.turn_pressure_bar, level.minimum_gas_bar);
  EXPECT_NEAR(*level.minimum_gas_l, 12.0 * *level.minimum_gas_bar, 1e-9);
  EXPECT_EQ(level.turn_volume_l, level.minimum_gas_l);
  EXPECT_EQ(level.below_turn_pressure, false);

  EXPECT_EQ(entry.phases[2].label, "Ascend to 21 m");
  EXPECT_DOUBLE_EQ(entry.required_l, 452.0);
  // The totals close: 2784 L opening less 452 L delivered leaves 2332 L. Delivered equals required
  // here because the cylinder does not run dry.
  EXPECT_EQ(entry.opening_volume_l, 2784.0);
  EXPECT_EQ(entry.delivered_l, 452.0);
  EXPECT_EQ(entry.closing_volume_l, 2332.0);
  EXPECT_FALSE(entry.shortfall_l);
  EXPECT_NEAR(*entry.reserve_pressure_bar, 77.4, 1e-9);
  EXPECT_NEAR(*entry.reserve_volume_l, 12.0 * 77.4, 1e-9);
  EXPECT_EQ(entry.reserve_rule, "Rule of thirds");
  // The margin is what remains above the reserve: 2332 - 928.8 = 1403.2 L.
  EXPECT_NEAR(*entry.margin_l, 2332.0 - 12.0 * 77.4, 1e-9);
  EXPECT_EQ(entry.verdict, GasVerdict::Ok);
  EXPECT_EQ(entry.first_breathed_at_min, 0.0);
  EXPECT_EQ(entry.first_breathed_depth_m, 0.0);
  EXPECT_EQ(entry.cylinder_label, "12 L");
  EXPECT_EQ(entry.gas_indices, (std::vector<std::size_t>{0}));
}

// A 1 L cylinder at 100 bar holds 100 L against a need of 352.325 L. The phase in which the
// balance reaches zero carries the exhausted flag, and the later phases do not repeat it, so a
// reader finds one point where the gas ends.
TEST(GasLedgerEntry, ShortGasIsExhaustedOnExactlyOnePhase) {
  const std::vector<IndexedGas> gases{{1, cylinder(0.50, 0.0, 1.0, 100.0, 1.0, input::GasUseType::DecoGas)}};
  const GasLedgerEntry entry = entry_for(simple_context(), gases, "50%");
  std::vector<std::string> labels;
  int exhausted = 0;
  for (const auto& phase : entry.phases) {
    labels.push_back(phase.label);
    exhausted += phase.exhausted ? 1 : 0;
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Switch to 50% at 21 m", "Stop at 21 m", "Ascend to 6.1 m",
                                              "Stop at 6.1 m", "Ascend to 0 m"}));
  EXPECT_EQ(exhausted, 1);
  EXPECT_TRUE(entry.phases[1].exhausted);  // 62 + 139.5 L passes the 100 L in the cylinder
  EXPECT_EQ(entry.phases[1].balance_l, 0.0);
  // 352.325 - 100 = 252.325 L are missing. With a size of 1 L the same number is also the
  // shortfall in bar.
  EXPECT_NEAR(*entry.shortfall_l, 252.325, 1e-9);
  EXPECT_NEAR(*entry.shortfall_bar, 252.325, 1e-9);
  EXPECT_EQ(entry.verdict, GasVerdict::Short);
  EXPECT_EQ(entry.first_breathed_at_min, 7.0);
  EXPECT_EQ(entry.first_breathed_depth_m, 21.0);
  // The consumption rate belongs to the phase, not to the gas: the switch is charged at 20 L/min
  // and the stop after it at 15.
  EXPECT_DOUBLE_EQ(entry.phases[0].sac_l_per_min, 20.0);
  EXPECT_DOUBLE_EQ(entry.phases[1].sac_l_per_min, 15.0);
}

// The expected reserves fit use × (team × SAC factor - 1), rounded up to a tenth and capped at the
// fill. Two divers at 2× give 37.667 × 3 = 113.0 bar, one diver at 1.5× gives 18.83 and so 18.9,
// and three divers at 4× would give 414 bar, which the 232 bar fill cuts off.
TEST(GasLedgerEntry, RockBottomReservesAndCaptions) {
  struct Case {
    GasReserveRule rule;
    double reserve_bar;
    std::string caption;
  };
  // Air uses 452 L = 37.667 bar of the 12 L cylinder.
  const Case cases[] = {
      {testing::reserve_rule(input::GasReserveKind::RockBottom, std::nullopt, 2.0, 2u), 113.0,
       "Minimum gas (team of 2, 2× SAC)"},
      {testing::reserve_rule(input::GasReserveKind::RockBottom), 18.9, "Minimum gas (1.5× SAC)"},
      {testing::reserve_rule(input::GasReserveKind::RockBottom, std::nullopt, 4.0, 3u), 232.0,
       "Minimum gas (team of 3, 4× SAC)"},
  };
  for (const Case& c : cases) {
    GasAccountingContext context = simple_context();
    context.reserve_policy = testing::reserve_policy(&input::GasReservePolicy::back_gas, c.rule);
    const GasLedgerEntry entry = entry_for(context, {{0, cylinder(0.21, 0.0, 12.0, 232.0)}}, "air");
    EXPECT_NEAR(*entry.reserve_pressure_bar, c.reserve_bar, 1e-9);
    EXPECT_EQ(entry.reserve_rule, c.caption);
    // The dive ends with 232 - 37.667 = 194.33 bar in the cylinder, so a reserve above that has
    // been breathed into even though the gas itself suffices.
    EXPECT_EQ(entry.verdict, c.reserve_bar > 194.0 ? GasVerdict::IntoReserve : GasVerdict::Ok);
  }
}

// A size without a fill pressure is not enough to size the group. Litres used are still known from
// the rows, and the rule's caption still comes from the policy, while the figures that need the
// cylinder stay absent rather than zero.
TEST(GasLedgerEntry, GasWithoutCylinderIsUnknown) {
  const GasLedgerEntry entry = entry_for(simple_context(), {{0, cylinder(0.21, 0.0, 12.0, std::nullopt)}}, "air");
  EXPECT_EQ(entry.phases.size(), 3u);
  EXPECT_DOUBLE_EQ(entry.required_l, 452.0);
  EXPECT_FALSE(entry.effective_size_l);
  EXPECT_FALSE(entry.opening_volume_l);
  EXPECT_FALSE(entry.delivered_l);
  EXPECT_FALSE(entry.shortfall_l);
  EXPECT_FALSE(entry.reserve_pressure_bar);
  EXPECT_FALSE(entry.margin_l);
  EXPECT_EQ(entry.reserve_rule, "Rule of thirds");
  EXPECT_EQ(entry.verdict, GasVerdict::Unknown);
  for (const auto& phase : entry.phases) {
    EXPECT_FALSE(phase.used_bar);
    EXPECT_FALSE(phase.balance_l);
    EXPECT_FALSE(phase.exhausted);
    EXPECT_FALSE(phase.gas_to_next_switch_bar);
    EXPECT_FALSE(phase.below_turn_pressure);
  }
}

TEST(GasLedgerEntry, PhaseLabels) {
  struct Case {
    StepType kind;
    double depth_m;
    std::optional<RowRange> level;  // the range of the second level
    std::string label;
  };
  const Case cases[] = {
      {StepType::Stop, 6.01, std::nullopt, "Stop at 6.1 m"},
      {StepType::Stop, 21.0, std::nullopt, "Stop at 21 m"},
      {StepType::Level, 30.0, RowRange{1, 1}, "Level 2 at 30 m"},
      {StepType::Level, 30.0, std::nullopt, "Level at 30 m"},
      {StepType::SetpointSwitch, 12.0, std::nullopt, "Setpoint change at 12 m"},
      {StepType::SafetyStop, 5.0, std::nullopt, "Safety stop at 5 m"},
      {StepType::Ascent, 0.0, std::nullopt, "Ascend to 0 m"},
  };
  for (const Case& c : cases) {
    // Two rows bound a single segment, and the phase takes its kind from the row that ends it. The
    // Descent on the first row therefore appears in no label.
    const std::vector<core::RuntimeRow> rows{ledger_row(0.0, c.depth_m, "air", StepType::Descent),
                                             ledger_row(2.0, c.depth_m, "air", c.kind)};
    const std::vector<std::optional<RowRange>> ranges{std::nullopt, c.level};
    const auto group = cylinder_group(std::vector<IndexedGas>{{0, cylinder(0.21, 0.0, 12.0, 200.0)}}, "air");
    const GasLedgerEntry entry = gas_ledger_entry(simple_context(), rows, ranges, 1, *group);
    ASSERT_EQ(entry.phases.size(), 1u);
    EXPECT_EQ(entry.phases[0].label, c.label);
  }
}

TEST(GasLedgerEntry, CountAllGasesChargesEveryRow) {
  GasAccountingContext context = simple_context();
  context.counts_all_gases = true;
  const GasLedgerEntry entry = entry_for(context, {{0, cylinder(0.21, 0.0, 12.0, 232.0)}}, "air");
  EXPECT_NEAR(entry.required_l, 452.0 + 352.325, 1e-9);
}

// The group holds 2 L × 100 bar = 200 L. Row 3 ends the level, with 150 + 160 = 310 L used before
// it and the 142 L ascent still to come.
TEST(WaypointFigures, AtTheEndOfTheLevel) {
  const auto rows = two_gas_rows();
  const auto group = cylinder_group(std::vector<IndexedGas>{{0, cylinder(0.21, 0.0, 2.0, 100.0)}}, "air");
  const WaypointFigures at_level = waypoint_figures(simple_context(), rows, 3, 9, *group);
  // 310 L before the waypoint from 200 L: 55 bar short.
  EXPECT_NEAR(*at_level.deficit_bar, 55.0, 1e-9);
  EXPECT_EQ(at_level.remaining_bar, 0.0);
  EXPECT_DOUBLE_EQ(at_level.to_end_l, 142.0);
  EXPECT_DOUBLE_EQ(at_level.to_end_bar, 71.0);
  EXPECT_NEAR(at_level.reserve_bar, 33.4, 1e-9);
  // A third of 100 bar rounds up to 33.4, and 142 L from 2 L are 71 bar, which together make 104.4
  // bar.
  EXPECT_NEAR(at_level.minimum_gas_bar, 104.4, 1e-9);
  EXPECT_TRUE(at_level.is_below_minimum);
  EXPECT_EQ(at_level.rule.kind, GasReserveKind::Thirds);

  const auto unsized = cylinder_group(std::vector<IndexedGas>{{0, cylinder(0.21, 0.0, std::nullopt, 100.0)}}, "air");
  const WaypointFigures figures = waypoint_figures(simple_context(), rows, 0, 9, *unsized);
  // At row 0 nothing has been used yet, so the remaining pressure is exactly 0 and no deficit is
  // reported.
  EXPECT_DOUBLE_EQ(figures.to_end_bar, 452.0);  // a group without a size counts as 1 L at 0 bar
  EXPECT_EQ(figures.reserve_bar, 0.0);
  EXPECT_FALSE(figures.deficit_bar);
  const WaypointFigures out_of_range = waypoint_figures(simple_context(), rows, 3, 42, *group);
  EXPECT_EQ(out_of_range.to_end_l, 0.0);
}

// Labels are given in a deliberately unsorted order to show that building keeps it and skips
// labels without a gas. Sorting then puts air at 0 min before 50% at 7 min, and 32%, which no row
// breathes, last.
TEST(BuildScheduleText, LabelsInOrderAndNeverBreathedLast) {
  const std::vector<IndexedGas> gases{{0, cylinder(0.21, 0.0, 12.0, 232.0)},
                                      {1, cylinder(0.50, 0.0, 7.0, 200.0, 1.0, input::GasUseType::DecoGas)},
                                      {2, cylinder(0.32, 0.0, 11.0, 200.0)}};
  const auto rows = two_gas_rows();
  const std::vector<std::string> labels{"32%", "18/45", "50%", "air"};
  std::vector<GasLedgerEntry> entries =
      build_schedule_text(labels, gases, simple_context(), rows, kLevelRanges, rows.size() - 1);
  ASSERT_EQ(entries.size(), 3u);  // no gas carries 18/45
  EXPECT_EQ(entries[0].gas_name, "32%");
  EXPECT_TRUE(entries[0].phases.empty());
  EXPECT_EQ(entries[0].required_l, 0.0);
  EXPECT_FALSE(entries[0].first_breathed_at_min);
  sort_ledger_by_first_use(entries);
  EXPECT_EQ(entries[0].gas_name, "air");
  EXPECT_EQ(entries[1].gas_name, "50%");
  EXPECT_EQ(entries[2].gas_name, "32%");
}

// Equal times keep their input order, as a and b show. NaN has to be treated like an absent time,
// since comparing it as a number would break the ordering that the sort relies on.
TEST(SortLedgerByFirstUse, StableWithAbsentTimesLast) {
  const auto entry = [](std::string name, std::optional<double> first) {
    GasLedgerEntry e;
    e.gas_name = std::move(name);
    e.first_breathed_at_min = first;
    return e;
  };
  std::vector<GasLedgerEntry> entries{entry("never", std::nullopt), entry("late", 12.5), entry("a", 0.0),
                                      entry("nan", std::nan("")),   entry("b", 0.0)};
  sort_ledger_by_first_use(entries);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.gas_name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "late", "never", "nan"}));
}

}  // namespace
}  // namespace benthorix::engine::plan
