/*
 * Checks the adherence scoring from outside, by feeding small hand-made dives to the public
 * functions and comparing the figures, findings, JSON text and error sentences that come back. The
 * helpers turn a few corner points into evenly timed samples, and two tests score such dives
 * against one shared plan. The other tests write out their own plans or samples so that a value
 * lands on a limit or just beside it. The tests share no mutable state and can run in any order.
 * Most expected numbers can be worked out by hand from the points, so a changed limit shows up as
 * a specific failed line.
 */
#include "engine/tools/adherence.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/json_writer.hpp"

namespace benthorix::engine::tools {
namespace {

using nlohmann::json;

// A stop's minutes run from the step before it to its own time, so the 5 m stop here lasts 27 - 24
// = 3 minutes. The other type words only label the legs.
std::vector<PlannedStep> worked_plan() {
  return {{0.0, 0.0, "descent", std::nullopt},  {2.0, 20.0, "descent", std::nullopt},
          {22.0, 20.0, "level", std::nullopt},  {24.0, 5.0, "ascent", std::nullopt},
          {27.0, 5.0, "stop", std::nullopt},    {28.0, 0.0, "ascent", std::nullopt}};
}

// Samples every `step_min` from `from_min` to `to_min` along the straight lines through `points`.
std::vector<ActualSample> samples_along(const std::vector<std::pair<double, double>>& points, double step_min,
                                        double to_min) {
  // The points become plan steps because planned_depth_at works on steps. Dives built here
  // therefore depend on the same interpolation that the report uses for the plan.
  std::vector<PlannedStep> line;
  for (const auto& [t, d] : points) line.push_back({t, d, std::nullopt, std::nullopt});
  std::vector<ActualSample> samples;
  // Multiplying an integer index avoids the drift of repeatedly adding step_min, and the 1e-9
  // keeps the last sample when the product lands a hair above to_min. With 0.5 and 24.5 the index
  // runs from 0 to 49. The step must be positive, or the loop would not reach its end.
  for (int i = 0; i * step_min <= to_min + 1e-9; ++i) {
    const double t = i * step_min;
    samples.push_back({t, planned_depth_at(line, t), std::nullopt, std::nullopt});
  }
  return samples;
}

// Flown against worked_plan, this dive reaches 20 m three minutes late, climbs 15 m in one minute,
// leaves 5 m after a minute and surfaces at 24.5 instead of 28 min. One dive thus triggers five
// findings.
std::vector<ActualSample> worked_samples() {
  return samples_along({{0, 0}, {5, 20}, {22, 20}, {23, 5}, {24, 5}, {24.5, 0}}, 0.5, 24.5);
}

// Keeps the report's order, so comparing the result with a list checks the ranking of the findings
// as well as which ones are present.
std::vector<std::string> ids(const AdherenceReport& report) {
  std::vector<std::string> names;
  for (const auto& f : report.differences) names.push_back(f.id);
  return names;
}

TEST(AnalyzeAdherence, BothListsEmpty) {
  // Compares the whole text, which pins the key order, the null for figures that could not be
  // worked out and the ".0" on whole doubles. The 4.0 m reversal and 1.6 bar limits are written
  // out although AdherenceReport has no fields for them.
  EXPECT_EQ(core::write_json(adherence_report_json(analyze_adherence({}, {}))),
            R"({"adherenceScore":100.0,"descentDelayMin":0.0,"maxDepthDeltaM":0.0,"meanDepthDeviationM":0.0,)"
            R"("withinPlanFraction":1.0,"runtimeDeltaMin":0.0,"peakAscentRateMpm":0.0,"stops":[],"differences":[)"
            R"({"id":"on_plan","severity":"info","title":"Actual dive tracked the plan closely","detail":"Depth, )"
            R"(timing, and ascent all stayed close to the planned profile. Nicely flown."}],"ascentRateOrdinal":null,)"
            R"("stopPlannedMin":0.0,"stopHeldMin":0.0,"stopShortfallOrdinal":null,"stopShapeOrdinal":null,)"
            R"("plannedDeepStopPercent":null,"actualDeepStopPercent":null,"sawtoothOscillations":null,)"
            R"("sawtoothProfile":null,"sawtoothReversalM":4.0,"meanSetpointDeviationBar":null,)"
            R"("setpointStabilityOrdinal":null,"peakPpo2Bar":null,"plannedPeakPpo2Bar":null,"ppo2LimitBar":1.6,)"
            R"("ppo2Exceeded":null})");
}

