/*
 * Checks the path from a finished search run to a labelled frontier. Labelling, sorting and
 * duplicate removal are tested on rows that carry nothing but a time, a disagreement and a λ. Row
 * assembly is tested on a small arena built by hand, whose costs, dwells and gas positions are
 * chosen so that a wrong choice of label or neighbour changes the result.
 */
#include "engine/hybrid/frontier_rows.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/hybrid/frontier_test_support.hpp"
#include "engine/hybrid/hybrid_ceilings.hpp"
#include "engine/hybrid/model_limits.hpp"

namespace benthorix::engine::hybrid {
namespace {

using plan::FrontierCandidate;
using plan::FrontierLabel;
using testing::kSaltBarPerMetre;
using testing::kSeaLevelBar;

// The λ also serves as a row's identity in the ordering and duplicate tests, where times may be
// equal or not numbers.
FrontierCandidate row_of(double total_runtime_s, double disagreement_m = 0.0, double lambda = 0.0) {
  FrontierCandidate row;
  row.total_runtime_s = total_runtime_s;
  row.max_model_disagreement_m = disagreement_m;
  row.lambda = lambda;
  return row;
}

std::vector<FrontierLabel> labels_of(const std::vector<FrontierCandidate>& rows) {
  std::vector<FrontierLabel> labels;
  for (const auto& row : rows) labels.push_back(row.label);
  return labels;
}

TEST(FrontierRows, Labels) {
  using enum FrontierLabel;
  struct Case {
    const char* what;
    std::vector<FrontierCandidate> rows;
    std::vector<FrontierLabel> expected;
  };
  // The two-row case is given in descending time, so its labels come out right only after sorting.
  // In the first five-row case the outer rows have the smallest disagreement, 0, yet Robust must
  // go to the 2.0 in the middle.
  const Case cases[] = {
      {"one row", {row_of(900)}, {Balanced}},
      {"two rows", {row_of(1200), row_of(900)}, {Fast, Conservative}},
      {"three rows", {row_of(900), row_of(1000, 5.0), row_of(1100)}, {Fast, Robust, Conservative}},
      {"five rows: the smallest disagreement in the middle",
       {row_of(900, 0.0), row_of(1000, 4.0), row_of(1100, 2.0), row_of(1200, 3.0), row_of(1300, 0.0)},
       {Fast, Balanced, Robust, Balanced, Conservative}},
      {"five rows: the earlier of equal disagreements",
       {row_of(900), row_of(1000, 2.0), row_of(1100, 2.0), row_of(1200, 3.0), row_of(1300)},
       {Fast, Robust, Balanced, Balanced, Conservative}},
  };
  for (const Case& c : cases) {
    // The table is const and the function sorts in place, so each case works on a copy.
    std::vector<FrontierCandidate> rows = c.rows;
    order_and_label(rows);
    EXPECT_THAT(labels_of(rows), ::testing::ElementsAreArray(c.expected)) << c.what;
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
      return a.total_runtime_s < b.total_runtime_s;
    })) << c.what;
  }
}

TEST(FrontierRows, OrderIsStableAndTotalWithTimesThatAreNotNumbers) {
  std::vector<FrontierCandidate> rows{row_of(std::nan(""), 0, 1.0), row_of(1000, 0, 2.0), row_of(900, 0, 3.0),
                                      row_of(1000, 0, 4.0)};
  order_and_label(rows);
  std::vector<double> lambdas;
  for (const auto& row : rows) lambdas.push_back(row.lambda);
  // The 900 s row comes first, the two 1000 s rows keep their input order 2.0 then 4.0, and the
  // row without a usable time goes last.
  EXPECT_THAT(lambdas, ::testing::ElementsAre(3.0, 2.0, 4.0, 1.0));
}

TEST(FrontierRows, SchedulesWithinHalfASecondAreOne) {
  std::vector<FrontierCandidate> rows;
  collect_row(rows, row_of(1000.0, 0, 0.0));
  collect_row(rows, row_of(1000.5, 0, 0.3));   // within 0.5 s: the earlier λ's row stays
  collect_row(rows, row_of(999.6, 0, 1.0));
  // The 1000.5 row was dropped, so this one is compared with 1000.0 alone. The difference of 0.51
  // keeps it, although it lies 0.01 from the dropped row.
  collect_row(rows, row_of(1000.51, 0, 2.5));  // a different schedule
  std::vector<double> lambdas;
  for (const auto& row : rows) lambdas.push_back(row.lambda);
  EXPECT_THAT(lambdas, ::testing::ElementsAre(0.0, 2.5));
}

