/*
 * Checks the series replay with the Bühlmann ZHL-16C model at one fixed surface pressure, and the
 * two helpers that build a preceding dive's input and the series summary. The replay tests start
 * from a shared base plan, add preceding dives and clock values, and compare the warnings, rows
 * and start state that come back. Dive runtimes come from the planner, so the tests either read
 * them from a replay or choose offsets that hold without knowing them exactly.
 */
#include "engine/planner/series_replay.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "engine/planner/buhlmann/zhl16c.hpp"

namespace benthorix::engine::planner {
namespace {

using input::GasUseType;
using plan::WarningCode;

constexpr double kSea = 1.01325;

// Has neither a start offset nor preceding dives; each test adds what it needs.
input::PlanInput series_input() {
  input::PlanInput input;
  input.config.gf_low = 0.3;
  input.config.gf_high = 0.85;
  input::PlannedGas air;
  air.o2_percent = 21;
  air.use_type = GasUseType::BottomGas;
  input.gases = {air};
  input.levels = {{.depth_m = 18.0, .bottom_time_min = 20}};
  return input;
}

input::PrecedingDive preceding(double start_min, double depth_m = 18.0, double minutes = 20.0,
                               double o2_percent = 21.0) {
  input::PrecedingDive dive;
  dive.start_offset_min = start_min;
  dive.levels = {{.depth_m = depth_m, .bottom_time_min = minutes}};
  input::PlannedGas gas;
  gas.o2_percent = o2_percent;
  gas.use_type = GasUseType::BottomGas;
  gas.max_ppo2 = 1.6;
  dive.gases = {gas};
  return dive;
}

// Comparing whole code lists also catches additional warnings and a wrong order.
std::vector<WarningCode> codes(const std::vector<plan::PlanWarning>& warnings) {
  std::vector<WarningCode> result;
  for (const auto& w : warnings) result.push_back(w.code);
  return result;
}

SeriesReplay<buhlmann::BuhlmannTissues> replay(const input::PlanInput& input) {
  // The temporary model lives until the full expression ends, so the step's reference to it stays
  // valid throughout the replay.
  return replay_series(buhlmann::Zhl16c{}, input, kSea);
}

TEST(SeriesReplay, WithoutPrecedingDivesStartsAirSaturated) {
  const auto r = replay(series_input());
  EXPECT_TRUE(r.dives.empty());
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_FALSE(r.in_series);
  EXPECT_EQ(r.start_state, initial_model_state(buhlmann::Zhl16c{}, kSea));
  // With no dives the replay reports the equilibrium value itself: 0.95055 bar of dry gas × 0.7902
  // = 0.75112461 bar.
  EXPECT_NEAR(r.entry_max_inert_bar, 0.75112461, 1e-9);
}

// A start offset or an interval override would be enough to go on. With neither, the replay
// returns before any dive is planned, so the start state stays that of a first dive.
TEST(SeriesReplay, PrecedingDivesWithoutAClockAreIgnoredWithAWarning) {
  input::PlanInput input = series_input();
  input.preceding_dives = {preceding(0.0)};
  const auto r = replay(input);
  EXPECT_EQ(codes(r.warnings), std::vector<WarningCode>{WarningCode::SeriesStartTimeMissing});
  EXPECT_FALSE(r.in_series);
  EXPECT_TRUE(r.dives.empty());
  EXPECT_EQ(r.start_state, initial_model_state(buhlmann::Zhl16c{}, kSea));
}

TEST(SeriesReplay, KeepsTheLastThirtyTwoDives) {
  input::PlanInput input = series_input();
  // Only the first dive goes to 40 m, so its depth would show up in row 0 if the wrong end of the
  // list were cut.
  for (int k = 0; k < 33; ++k) input.preceding_dives.push_back(preceding(k * 200.0, k == 0 ? 40.0 : 10.0, 5.0));
  input.start_offset_min = 33 * 200.0;
  const auto r = replay(input);
  ASSERT_FALSE(r.warnings.empty());
  EXPECT_EQ(r.warnings[0].code, WarningCode::SeriesTruncated);
  EXPECT_NE(r.warnings[0].message.find("32"), std::string::npos);
  EXPECT_NE(r.warnings[0].message.find("33"), std::string::npos);
  ASSERT_EQ(r.dives.size(), 32u);
  // Row indices count the kept dives from 0, not their places in the full list.
  for (std::size_t k = 0; k < 32; ++k) EXPECT_EQ(r.dives[k].index, k);
  EXPECT_EQ(r.dives[0].start_offset_min, 200.0);  // the first dive of the list is left out
  EXPECT_EQ(r.dives[0].max_depth_m, 10.0);
  // The first kept dive gets no interval even though another dive came before it in the list.
  EXPECT_FALSE(r.dives[0].surface_interval_min);
  EXPECT_TRUE(r.in_series);
}

TEST(SeriesReplay, NinetyMinutesHalveTheCnsAndKeepTheOtu) {
  input::PlanInput input = series_input();
  input.preceding_dives = {preceding(0.0, 30.0, 30.0, 40.0)};
  // The runtime is known only after planning, so a probe replay finds it first. The zero override
  // lets the probe pass the clock check and adds no decay.
  const auto first = replay([&] {
    input::PlanInput probe = input;
    probe.start_offset_min = 0.0;
    probe.surface_interval_override_min = 0.0;
    return probe;
  }());
  ASSERT_EQ(first.dives.size(), 1u);
  const double exit_cns = first.dives[0].exit_cns_percent;
  // Makes sure there is a real CNS load, as halving zero would prove nothing.
  ASSERT_GT(exit_cns, 1.0);
  // The dive starts at 0 and ends at its runtime, so the derived interval is 90 min, one
  // half-time.
  input.start_offset_min = first.dives[0].runtime_min + 90.0;
  const auto r = replay(input);
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_NEAR(r.entry_cns_percent, exit_cns / 2.0, 1e-12);
  EXPECT_EQ(r.entry_otu, first.dives[0].exit_otu);
}

TEST(SeriesReplay, OverlappingDiveIsNamedAndGetsNoInterval) {
  input::PlanInput input = series_input();
  // The first dive has 20 min of bottom time, so a second one starting at minute 10 must overlap
  // it.
  input.preceding_dives = {preceding(0.0), preceding(10.0)};
  input.start_offset_min = 500.0;
  const auto r = replay(input);
  ASSERT_EQ(codes(r.warnings), std::vector<WarningCode>{WarningCode::SeriesNegativeSurfaceInterval});
  EXPECT_NE(r.warnings[0].message.find("2"), std::string::npos);
  ASSERT_EQ(r.dives.size(), 2u);
  // The interval is present and zero; an empty one would mark the first dive of a replay.
  EXPECT_EQ(r.dives[1].surface_interval_min, 0.0);
  EXPECT_EQ(r.dives[1].clock_surface_interval_min, 0.0);
}

// A NaN gap is not below 0, so it raises no overlap warning, and fmax(NaN, 0) gives 0. The NaN
// also reaches the end time of that dive, so the interval before the planned dive becomes 0 in the
// same way and the tissues stay finite.
TEST(SeriesReplay, GapThatIsNotANumberCountsAsNoInterval) {
  input::PlanInput input = series_input();
  input.preceding_dives = {preceding(0.0), preceding(std::numeric_limits<double>::quiet_NaN())};
  input.start_offset_min = 500.0;
  const auto r = replay(input);
  ASSERT_EQ(r.dives.size(), 2u);
  EXPECT_EQ(r.dives[1].surface_interval_min, 0.0);
  for (double n2 : r.start_state.tissues.n2_bar) EXPECT_TRUE(std::isfinite(n2));
}

TEST(SeriesReplay, OverrideAgainstTheClock) {
  struct Case {
    std::optional<double> start_offset_min;
    double override_min;
    std::vector<WarningCode> expected;
  };
  // The preceding dive runs from 0 to its runtime R; the clock puts the planned dive 120 min after.
  const Case cases[] = {
      {std::nullopt, 30.0, {WarningCode::SurfaceIntervalManualExceedsDerived}},
      {1000.0, 30.0, {}},
      {1000.0, 5000.0, {WarningCode::SurfaceIntervalManualExceedsDerived}},
      {1000.0, -5.0, {WarningCode::SurfaceIntervalManualNegative}},
  };
  // Without a start offset the clock interval is clamped to 0, so 30 exceeds it. With a start at
  // 1000 it is 1000 − R: 30 fits, 5000 does not, and −5 is rejected in favour of 0. An override
  // that is too long is still used.
  for (const Case& c : cases) {
    input::PlanInput input = series_input();
    input.preceding_dives = {preceding(0.0)};
    input.start_offset_min = c.start_offset_min;
    input.surface_interval_override_min = c.override_min;
    const auto r = replay(input);
    EXPECT_EQ(codes(r.warnings), c.expected) << c.override_min;
    EXPECT_TRUE(r.in_series);
  }
}

TEST(SeriesReplay, PlannedDiveStartingBeforeThePreviousEndsWarnsWithoutDiveNumber) {
  input::PlanInput input = series_input();
  input.preceding_dives = {preceding(0.0)};
  // The derived interval, 5 minus the runtime, is negative; it is reported and 0 is spent instead.
  input.start_offset_min = 5.0;
  const auto r = replay(input);
  EXPECT_EQ(codes(r.warnings), std::vector<WarningCode>{WarningCode::SeriesNegativeSurfaceInterval});
}

TEST(PrecedingDiveInput, TakesTheSeriesAlgorithmAndNoTissues) {
  input::PlanInput series = series_input();
  series.config.algorithm = input::DecoAlgorithm::Thalmann;
  series.config.thalmann_variant = input::ThalmannVariant::XValHe9040;
  series.config.include_tissues = true;
  series.start_offset_min = 300.0;
  input::PrecedingDive dive = preceding(0.0);
  // The algorithm is left at its default here, so the expected Thalmann values can come only from
  // the series.
  input::PlanConfig own;
  own.gf_low = 0.5;
  own.include_tissues = true;
  dive.config = own;
  const input::PlanInput result = preceding_dive_input(series, dive);
  EXPECT_EQ(result.config.gf_low, 0.5);
  EXPECT_EQ(result.config.algorithm, input::DecoAlgorithm::Thalmann);
  EXPECT_EQ(result.config.thalmann_variant, input::ThalmannVariant::XValHe9040);
  EXPECT_FALSE(result.config.include_tissues);
  EXPECT_EQ(result.levels, dive.levels);
  EXPECT_EQ(result.gases, dive.gases);
  EXPECT_FALSE(result.start_offset_min);
  EXPECT_TRUE(result.preceding_dives.empty());

  // Without its own configuration the dive takes the series' gradient factors.
  dive.config.reset();
  EXPECT_EQ(preceding_dive_input(series, dive).config.gf_low, 0.3);
}

TEST(FinishSeriesSummary, AppendsThePlannedDive) {
  // The longest interval stands before a shorter one, so keeping merely the last value would give
  // 45 instead of 60. The first row has none and must be skipped.
  plan::SeriesDiveRow a{.index = 0};
  plan::SeriesDiveRow b{.index = 1, .surface_interval_min = 60.0};
  plan::SeriesDiveRow c{.index = 2, .surface_interval_min = 45.0, .exit_otu = 77.0};
  EXPECT_FALSE(finish_series_summary(false, {a, b}, c));
  const auto summary = finish_series_summary(true, {a, b}, c);
  ASSERT_TRUE(summary);
  ASSERT_EQ(summary->legs.size(), 3u);
  EXPECT_EQ(summary->legs[2], c);
  EXPECT_EQ(summary->longest_surface_interval_min, 60.0);
  EXPECT_EQ(summary->series_otu, 77.0);
  // When no row has an interval the longest one stays empty rather than becoming 0.
  EXPECT_FALSE(finish_series_summary(true, {a}, plan::SeriesDiveRow{})->longest_surface_interval_min);
}

}  // namespace
}  // namespace benthorix::engine::planner