TEST(AnalyzeAdherence, WorkedExample) {
  const auto samples = worked_samples();
  // The mean and the fraction below are divided by this count, so a wrong number of samples stops
  // the test here.
  ASSERT_EQ(samples.size(), 50u);
  const AdherenceReport r = analyze_adherence(worked_plan(), samples);
  // The samples read 18 m at 4.5 min and 20 m at 5 min. A delay of 2.5 fits an arrival counted at
  // 4.5 against the planned 2, so coming close to the bottom depth is enough.
  EXPECT_DOUBLE_EQ(r.descent_delay_min, 2.5);
  EXPECT_EQ(r.max_depth_delta_m, 0.0);
  // The depth differences add up to 60 m on the late descent and 20 m on the early ascent, and 80
  // / 50 samples gives 1.6.
  EXPECT_NEAR(r.mean_depth_deviation_m, 1.6, 1e-9);
  // Eleven of the 50 samples are more than 3 m off, seven on the descent and four from 22.5 min
  // on, which leaves 39 / 50. The sample at 0.5 min is at 2 m against 5 m, exactly 3 m off, and
  // still counts as within.
  EXPECT_NEAR(r.within_plan_fraction, 0.78, 1e-12);
  EXPECT_DOUBLE_EQ(r.runtime_delta_min, -3.5);
  EXPECT_DOUBLE_EQ(r.peak_ascent_rate_mpm, 15.0);
  ASSERT_EQ(r.stops.size(), 1u);
  EXPECT_EQ(r.stops[0].depth_m, 5.0);
  EXPECT_EQ(r.stops[0].planned_min, 3.0);
  // Time is credited to the sample that ends an interval. The samples at 23, 23.5 and 24 min are
  // at 5 m, so three half minutes count, including the one spent arriving.
  EXPECT_EQ(r.stops[0].actual_min, 1.5);
  // The order matters to the lines below, which pick findings by index.
  EXPECT_EQ(ids(r), (std::vector<std::string>{"ascent_fast", "runtime_short", "stop_short_5", "descent_late", "off_plan"}));
  EXPECT_NE(r.differences[0].detail.find("peaked near 15 m/min"), std::string::npos);
  // The detail texts round for the reader while the report keeps the exact value: 3.5 min becomes
  // 4 here and the 1.5 min stop becomes 2, but the descent delay keeps its decimal.
  EXPECT_NE(r.differences[1].detail.find("4 min shorter"), std::string::npos);
  EXPECT_EQ(r.differences[2].title, "5 m stop was short");
  EXPECT_EQ(r.differences[2].detail, "Planned 3 min at 5 m, but about 2 min was recorded there.");
  EXPECT_NE(r.differences[3].detail.find("about 2.5 min later"), std::string::npos);
  EXPECT_EQ(r.differences[4].detail, "About 22% of the dive was more than 3 m off the planned depth (mean 1.6 m).");
  EXPECT_EQ(r.adherence_score, 72.0);
  EXPECT_EQ(r.ascent_rate_ordinal, 2);
  EXPECT_EQ(r.stop_planned_min, 3.0);
  EXPECT_EQ(r.stop_held_min, 1.5);
  EXPECT_EQ(r.stop_shortfall_ordinal, 3);
  EXPECT_FALSE(r.stop_shape_ordinal.has_value());
  // Zero with false means the profile was examined and found smooth. Dives that do not qualify for
  // the check get no value instead.
  EXPECT_EQ(r.sawtooth_oscillations, 0);
  EXPECT_EQ(r.is_sawtooth_profile, false);
  const std::string text = core::write_json(adherence_report_json(r));
  EXPECT_TRUE(text.starts_with(R"({"adherenceScore":72.0,"descentDelayMin":2.5,"maxDepthDeltaM":0.0,)")) << text;
  EXPECT_NE(text.find(R"("ascentRateOrdinal":2,"stopPlannedMin":3.0,"stopHeldMin":1.5,"stopShortfallOrdinal":3,)"
                      R"("stopShapeOrdinal":null,)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("sawtoothOscillations":0,"sawtoothProfile":false,"sawtoothReversalM":4.0,)"), std::string::npos);
}