// A hand-made run: root at 9 m, a 90 s stop there, 6 m reached, no stop, 3 m after a 0.05 s dwell, a
// 30 s stop at 3 m, then the surface. Two labels surface; the cheaper one ends the path.
LambdaRun hand_made_run() {
  const HybridState loaded = testing::state_after_bottom(40.0, 15.0);
  const SearchState state = search_state_of(loaded);
  LambdaRun run;
  run.lambda = 2.5;
  // Returns the new label's position, which later calls pass as the parent.
  const auto add = [&](std::size_t parent, double depth, double dwell, double runtime, double cost, std::size_t gas) {
    SearchLabel l;
    l.parent = parent;
    l.state = state;
    l.depth_m = depth;
    l.dwell_s = dwell;
    l.runtime_s = runtime;
    l.cost = cost;
    l.gas_index = gas;
    run.arena.push_back(l);
    return run.arena.size() - 1;
  };
  // A runtime of 1000 at the root makes a total that forgets to subtract it visible.
  const std::size_t root = add(kNoParent, 9, 0, 1000, 0, 0);
  const std::size_t six = add(root, 6, 90, 1150, 150, 1);
  // Gas position 7 lies outside the gas list, to exercise the fallback name.
  const std::size_t three = add(six, 3, 0.05, 1210, 210, 7);
  // The stop at 3 m then starts and ends in different states, so mixing up its before and after
  // ceilings would show.
  run.arena[three].state.buhlmann.n2_bar[0] += 0.5;  // a different state after the dwells
  const std::size_t surfaced_dear = add(three, 0, 60, 1390, 400, 1);
  const std::size_t surfaced = add(three, 0, 30, 1360, 390, 1);
  // The dearer label is listed first, so taking the first surfaced label instead of the cheapest
  // would fail.
  run.surfaced = {surfaced_dear, surfaced};
  return run;
}

TEST(FrontierRows, RowFollowsThePathOfTheCheapestSurfacedLabel) {
  const LambdaRun run = hand_made_run();
  const std::vector<gas::ResolvedGas> gases = testing::trimix_gases();
  // The weights add up to 0.9, so a hybrid risk divided by their sum would not match.
  const RowSettings settings{.gases = gases,
                             .gf_low = 0.3,
                             .surface_bar = kSeaLevelBar,
                             .bar_per_metre = kSaltBarPerMetre,
                             .buhlmann_weight = 0.7,
                             .thalmann_weight = 0.2};
  const auto row = assemble_row(run, settings);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->label, FrontierLabel::Balanced);
  EXPECT_EQ(row->lambda, 2.5);
  // The cheaper label surfaces at 1360 and the root stands at 1000.
  EXPECT_EQ(row->total_runtime_s, 360.0);
  EXPECT_EQ(row->total_pl_risk, 390.0);
  ASSERT_EQ(row->stops.size(), 2u);  // the 0.05 s dwell makes no stop
  const plan::FrontierStop& first = row->stops[0];
  // The 90 s dwell is stored on the 6 m label, but the stop belongs to the 9 m label before it,
  // along with that label's gas.
  EXPECT_EQ(first.depth_m, 9.0);
  EXPECT_EQ(first.duration_s, 90.0);
  EXPECT_EQ(first.gas_label, "18/45");
  const plan::FrontierStop& second = row->stops[1];
  EXPECT_EQ(second.depth_m, 3.0);
  EXPECT_EQ(second.duration_s, 30.0);
  EXPECT_EQ(second.gas_label, "unknown");  // gas position 7 is not in the list
  EXPECT_EQ(row->total_deco_s, 120.0);

  // Position 2 is the label at 3 m and position 4 the cheaper surfaced one, the two ends of the
  // second stop.
  const SearchLabel& before = run.arena[2];
  EXPECT_EQ(second.buhlmann_ceiling_before_m, buhlmann_ceiling_depth(before.state, 0.3, kSeaLevelBar, kSaltBarPerMetre));
  EXPECT_EQ(second.thalmann_ceiling_after_m, thalmann_ceiling_depth(run.arena[4].state, kSeaLevelBar, kSaltBarPerMetre));
  EXPECT_EQ(second.controlling_model,
            stop_controlling_model(second.buhlmann_ceiling_before_m, second.thalmann_ceiling_before_m));
  EXPECT_EQ(row->buhlmann_ceiling_max_m,
            std::fmax(first.buhlmann_ceiling_before_m, second.buhlmann_ceiling_before_m));
  EXPECT_EQ(row->buhlmann_risk, buhlmann_surfacing_risk(run.arena[4].state, kSeaLevelBar));
  EXPECT_EQ(row->thalmann_risk, thalmann_surfacing_risk(run.arena[4].state, kSeaLevelBar));
  EXPECT_EQ(row->hybrid_risk, 0.7 * row->buhlmann_risk + 0.2 * row->thalmann_risk);
  // Guards against the equality checks above passing merely because both sides are zero.
  EXPECT_GT(row->buhlmann_risk, 0.0);
}

TEST(FrontierRows, RunsWithoutARow) {
  // No gases are set, as these runs must be turned down before any gas is looked up.
  const RowSettings settings{.surface_bar = kSeaLevelBar, .bar_per_metre = kSaltBarPerMetre};
  LambdaRun timed_out = hand_made_run();
  // The surfaced labels are still present, so the timeout flag alone must reject the run.
  timed_out.timeout_hit = true;
  EXPECT_FALSE(assemble_row(timed_out, settings));
  LambdaRun stuck = hand_made_run();
  stuck.surfaced.clear();
  EXPECT_FALSE(assemble_row(stuck, settings));
  LambdaRun root_only = hand_made_run();
  // Position 0 is the root, so the path has a single label and no step to report.
  root_only.surfaced = {0};
  EXPECT_FALSE(assemble_row(root_only, settings));
}

}  // namespace
}  // namespace benthorix::engine::hybrid