TEST(AnalyzeAdherence, SamplesExactlyOnThePlan) {
  std::vector<std::pair<double, double>> points;
  for (const auto& step : worked_plan()) points.emplace_back(step.time, step.depth);
  // One-minute samples hit each corner of the plan, since its times are whole minutes. The fastest
  // climb is 15 m in 2 min, or 7.5 m/min, which stays in the lowest ascent band.
  const AdherenceReport r = analyze_adherence(worked_plan(), samples_along(points, 1.0, 28.0));
  EXPECT_EQ(r.adherence_score, 100.0);
  EXPECT_EQ(ids(r), std::vector<std::string>{"on_plan"});
  ASSERT_EQ(r.stops.size(), 1u);
  EXPECT_EQ(r.stops[0].actual_min, 4.0);  // the arriving pair and three minutes at 5 m
  // The held total is capped by the plan: 4 minutes recorded at a 3 minute stop count as 3, so
  // extra time does not inflate it.
  EXPECT_EQ(r.stop_held_min, 3.0);
  EXPECT_EQ(r.ascent_rate_ordinal, 0);
}

TEST(AnalyzeAdherence, InclusiveBoundaries) {
  // Reaches 20 m at 2 min and surfaces at 22 min. The dives below move one corner at a time, so
  // each finding can be traced to a single change.
  const std::vector<PlannedStep> plan{{0, 0, std::nullopt, std::nullopt}, {2, 20, std::nullopt, std::nullopt},
                                      {20, 20, std::nullopt, std::nullopt}, {22, 0, std::nullopt, std::nullopt}};
  const auto run = [&](std::vector<ActualSample> samples) { return ids(analyze_adherence(plan, samples)); };
  const auto has = [](const std::vector<std::string>& names, const char* id) {
    return std::find(names.begin(), names.end(), id) != names.end();
  };
  // Arrival 1.5 min late, then a 10 m/min ascent: descent_late, no ascent_fast.
  EXPECT_TRUE(has(run({{0, 0}, {3.5, 20}, {20, 20}, {22, 0}}), "descent_late"));
  // 1.4 min late stays just under the limit that 1.5 min reaches.
  EXPECT_FALSE(has(run({{0, 0}, {3.4, 20}, {20, 20}, {22, 0}}), "descent_late"));
  const AdherenceReport ten = analyze_adherence(plan, std::vector<ActualSample>{{0, 0}, {2, 20}, {20, 20}, {22, 0}});
  // 20 m in 2 min is exactly 10 m/min, which is still allowed; ascent_fast needs more than that.
  EXPECT_EQ(ten.peak_ascent_rate_mpm, 10.0);
  EXPECT_EQ(ids(ten), std::vector<std::string>{"on_plan"});
  EXPECT_EQ(ten.ascent_rate_ordinal, 0);
  // Exactly 2 m deeper than planned.
  EXPECT_TRUE(has(run({{0, 0}, {2, 22}, {20, 22}, {22, 0}}), "depth_exceeded"));
  EXPECT_FALSE(has(run({{0, 0}, {2, 21.9}, {20, 21.9}, {22, 0}}), "depth_exceeded"));
  // Exactly 3 m off counts as within the plan.
  const AdherenceReport off3 = analyze_adherence(plan, std::vector<ActualSample>{{0, 0}, {2, 23}, {20, 23}, {22, 0}});
  // Two of the four samples are at 23 m against 20 m. If the comparison excluded equality, the
  // fraction would drop to 0.5.
  EXPECT_EQ(off3.within_plan_fraction, 1.0);
  // Surfacing exactly 2 min early.
  EXPECT_TRUE(has(run({{0, 0}, {2, 20}, {18, 20}, {20, 0}}), "runtime_short"));
  // This dive ends at 20.5 min, 1.5 min early, and so stays under the 2 min limit.
  EXPECT_FALSE(has(run({{0, 0}, {2, 20}, {18.5, 20}, {20.5, 0}}), "runtime_short"));

  // A stop exactly 1 min short gives no finding; 1.5 min short does.
  const std::vector<PlannedStep> with_stop{{0, 0, std::nullopt, std::nullopt},
                                           {2, 20, std::nullopt, std::nullopt},
                                           {10, 20, std::nullopt, std::nullopt},
                                           {11, 6, std::nullopt, std::nullopt},
                                           {14, 6, "stop", std::nullopt},
                                           {15, 0, std::nullopt, std::nullopt}};
  // Only the time of leaving 6 m varies. The interval from 11 to 12 min ends at 6 m and counts as
  // the first minute, whereas the last one ends at the surface and adds nothing.
  const auto stop_ids = [&](double held_until_min) {
    return ids(analyze_adherence(with_stop, std::vector<ActualSample>{{0, 0},
                                                                      {2, 20},
                                                                      {10, 20},
                                                                      {11, 10},
                                                                      {12, 6},
                                                                      {held_until_min, 6},
                                                                      {15, 0}}));
  };
  EXPECT_FALSE(has(stop_ids(13.0), "stop_short_6"));  // 2 min of 3, the arriving minute included
  // Leaving at 12.5 gives 1 + 0.5 = 1.5 minutes of the planned 3, which is 1.5 short and past the
  // 1 min allowance.
  EXPECT_TRUE(has(stop_ids(12.5), "stop_short_6"));
}

TEST(AnalyzeAdherence, PlannedStops) {
  const auto stops_of = [](std::vector<PlannedStep> plan) { return analyze_adherence(plan, {}).stops; };
  // A stop in first position has no earlier step to measure its minutes from, so it yields no
  // entry.
  EXPECT_TRUE(stops_of({{0, 6, "stop", std::nullopt}, {1, 0, std::nullopt, std::nullopt}}).empty());
  // The depths are out of order on purpose, since the result must come back deepest first. The
  // steps at 9 and 9.0000001 m must merge into one stop despite the tiny difference and the 6 m
  // stop between them.
  const auto merged = stops_of({{0, 0, std::nullopt, std::nullopt},
                                {10, 9, "stop", std::nullopt},
                                {12, 6, "stop", std::nullopt},
                                {14, 9.0000001, "stop", std::nullopt},
                                {20, 3, "stop", std::nullopt},
                                {21, 12, "stop", std::nullopt}});
  ASSERT_EQ(merged.size(), 4u);
  EXPECT_EQ(merged[0].depth_m, 12.0);
  EXPECT_EQ(merged[1].depth_m, 9.0);
  EXPECT_EQ(merged[1].planned_min, 12.0);  // 10 + 2 minutes
  EXPECT_EQ(merged[2].depth_m, 6.0);
  EXPECT_EQ(merged[3].depth_m, 3.0);
  // The type is matched exactly, so a capital letter makes the step an ordinary one.
  const auto case_sensitive = stops_of({{0, 0, std::nullopt, std::nullopt}, {3, 6, "Stop", std::nullopt}});
  EXPECT_TRUE(case_sensitive.empty());
}

TEST(IsPositiveFinite, NumbersAndTexts) {
  struct Case {
    const char* json;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"1.3", 1.3},          {R"("1.3")", 1.3},      {R"(" 1.3 ")", 1.3},       {R"("+1.3")", 1.3},
      {R"("\u30001.3")", 1.3}, {R"("\t1.3\n")", 1.3}, {R"(".5")", 0.5},         {R"("2.")", 2.0},
      {R"("13e-1")", 1.3},   {R"("1E+0")", 1.0},      {"0", std::nullopt},       {"-1", std::nullopt},
      {R"("abc")", std::nullopt}, {R"("1.3abc")", std::nullopt}, {R"("inf")", std::nullopt},
      {R"("nan")", std::nullopt}, {R"("infinity")", std::nullopt}, {R"("1e400")", std::nullopt},
      {R"("")", std::nullopt},    {R"("+")", std::nullopt},    {R"("1e")", std::nullopt},
      {R"("- 1")", std::nullopt}, {R"("0x1p0")", std::nullopt}, {R"("1,3")", std::nullopt},
      {R"("-1.3")", std::nullopt}, {"true", std::nullopt},     {R"({"v": 1.3})", std::nullopt},
      {"null", std::nullopt},     {"[1.3]", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(is_positive_finite(json::parse(c.json)), c.expected) << c.json;
}

TEST(CountReversals, DescentsAndAscents) {
  struct Case {
    std::vector<double> depths;
    std::int64_t expected;
  };
  // The third row turns at 20, 10 and 20 m, and taking off the one turn of a plain dive leaves 2;
  // the fourth has five turns and gives 4. Rows without a large enough turn, and the empty one,
  // must stay at 0 rather than drop to -1.
  const Case cases[] = {
      {{}, 0},
      {{0, 10, 20, 10, 0}, 0},
      {{0, 20, 10, 20, 0}, 2},
      {{0, 20, 10, 20, 10, 20, 0}, 4},
      {{0, 20, 16, 20, 0}, 0},  // a 4 m rise is no reversal
      {{0, 3, 0, 3, 0}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(count_reversals(c.depths), c.expected);
}

TEST(AnalyzeAdherence, SawtoothNeedsTwentySamplesAndTenMetres) {
  const std::vector<PlannedStep> plan{{0, 0, std::nullopt, std::nullopt}, {2, 20, std::nullopt, std::nullopt},
                                      {30, 20, std::nullopt, std::nullopt}, {32, 0, std::nullopt, std::nullopt}};
  std::vector<ActualSample> yoyo;
  // Pairs of samples alternate between 20 and 10 m, so each swing is well above the 4 m needed. By
  // the rule of count_reversals the series has eleven turns, hence ten oscillations, while the
  // check below asks for just three.
  for (int i = 0; i < 24; ++i) yoyo.push_back({static_cast<double>(i), (i % 4 == 0 || i % 4 == 1) ? 20.0 : 10.0});
  yoyo.front().depth_m = 0.0;
  const AdherenceReport r = analyze_adherence(plan, yoyo);
  ASSERT_TRUE(r.sawtooth_oscillations.has_value());
  EXPECT_GE(*r.sawtooth_oscillations, 3);
  EXPECT_EQ(r.is_sawtooth_profile, true);

  // Cuts the same dive to one sample below twenty. It still swings and still reaches 20 m, so the
  // length alone removes the result.
  yoyo.resize(19);
  EXPECT_FALSE(analyze_adherence(plan, yoyo).sawtooth_oscillations.has_value());
  std::vector<ActualSample> shallow;
  // Thirty samples are enough, but 9.9 m is too shallow. The plan goes to 20 m, so it is the flown
  // depth that decides.
  for (int i = 0; i < 30; ++i) shallow.push_back({static_cast<double>(i), 9.9});
  const AdherenceReport s = analyze_adherence(plan, shallow);
  EXPECT_FALSE(s.sawtooth_oscillations.has_value());
  EXPECT_FALSE(s.is_sawtooth_profile.has_value());
}

TEST(AnalyzeAdherence, SetpointKeepingAndPeaks) {
  // A planned ppO2 stays in force until a later step gives another, so 1.3 applies from 2 min
  // onward even though the last two steps carry none.
  const std::vector<PlannedStep> plan{{0, 0, std::nullopt, 0.7},      {2, 20, std::nullopt, 1.3},
                                      {30, 20, std::nullopt, std::nullopt}, {32, 0, std::nullopt, std::nullopt}};
  // At 1 and 2 min the diver descends at 10 m/min: skipped. From 3 min on, 1.2 against 1.3.
  std::vector<ActualSample> samples;
  samples.push_back({0, 0, 0.7, std::nullopt});
  samples.push_back({1, 10, 0.9, std::nullopt});
  samples.push_back({2, 20, 1.0, std::nullopt});
  for (int t = 3; t <= 6; ++t) samples.push_back({static_cast<double>(t), 20, 1.2, std::nullopt});
  const AdherenceReport r = analyze_adherence(plan, samples);
  ASSERT_TRUE(r.mean_setpoint_deviation_bar.has_value());
  // Five of the seven samples are compared. Including the two taken while descending would add 10
  // m/min legs, where the reading lags behind the plan, and raise the mean.
  EXPECT_NEAR(*r.mean_setpoint_deviation_bar, 0.4 / 5.0, 1e-12);  // 0 at 0 min, then four of 0.1
  EXPECT_EQ(r.setpoint_stability_ordinal, 1);
  EXPECT_EQ(r.peak_ppo2_bar, 1.2);
  EXPECT_EQ(r.planned_peak_ppo2_bar, 1.3);
  EXPECT_EQ(r.is_ppo2_exceeded, false);

  // Half compared is enough; fewer is not.
  std::vector<ActualSample> moving{{0, 0, 0.7, std::nullopt}, {1, 10, 0.9, std::nullopt},
                                   {2, 20, 1.0, std::nullopt}, {3, 20, 1.3, std::nullopt}};
  // The samples at 0 and 3 min are compared and the two between are skipped, so 2 of 4 is exactly
  // half.
  EXPECT_TRUE(analyze_adherence(plan, moving).mean_setpoint_deviation_bar.has_value());
  // Going 5 m deeper in half a minute is again 10 m/min, so this sample is skipped too. Now 2 of 5
  // are compared, and both the mean and its band disappear.
  moving.push_back({3.5, 25, 1.3, std::nullopt});
  EXPECT_FALSE(analyze_adherence(plan, moving).mean_setpoint_deviation_bar.has_value());
  EXPECT_FALSE(analyze_adherence(plan, moving).setpoint_stability_ordinal.has_value());

  // Without measured ppO2 the planned peak decides.
  const std::vector<PlannedStep> hot{{0, 0, std::nullopt, 1.7}, {10, 0, std::nullopt, std::nullopt}};
  const AdherenceReport planned_only = analyze_adherence(hot, std::vector<ActualSample>{{0, 0}, {10, 0}});
  EXPECT_FALSE(planned_only.peak_ppo2_bar.has_value());
  // 1.7 is above the 1.6 bar limit. The missing measured peak stays empty and is not filled in
  // from the plan.
  EXPECT_EQ(planned_only.is_ppo2_exceeded, true);
  EXPECT_FALSE(planned_only.mean_setpoint_deviation_bar.has_value());
}

TEST(AdherenceReaders, FormsAndMessages) {
  // A null error marks input that must be read; otherwise the full sentence must match.
  struct Case {
    const char* json;
    const char* error;
  };
  // The readable row mixes both element forms. An array needs at least time and depth and may
  // leave out the rest, and a ppO2 of true is dropped without failing the read, while a wrong type
  // in the other fields is an error.
  const Case steps[] = {
      {R"([[0, 0], [2, 20, "descent"], [22, 20, null, " 1.3 "], {"time": 24, "depth": 5, "ppO2": true}])", nullptr},
      {R"([[0]])", "invalid length 1, expected struct PlannedStep with 4 elements"},
      {R"([[0, 0, null, 1, 2]])", "invalid length 5, expected fewer elements in array"},
      {R"([{"depth": 0}])", "missing field `time`"},
      {R"([{"time": 0}])", "missing field `depth`"},
      {R"([{"time": 0, "depth": 0, "type": 1}])", "invalid type: integer `1`, expected a string"},
      {R"([{"time": "0", "depth": 0}])", R"(invalid type: string "0", expected f64)"},
      {R"([3])", "invalid type: integer `3`, expected struct PlannedStep"},
      {R"({"time": 0, "depth": 0})", "invalid type: map, expected a sequence"},
  };
  for (const auto& c : steps) {
    const auto read = deserialize_planned_steps(json::parse(c.json));
    if (c.error == nullptr) {
      ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error().message;
      // The details checked in this branch belong to the one readable row, so another readable row
      // would need its own expectations.
      ASSERT_EQ(read->size(), 4u);
      EXPECT_EQ((*read)[1].type, "descent");
      EXPECT_EQ((*read)[2].ppo2, 1.3);
      EXPECT_FALSE((*read)[3].ppo2.has_value());
    } else {
      ASSERT_FALSE(read.has_value()) << c.json;
      EXPECT_EQ(read.error().message, c.error) << c.json;
    }
  }
  // Samples are stricter than steps about ppO2: the text "1.2" is refused here, whereas a step
  // accepts a number written as text. The object keys also differ, with timeMin and depthM in
  // place of time and depth.
  const Case samples[] = {
      {R"([[0, 0], [1, 10, 1.2], {"timeMin": 2, "depthM": 20, "ppo2Bar": null, "tempC": 12}])", nullptr},
      {R"([{"depthM": 0}])", "missing field `timeMin`"},
      {R"([{"timeMin": 0}])", "missing field `depthM`"},
      {R"([[0, 0, "1.2"]])", R"(invalid type: string "1.2", expected f64)"},
      {R"([[0]])", "invalid length 1, expected struct ActualSample with 4 elements"},
      {R"(null)", "invalid type: null, expected a sequence"},
  };
  for (const auto& c : samples) {
    const auto read = deserialize_actual_samples(json::parse(c.json));
    if (c.error == nullptr) {
      ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error().message;
      EXPECT_EQ((*read)[1].ppo2_bar, 1.2);
    } else {
      ASSERT_FALSE(read.has_value()) << c.json;
      EXPECT_EQ(read.error().message, c.error) << c.json;
    }
  }
}

}  // namespace
}  // namespace benthorix::engine::tools
