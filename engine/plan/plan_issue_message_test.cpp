/*
 * Pins the exact text, code, severity, time and scope that plan issues carry once they become
 * warnings. A table in kind order feeds the first test, which checks the separate lookups and then
 * report_issue on the same row. Later tests cover alternative wordings, rounding edges, the text a
 * scope adds, JSON output, and how add_plan_warning merges repeated codes. Data flows from a
 * PlanIssue through report_issue into a PlanWarning, and from there into a list or through
 * plan_warning_json. The shared table is constant and each test builds its own lists, so the tests
 * do not depend on the order they run in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>

#include "engine/core/json_writer.hpp"
#include "engine/plan/plan_issue.hpp"

namespace benthorix::engine::plan {
namespace {

using namespace issue;
using S = WarningSeverity;
using C = WarningCode;
// Default construction leaves the optional empty, which is how a row says its kind has no position
// in time. That differs from a time of zero: the FrontierNoFeasibleSchedule row expects 0.0, and
// an empty result there would fail.
constexpr std::optional<double> kNoTime;

// One row per kind, in kind order: the issue, its code, severity, time and filled message.
struct Case {
  // Rows fill this with designated initializers, so the fields must be written in the order the
  // issue type declares them, and a field left out takes its default.
  PlanIssue issue;
  // Written by hand instead of being taken from issue_code, so that a wrong mapping shows up as a
  // mismatch.
  C code;
  // Severity expected for the values in this row. It can depend on them: the
  // DiluentPpo2AboveSetpoint row is an Error because its 1.61 bar lies above the 1.6 bar
  // threshold.
  S severity;
  // Repeats the time given in the issue, or is kNoTime for a kind without one. It is compared
  // exactly, which works because the number should pass through without arithmetic.
  std::optional<double> time_min;
  // The complete text, compared character by character, including signs such as ₂, × and °. A
  // change of wording, spacing or precision in a message therefore needs the same change here.
  const char* message;
};

// The numbers are chosen to show each message's precision: 25.4 m/min prints as 25, 1.456 bar as
// 1.46 and 6.54 g/L as 6.5. Exact ties in plain formatting go to the even digit, so 4.25 gives
// 4.2, 4.75 gives 4.8 and 1234.5 gives 1234, while the whole-metre depth 42.5 gives 43. The
// hypoxic floor row cuts 0.159 down to 0.15, because rounding would print 0.16 as being below
// 0.16. A label that opens a sentence is capitalised, so "air" becomes "Air" and "50%" stays as it
// is.
const Case kCatalogue[] = {
    {DescentRateHigh{.rate_m_per_min = 25.4, .recommended_m_per_min = 20.0}, C::DescentRateHigh, S::Warning, kNoTime,
     "Descent rate 25 m/min exceeds recommended 20 m/min"},
    {AscentRateToFirstStopHigh{.rate_m_per_min = 12.0, .recommended_m_per_min = 9.0}, C::AscentRateToFirstStopHigh,
     S::Warning, kNoTime, "Ascent rate 12 m/min (max depth → first stop) exceeds recommended 9 m/min"},
    {AscentRateBetweenStopsHigh{.rate_m_per_min = 6.0, .recommended_m_per_min = 3.0}, C::AscentRateBetweenStopsHigh,
     S::Warning, kNoTime, "Between-stop ascent rate 6 m/min exceeds recommended 3 m/min"},
    {AscentRateToSurfaceHigh{.rate_m_per_min = 9.0, .recommended_m_per_min = 1.0}, C::AscentRateToSurfaceHigh,
     S::Warning, kNoTime, "Final ascent rate 9 m/min (last stop → surface) exceeds recommended 1 m/min"},
    {TransitRequiredDecoStops{.from_depth_m = 60.0, .to_depth_m = 30.0, .time_min = 22.0}, C::TransitRequiredDecoStops,
     S::Warning, 22.0, "Transit from 60m to 30m required mandatory decompression stops"},
    {DecompressionDoesNotClear{.stop_depth_m = 6.0}, C::DecompressionDoesNotClear, S::Error, kNoTime,
     "Decompression does not clear at 6 m with the configured gradient factors and available gas: the surfacing "
     "ceiling never drops below the stop. Ascent schedule truncated - increase GF_high or add a higher-O₂ "
     "decompression gas."},
    {NoGasConfigured{}, C::NoGasConfigured, S::Error, kNoTime,
     "No gas mixes configured. Please add at least one gas mix."},
    {Ppo2BottomExceeded{.ppo2_bar = 1.456, .limit_bar = 1.4, .depth_m = 40.2, .level_number = 2, .time_min = 9.0},
     C::Ppo2BottomExceeded, S::Warning, 9.0, "ppO₂ 1.46 bar exceeds bottom limit 1.4 bar at 40m (level 2)"},
    {Ppo2AbsoluteExceeded{.ppo2_bar = 1.734, .time_min = 12.5}, C::Ppo2AbsoluteExceeded, S::Error, 12.5,
     "ppO₂ 1.73 bar exceeds absolute limit 1.6 bar"},
    {GasSwitchPpo2Exceeded{.gas_label = "50%", .switch_depth_m = 24.0, .ppo2_bar = 1.706, .time_min = 30.0},
     C::GasSwitchPpo2Exceeded, S::Error, 30.0,
     "Switching to 50% at 24 m puts oxygen pressure at 1.71 bar, past the 1.6 ceiling"},
    {GasDensityAboveLimit{.gas_label = "air", .density_g_per_l = 6.54, .limit_g_per_l = 6.2, .time_min = 5.0},
     C::GasDensityAboveLimit, S::Warning, 5.0,
     "Air is too dense this deep: 6.5 g/L, past the NEDU limit of 6.2 g/L. Adding helium is highly recommended."},
    {GasDensityAboveAdvisory{.gas_label = "32%", .density_g_per_l = 5.36, .advisory_g_per_l = 5.2, .time_min = 4.0},
     C::GasDensityAboveAdvisory, S::Warning, 4.0,
     "32% is getting dense this deep: 5.4 g/L, past the SPUMS advisory of 5.2 g/L. Consider adding helium."},
    {HeliumFreeGasTooDeep{.gas_label = "air", .depth_limit_m = 40.0, .time_min = 3.0, .is_on_loop = false,
                          .narcotic_depth_m = 57.0},
     C::HeliumFreeGasTooDeep, S::Error, 3.0, "Air past 40 m on open circuit: add helium for this depth."},
    {HpnsRisk{.depth_m = 150.0, .gas_label = "10/70", .time_min = 8.0}, C::HpnsRisk, S::Warning, 8.0,
     "HPNS risk below 150 m on 10/70: slow the descent, and consider adding nitrogen to the mix."},
    {IsobaricCounterDiffusion{.switch_kind = "gas switch", .from_label = "18/45", .to_label = "air", .depth_m = 30.4,
                              .finding = "N₂ rises 61 points", .time_min = 41.0},
     C::IsobaricCounterDiffusion, S::Error, 41.0,
     "Counterdiffusion risk on the gas switch from 18/45 to Air at 30 m: N₂ rises 61 points"},
    {GasShort{.gas_label = "air", .missing_l = 300, .pressure_note = " (25 bar)"}, C::GasShort, S::Error, kNoTime,
     "Air runs out before the dive ends. You need 300 L (25 bar) more"},
    {GasIntoReserve{.gas_label = "50%", .reserve_used_l = 120, .pressure_note = "", .reserve_rule = "thirds"},
     C::GasIntoReserve, S::Warning, kNoTime, "50% finishes 120 L into its reserve, which your thirds rule keeps back"},
    {LoopGasShort{.gas_label = "oxygen", .missing_l = 80}, C::LoopGasShort, S::Error, kNoTime,
     "Oxygen runs out before the loop is done. You need 80 L more"},
    {LoopGasThin{.gas_label = "air", .reserve_multiple = "2"}, C::LoopGasThin, S::Warning, kNoTime,
     "Air covers the loop but not the 2× reserve this plan asks for"},
    {CnsLimitExceeded{.cns_percent = 104.6}, C::CnsLimitExceeded, S::Error, kNoTime,
     "Oxygen exposure reaches 105% of the CNS limit"},
    {CnsAdvisoryExceeded{.cns_percent = 83.4}, C::CnsAdvisoryExceeded, S::Warning, kNoTime,
     "CNS 83% exceeds 80% advisory"},
    {OtuLimitExceeded{.otu = 312.0}, C::OtuLimitExceeded, S::Error, kNoTime, "OTU 312 exceeds 300 single-dive limit"},
    {OtuAdvisoryExceeded{.otu = 250.0}, C::OtuAdvisoryExceeded, S::Warning, kNoTime, "OTU 250 exceeds 200 advisory"},
    {ScrubberDurationNotPositive{.rated_duration_min = -5.0}, C::ScrubberDurationNotPositive, S::Warning, kNoTime,
     "Scrubber duration -5 min is not positive; scrubber tracking disabled"},
    {ScrubberNearCaution{.minutes_left = 60.0, .rated_duration_min = 180.0, .time_min = 120.0},
     C::ScrubberNearCaution, S::Warning, 120.0, "Scrubber within 60 min of its 180 min rated duration"},
    {ScrubberNearCritical{.minutes_left = 30.0, .rated_duration_min = 180.0, .time_min = 150.0},
     C::ScrubberNearCritical, S::Warning, 150.0, "Scrubber within 30 min of its 180 min rated duration"},
    {ScrubberDurationExceeded{.rated_duration_min = 180.0, .excess_min = 12.0, .time_min = 192.0},
     C::ScrubberDurationExceeded, S::Error, 192.0, "Scrubber rated duration 180 min exceeded by 12 min at surfacing"},
    {AirBreakGasIndexOutOfRange{.gas_index = 4, .gas_count = 3}, C::AirBreakGasIndexOutOfRange, S::Warning, kNoTime,
     "Air-break gas index 4 is out of range (3 gas(es) configured); air breaks disabled."},
    {AirBreakDurationsNotPositive{}, C::AirBreakDurationsNotPositive, S::Warning, kNoTime,
     "Air-break interval and break durations must both be positive; air breaks disabled."},
    {AirBreakNeedsBreakGas{}, C::AirBreakNeedsBreakGas, S::Warning, kNoTime,
     "Air breaks on an open-circuit plan need a break gas: a break setpoint is a closed-circuit setting and no "
     "break was taken. Select the cylinder the break is breathed from."},
    {LoopHandoffToOpenCircuit{.depth_m = 4.25, .time_min = 70.0}, C::LoopHandoffToOpenCircuit, S::Warning, 70.0,
     "The loop cannot hold its target shallower than 4.2m - this scenario leaves the loop there and finishes on "
     "open circuit"},
    {BailoutGasNotBreathableBelow{.bail_depth_m = 90.0, .loop_working_to_depth_m = 66.0, .time_min = 25.0},
     C::BailoutGasNotBreathableBelow, S::Error, 25.0,
     "No bailout gas is breathable at 90 m. This scenario assumes the loop keeps working until 66 m. Carry a "
     "bailout mix that reaches the bail depth."},
    {NoDecoTimeExhausted{.level = {.level_number = 2, .dive_number = std::nullopt}, .ndl_min = 3, .margin_min = 5.0},
     C::NoDecoTimeExhausted, S::Warning, kNoTime,
     "Level 2 gets 0 min at depth: after what came before it, its no-decompression limit is 3 min, inside the 5 "
     "min margin. Shorten or raise the earlier levels, or lower the margin."},
    {NoDecoLimitBeyondCap{.level = {.level_number = 1, .dive_number = 2}, .planned_time_min = 600.0,
                          .search_cap_min = 600},
     C::NoDecoLimitBeyondCap, S::Warning, kNoTime,
     "Dive 2, level 1 is planned for 600 min: its no-decompression limit is longer than the 600 min the planner "
     "searches, so the time was capped there. Set the time in minutes if you mean to stay longer."},
    {NoDecoMarginInvalid{.level = {.level_number = 3, .dive_number = std::nullopt}, .margin_used_min = 0.0},
     C::NoDecoMarginInvalid, S::Warning, kNoTime,
     "Level 3 uses a 0 min no-stop margin: the margin entered was negative or not a number, and a level is never "
     "planned past its no-decompression limit."},
    {GasTemperatureOutOfRange{.water_temperature_c = 60.0}, C::GasTemperatureOutOfRange, S::Warning, kNoTime,
     "Gas density judged at 0 °C: a water temperature of 60 °C is outside -5 to 50 °C, so it was not applied."},
    {SeriesStartTimeMissing{}, C::SeriesStartTimeMissing, S::Warning, kNoTime,
     "Repetitive dives were supplied without a start time for this dive, so the surface interval is unknown. "
     "Planned from full desaturation - the real obligation will be longer."},
    {SeriesTruncated{.dives_kept = 32, .dives_supplied = 40}, C::SeriesTruncated, S::Warning, kNoTime,
     "Series truncated to the 32 most recent preceding dives (40 were supplied); earlier dives contribute "
     "negligible residual loading."},
    {SeriesNegativeSurfaceInterval{.dive_number = 2, .overlap_min = 15.0}, C::SeriesNegativeSurfaceInterval,
     S::Warning, kNoTime,
     "Dive 2 starts 15 min before the previous dive surfaces; treated as an immediate re-entry with no surface "
     "interval."},
    {SurfaceIntervalManualNegative{.interval_min = -30.0}, C::SurfaceIntervalManualNegative, S::Warning, kNoTime,
     "A surface interval of -30 min was set by hand; a negative interval is not a time on the surface, so it was "
     "treated as an immediate re-entry."},
    {SurfaceIntervalManualExceedsDerived{.manual_min = 120.0, .derived_min = 60.0},
     C::SurfaceIntervalManualExceedsDerived, S::Warning, kNoTime,
     "Surface interval set by hand to 120 min; the dive times entered imply only 60 min. This schedule assumes the "
     "longer interval, so it is shorter than those times alone would give."},
    {VpmNotImplemented{}, C::VpmNotImplemented, S::Warning, kNoTime,
     "VPM-B is not yet implemented - results shown are Bühlmann ZHL-16C. Please update your algorithm selection."},
    {FrontierNoFeasibleSchedule{.time_min = 0.0}, C::FrontierNoFeasibleSchedule, S::Warning, 0.0,
     "Hybrid OC frontier solver found no feasible schedule. Bühlmann ZHL-16C fallback used."},
    {FrontierFallbackSeriesApproximate{.time_min = 45.0}, C::FrontierFallbackSeriesApproximate, S::Warning, 45.0,
     "Frontier fallback: tissue loading carried to a later dive in this series is approximate - it is taken at the "
     "end of bottom time, not at the surface. Re-plan this dive on a different algorithm before relying on the "
     "surface interval that follows it."},
    {HybridModelDisagreement{.disagreement_m = 4.56}, C::HybridModelDisagreement, S::Warning, kNoTime,
     "Hybrid OC: maximum model disagreement 4.6m - consider a more conservative schedule."},
    {HybridFallback{.solver = "Hybrid max-ceiling", .reason = "no schedule"}, C::HybridFallback, S::Warning, kNoTime,
     "Hybrid max-ceiling: no schedule. Bühlmann ZHL-16C fallback used."},
    {BailoutScenariosOmittedRuntime{.omitted = 3, .runtime_multiple = 3.0, .loop_runtime_min = 95.4},
     C::BailoutScenariosOmittedRuntime, S::Warning, kNoTime,
     "3 bailout scenario(s) omitted - runtime beyond 3× the loop plan (95 min) is treated as not survivable"},
    {BailoutCombinationsOmitted{.max_gases_combined = 4}, C::BailoutCombinationsOmitted, S::Warning, kNoTime,
     "More than 4 open-circuit-capable gases - combination scenarios omitted (planned: all gases and each "
     "individual gas)"},
    {OverrunRowsTruncated{.omitted = 2, .cap = 12}, C::OverrunRowsTruncated, S::Warning, kNoTime,
     "2 overrun row(s) omitted - the overrun set is capped at 12 scenarios"},
    {ContingencyTargetBelowMinimum{.target_bar = 0.3, .minimum_bar = 0.4}, C::ContingencyTargetBelowMinimum, S::Error,
     kNoTime,
     "A 0.30 bar hand-flown target is below the 0.40 bar minimum this planner will plan - no contingency scenario "
     "was enumerated"},
    {ContingencyNoLoopGas{}, C::ContingencyNoLoopGas, S::Error, kNoTime,
     "No gas in this plan can be flown on the loop - no contingency scenario was enumerated"},
    {ContingencyScenarioFailed{.message = "Scenario O₂ fail at 20 min could not be planned"},
     C::ContingencyScenarioFailed, S::Error, kNoTime, "Scenario O₂ fail at 20 min could not be planned"},
    {ContingencyWorstCaseGuidance{}, C::ContingencyWorstCaseGuidance, S::Warning, kNoTime,
     "If you can leave, the worst moment to lose oxygen is the last one. If you cannot leave, the worst moment is "
     "the first one. The planner shows you both because they are different dives."},
    {ContingencyWorstCaseSummary{.deco_case_label = "Fail at 40 min", .deco_case_tts_min = 62.4,
                                 .loop_runtime_min = 90.0, .gas_case_label = "Fail at 5 min",
                                 .gas_case_volume_l = 1234.5},
     C::ContingencyWorstCaseSummary, S::Warning, kNoTime,
     "O₂ failure, worst case for decompression: Fail at 40 min - TTS 62 min against a 90 min loop runtime. Worst "
     "case for gas: Fail at 5 min - up to 1234 L."},
    {ContingencyScenariosCapped{.omitted = 7, .cap = 48}, C::ContingencyScenariosCapped, S::Warning, kNoTime,
     "7 contingency scenario(s) omitted - the set was capped at 48. The first and last failure point of every group "
     "is kept, which is where the worst cases are."},
    {ContingencyLoopOpenCircuitBelow{.depth_m = 3.0, .setpoint_bar = 1.3, .gas_label = "air"},
     C::ContingencyLoopOpenCircuitBelow, S::Warning, kNoTime,
     "Shallower than 3.0 m the loop cannot hold 1.30 bar on air - it is an open circuit with extra steps, and this "
     "scenario's gas figure is the open-circuit one there."},
    {ContingencyHypoxicLoop{.loop_ppo2_bar = 0.123, .depth_m = 2.96, .gas_label = "10/50", .time_min = 88.0},
     C::ContingencyHypoxicLoop, S::Error, 88.0,
     "Hypoxic loop: 0.12 bar at 3.0 m on 10/50. This schedule is planned, but the loop is not breathable at that "
     "depth."},
    {ContingencyNearHypoxicLoop{.loop_ppo2_bar = 0.19, .depth_m = 6.0, .gas_label = "10/50", .time_min = 80.0},
     C::ContingencyNearHypoxicLoop, S::Warning, 80.0,
     "The loop falls to 0.19 bar at 6.0 m on 10/50 - close to hypoxic, and the model does not include the extra dip "
     "a fast ascent produces."},
    {ContingencyFlushPpo2Excessive{.gas_label = "oxygen", .depth_m = 21.0, .flush_ppo2_bar = 3.1,
                                   .held_ppo2_bar = 1.3, .time_min = 50.0},
     C::ContingencyFlushPpo2Excessive, S::Error, 50.0,
     "Do not flush oxygen at 21 m - a full loop volume of it there is 3.1 bar, well past the 1.6 bar limit. This "
     "schedule assumes small manual additions holding 1.30 bar, nothing more."},
    {ContingencyToxicityLowerBound{.gas_label = "air", .depth_m = 40.0, .flush_ppo2_bar = 1.05, .time_min = 20.0},
     C::ContingencyToxicityLowerBound, S::Warning, 20.0,
     "CNS and OTU on this scenario are a lower bound - the loop is not at a controlled setpoint. A flush on air at "
     "40 m is 1.1 bar."},
    {ContingencyLoopConversionAssumed{.gas_label = "21/35", .diluent_he_percent = 35.0, .plug_he_percent = 0.0,
                                      .time_min = 30.0},
     C::ContingencyLoopConversionAssumed, S::Warning, 30.0,
     "This schedule assumes the loop has been fully converted to 21/35. The plan's diluent carries 35% helium "
     "against the plug's 0%, and the real loop is a blend of the two for the first few adds."},
    {ContingencyModelScope{.time_min = 12.0}, C::ContingencyModelScope, S::Warning, 12.0,
     "Outside this model: the extra ppO₂ dip during a fast ascent, workload variation within a segment, the gas "
     "left behind by an incomplete flush, the loop's own composition history, and whether the diver actually holds "
     "the target or the cadence."},
    {ContingencyRuntimeMultiple{.runtime_multiple = 2.46, .scenario_runtime_min = 221.0, .loop_runtime_min = 90.0},
     C::ContingencyRuntimeMultiple, S::Warning, kNoTime,
     "This scenario runs 2.5x the loop plan (221 min against 90 min). It is not dropped - a long manual-loop "
     "decompression is the answer, not an impossibility - but the scrubber, not the gas, is what limits it."},
    {BailoutAlgorithmUnsupported{}, C::BailoutAlgorithmUnsupported, S::Error, kNoTime,
     "Bailout planning supports the Bühlmann and Thalmann algorithms."},
    {BailoutNoOcCapableGas{}, C::BailoutNoOcCapableGas, S::Error, kNoTime,
     "Add an OC bailout or diluent bailout gas to plan bailout scenarios."},
    {GasSetNoBreathableAtMaxDepth{.max_depth_m = 42.5}, C::GasSetNoBreathableAtMaxDepth, S::Error, kNoTime,
     "No gas can be breathed at the plan's maximum depth (43 m). Adjust your mixes or the depth."},
    {GasSetNoBailoutAtMaxDepth{.max_depth_m = 42.4}, C::GasSetNoBailoutAtMaxDepth, S::Warning, kNoTime,
     "No open-circuit bailout reaches 42 m. Deliberate on a dual-rebreather dive; otherwise carry a bailout mix that "
     "reaches the bottom."},
    {GasSetNoDecoGas{.is_closed_circuit = true}, C::GasSetNoDecoGas, S::Warning, kNoTime,
     "No open-circuit deco gas: a bailout ascent from this dive would have no gas to decompress on."},
    {Ppo2BelowHypoxicFloor{.gas_label = "10/70", .ppo2_bar = 0.159, .depth_m = 4.6, .time_min = 1.0},
     C::Ppo2BelowHypoxicFloor, S::Error, 1.0,
     "Not enough oxygen to stay conscious: 10/70 gives ppO₂ 0.15 bar at 5 m, below the 0.16 bar floor. Carry a "
     "travel or deco gas that is breathable at this depth."},
    {DiluentPpo2AboveSetpoint{.loop_ppo2_bar = 1.61, .depth_m = 66.0, .setpoint_bar = 1.3, .diluent_label = "air",
                              .time_min = 14.0},
     C::DiluentPpo2AboveSetpoint, S::Error, 14.0,
     "The loop runs at 1.61 bar at 66 m, not the 1.30 bar setpoint: Air alone carries that much oxygen there. "
     "Oxygen exposure is counted at 1.61 bar. Use a leaner diluent for this depth."},
    {LevelTimeZero{.level_number = 2}, C::LevelTimeZero, S::Info, kNoTime,
     "Level 2 has 0 min at depth: the plan touches it and leaves. Check the time if you meant to stay."},
    {DecoGasNeverBreathed{.gas_label = "oxygen", .ppo2_limit_bar = 1.6, .mod_m = 5.9, .last_stop_depth_m = 6.0,
                          .suggested_ppo2_bar = 1.62},
     C::DecoGasNeverBreathed, S::Info, kNoTime,
     "Oxygen is never breathed: its MOD at 1.60 bar is 6 m, shallower than the 6 m last stop. Use a 3 m last stop, "
     "or a 1.62 bar limit for this gas."},
    {LossOfDecoTtsMultiple{.tts_min = 190.0, .multiple = 4.75, .planned_tts_min = 40.0, .last_stop_depth_m = 6.0},
     C::LossOfDecoTtsMultiple, S::Error, kNoTime,
     "Without this gas the ascent takes 190 min, 4.8x the planned 40 min. This is not a survivable plan in "
     "practice: carry the deco gas. Most of the time is the 6 m last stop waiting for the slowest tissues to clear "
     "on back gas."},
};

// Walks the table once and compares each row with the single-purpose functions first and with
// report_issue second. If only the second group fails, the fault lies in how the warning is
// assembled and not in the lookups.
TEST(IssueCatalogue, EveryKindHasItsCodeSeverityTimeAndMessage) {
  // The array takes its size from its rows, so a kind added without a row stops the test here.
  // This is an ASSERT because the comparisons below mean little once the table and the kinds are
  // out of step.
  ASSERT_EQ(std::size(kCatalogue), kPlanIssueKindCount);
  // Kind number the next row must have, starting at the first alternative.
  std::size_t kind = 0;
  for (const auto& c : kCatalogue) {
    // Adds the code's name to each failure reported in this pass of the loop. Without it the
    // output would not say which row was being checked.
    SCOPED_TRACE(warning_code_name(c.code));
    // The index is the position of the alternative held by the issue. Together with the size check
    // above, matching it against a running count proves that each kind appears exactly once. The
    // increment is safe inside the macro because gtest evaluates each argument once.
    EXPECT_EQ(c.issue.index(), kind++) << "rows must follow the kind order";
    // Ties the kind to its public code, which is not the same number as its index.
    EXPECT_EQ(issue_code(c.issue), c.code);
    EXPECT_EQ(issue_severity(c.issue), c.severity);
    // Compares two optionals, so it fails both on a different time and when only one side has a
    // time.
    EXPECT_EQ(issue_has_position(c.issue), c.time_min);
    EXPECT_EQ(issue_message(c.issue), c.message);

    // With the primary scope the message must come through without a prefix, so the expectations
    // below are the same as those above.
    const auto warning = report_issue(c.issue, PrimaryScope{});
    EXPECT_EQ(warning.code, c.code);
    EXPECT_EQ(warning.severity, c.severity);
    EXPECT_EQ(warning.time_min, c.time_min);
    EXPECT_EQ(warning.message, c.message);
    // Wrapping the scope explicitly gives both sides of the comparison the same type.
    EXPECT_EQ(warning.scope, WarningScope{PrimaryScope{}});
  }
}

// Covers branches that the catalogue cannot reach with its single row per kind: flags set the
// other way, optional fields left empty, and numbers that sit on a rounding edge.
TEST(IssueMessage, AlternativeFormsAndSpecialRoundings) {
  // Only the text is compared here, since the code, severity and time of these kinds are covered
  // by the catalogue.
  struct Form {
    PlanIssue issue;
    const char* message;
  };
  // An empty dive number turns "Dive 2" into "This dive", and the worst-case summary drops its gas
  // sentence when either the gas label or the volume is missing. Depths of 42.4 and 42.5 fall on
  // either side of the step from 42 to 43. The hypoxic value 0.1599999 is cut to 0.15, yet 0.05
  // must stay 0.05 and not slip to 0.04. Capitalising "ßx" gives "SSx", so one letter can grow
  // into two, and a NaN percentage prints as "NaN".
  const Form forms[] = {
      {HeliumFreeGasTooDeep{.gas_label = "air", .depth_limit_m = 40.0, .time_min = 3.0, .is_on_loop = true,
                            .narcotic_depth_m = 57.0},
       "Air diluent past 40 m on the loop: add helium for this depth."},
      {SeriesNegativeSurfaceInterval{.dive_number = std::nullopt, .overlap_min = 15.0},
       "This dive starts 15 min before the previous dive surfaces; treated as an immediate re-entry with no surface "
       "interval."},
      {GasSetNoDecoGas{.is_closed_circuit = false},
       "This dive has decompression stops and no deco gas: every stop is on the bottom gas."},
      {ContingencyWorstCaseSummary{.deco_case_label = "D", .deco_case_tts_min = 60.0, .loop_runtime_min = 90.0,
                                   .gas_case_label = "G", .gas_case_volume_l = std::nullopt},
       "O₂ failure, worst case for decompression: D - TTS 60 min against a 90 min loop runtime."},
      {ContingencyWorstCaseSummary{.deco_case_label = "D", .deco_case_tts_min = 60.0, .loop_runtime_min = 90.0,
                                   .gas_case_label = std::nullopt, .gas_case_volume_l = 800.0},
       "O₂ failure, worst case for decompression: D - TTS 60 min against a 90 min loop runtime."},
      {GasSetNoBreathableAtMaxDepth{.max_depth_m = 42.4},
       "No gas can be breathed at the plan's maximum depth (42 m). Adjust your mixes or the depth."},
      {GasSetNoBailoutAtMaxDepth{.max_depth_m = 42.5},
       "No open-circuit bailout reaches 43 m. Deliberate on a dual-rebreather dive; otherwise carry a bailout mix "
       "that reaches the bottom."},
      // Plain {:.0} would round 0.5 to even; whole metres round halves away from zero first.
      {GasSetNoBreathableAtMaxDepth{.max_depth_m = 0.5},
       "No gas can be breathed at the plan's maximum depth (1 m). Adjust your mixes or the depth."},
      {Ppo2BelowHypoxicFloor{.gas_label = "air", .ppo2_bar = 0.1599999, .depth_m = 0.0, .time_min = 0.0},
       "Not enough oxygen to stay conscious: Air gives ppO₂ 0.15 bar at 0 m, below the 0.16 bar floor. Carry a "
       "travel or deco gas that is breathable at this depth."},
      {Ppo2BelowHypoxicFloor{.gas_label = "5/80", .ppo2_bar = 0.05, .depth_m = 0.0, .time_min = 0.0},
       "Not enough oxygen to stay conscious: 5/80 gives ppO₂ 0.05 bar at 0 m, below the 0.16 bar floor. Carry a "
       "travel or deco gas that is breathable at this depth."},
      {DiluentPpo2AboveSetpoint{.loop_ppo2_bar = 1.6, .depth_m = 60.0, .setpoint_bar = 1.2, .diluent_label = "ßx",
                                .time_min = 1.0},
       "The loop runs at 1.60 bar at 60 m, not the 1.20 bar setpoint: SSx alone carries that much oxygen there. "
       "Oxygen exposure is counted at 1.60 bar. Use a leaner diluent for this depth."},
      {CnsAdvisoryExceeded{.cns_percent = NAN}, "CNS NaN% exceeds 80% advisory"},
  };
  // No trace is needed here, because a failure prints both texts and they identify the row.
  for (const auto& f : forms) EXPECT_EQ(issue_message(f.issue), f.message);
}

// Messages about a level, such as NoDecoLimitBeyondCap in the catalogue, open with this same
// label, so its capital letter matters.
TEST(LevelLabel, LevelAloneOrWithItsDive) {
  // Without a dive number the label starts with the level and takes the capital itself.
  EXPECT_EQ(level_label({.level_number = 3, .dive_number = std::nullopt}), "Level 3");
  // With a dive number the dive comes first and "level" drops to lower case, as it is no longer
  // the first word.
  EXPECT_EQ(level_label({.level_number = 3, .dive_number = 2}), "Dive 2, level 3");
}

// Checks how a scope changes the text of a warning while its code stays the same, and that the
// scope itself travels with the warning.
TEST(ReportIssue, ScopedMessagesAndTheScopeCopy) {
  // The fields are the scenario id, the label, the bailout time in minutes and the depth in
  // metres. The message prints the last two in the opposite order: "from 60 m at 25 min".
  const BailoutScope bailout{"bo-1", "All gases", 25.0, 60.0};
  // Stored as the general WarningScope type, so two rows below can share it.
  const WarningScope overrun = OverrunScope{"ov-2", "Overrun +5 min"};
  // Hides the namespace-level Case inside this test, which needs a scope in each row and takes the
  // code from issue_code.
  struct Case {
    PlanIssue issue;
    // Both the input to report_issue and the value expected back in the warning.
    WarningScope scope;
    const char* message;
  };
  // An ordinary issue gets the scope's title, " - " and its usual message. The four gas supply
  // kinds use a different sentence instead: the title becomes the subject and the label stays in
  // lower case, as in "air short by 300 L". The pressure note brings its own leading space, so an
  // empty note gives "300 L more" with no double space. The last row shows that the primary scope
  // goes back to the plain wording.
  const Case cases[] = {
      {CnsAdvisoryExceeded{.cns_percent = 83.4}, overrun, "Overrun +5 min - CNS 83% exceeds 80% advisory"},
      {CnsAdvisoryExceeded{.cns_percent = 83.4}, bailout,
       "OC bailout plan (All gases, from 60 m at 25 min) - CNS 83% exceeds 80% advisory"},
      {GasShort{.gas_label = "air", .missing_l = 300, .pressure_note = " (25 bar)"}, bailout,
       "OC bailout plan (All gases, from 60 m at 25 min) does not have enough gas - air short by 300 L (25 bar)"},
      {GasIntoReserve{.gas_label = "50%", .reserve_used_l = 120, .pressure_note = "", .reserve_rule = "thirds rule"},
       LossOfDecoScope{"ld", "EAN50"},
       "Loss of deco plan (EAN50) finishes inside its reserve - 50% 120 L inside the thirds rule"},
      {LoopGasShort{.gas_label = "oxygen", .missing_l = 80}, ContingencyScope{"c", "Manual 1.0"},
       "O₂ failure plan (Manual 1.0) does not have enough loop gas - oxygen short by 80 L"},
      {LoopGasThin{.gas_label = "air", .reserve_multiple = "2"}, overrun,
       "Overrun +5 min is thin on loop gas - air is under the 2× reserve the plan asks for"},
      {GasShort{.gas_label = "air", .missing_l = 300, .pressure_note = ""}, PrimaryScope{},
       "Air runs out before the dive ends. You need 300 L more"},
  };
  for (const auto& c : cases) {
    const auto warning = report_issue(c.issue, c.scope);
    EXPECT_EQ(warning.message, c.message);
    // The scenario id never appears in these messages, so the copied scope is what links a warning
    // to its scenario.
    EXPECT_EQ(warning.scope, c.scope);
    // Comparing with issue_code is enough here, because the catalogue test pins the codes
    // themselves.
    EXPECT_EQ(warning.code, issue_code(c.issue));
  }
}

// A missing number has to survive both outputs: the readable message and the JSON, which has no
// way to write NaN.
TEST(ReportIssue, BailoutWarningWithNaNDepthAndNoTimeSerialises) {
  // The bailout time of 25 belongs to the scope and not to the issue. A CNS advisory has no time
  // of its own, so the warning's time must stay empty and not borrow the 25.
  const auto warning = report_issue(CnsAdvisoryExceeded{.cns_percent = 83.4}, BailoutScope{"bo-1", "All gases", 25.0, NAN});
  // The same NaN depth appears as "NaN m" in the message and as null in bailoutDepthM. The
  // comparison covers the whole string, so it also fixes the alphabetical key order, the "25.0"
  // form of a whole number, the lower-case first letter of the code and the capital in "Warning".
  // The raw literals below join into one string, which is why the message can break across them.
  EXPECT_EQ(core::write_json(plan_warning_json(warning)),
            R"({"code":"cnsAdvisoryExceeded","message":"OC bailout plan (All gases, from NaN m at 25 min) - CNS 83% )"
            R"(exceeds 80% advisory","scope":{"bailoutAtMin":25.0,"bailoutDepthM":null,"kind":"bailout",)"
            R"("label":"All gases","scenarioId":"bo-1"},"severity":"Warning","timeMin":null})");
}

// The merge rule has three outcomes for a code already in the list: the same severity is dropped,
// an Error takes the place of a Warning, and a Warning never displaces an Error.
TEST(AddPlanWarning, OneWarningPerCodeAndAnErrorReplacesInPlace) {
  // Only the oxygen pressure varies, because it alone moves this kind between severities: 1.5
  // gives a Warning and 1.7 an Error. That makes it possible to add one code at two severities.
  const auto diluent = [](double ppo2) {
    return DiluentPpo2AboveSetpoint{.loop_ppo2_bar = ppo2, .depth_m = 60.0, .setpoint_bar = 1.2,
                                    .diluent_label = "air", .time_min = 10.0};
  };
  std::vector<PlanWarning> warnings;
  // The first entry for a code is kept when the next one is no more severe, even if the later
  // value is worse: 110% stays and 130% is dropped.
  add_plan_warning(warnings, CnsLimitExceeded{.cns_percent = 110.0});
  add_plan_warning(warnings, CnsLimitExceeded{.cns_percent = 130.0});
  // Must be fatal, since the next line reads element 0.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message, "Oxygen exposure reaches 110% of the CNS limit");

  // Goes in as a Warning at index 1, behind the CNS entry.
  add_plan_warning(warnings, diluent(1.5));
  // Placed after the diluent entry on purpose. Without a later element, replacing in place would
  // look the same as erasing and appending.
  add_plan_warning(warnings, OtuAdvisoryExceeded{.otu = 210.0});
  // Same code as the entry at index 1 but an Error at 1.7 bar, so it overwrites that entry and the
  // size stays at three.
  add_plan_warning(warnings, diluent(1.7));
  ASSERT_EQ(warnings.size(), 3u);
  // Still at index 1, so the replacement kept its position.
  EXPECT_EQ(warnings[1].code, WarningCode::DiluentPpo2AboveSetpoint);
  EXPECT_EQ(warnings[1].severity, WarningSeverity::Error);
  // The text must change together with the severity. Searching for the number alone keeps this
  // check independent of the rest of the wording.
  EXPECT_NE(warnings[1].message.find("1.70 bar"), std::string::npos);
  EXPECT_EQ(warnings[2].code, WarningCode::OtuAdvisoryExceeded);

  // The reverse order: the Error arrives first, and the milder 1.5 bar issue must leave it
  // untouched.
  std::vector<PlanWarning> severe_first;
  add_plan_warning(severe_first, diluent(1.7));
  add_plan_warning(severe_first, diluent(1.5));
  ASSERT_EQ(severe_first.size(), 1u);
  EXPECT_NE(severe_first[0].message.find("1.70 bar"), std::string::npos);

  // A list built by other raisers may already hold several; only the first of a code is looked at.
  std::vector<PlanWarning> pushed;
  // push_plan_warning appends without looking for an existing code, which is how this list comes
  // to hold two entries of one code. Both values lie below 1.6 bar, so both are Warnings.
  push_plan_warning(pushed, report_issue(diluent(1.5), PrimaryScope{}));
  push_plan_warning(pushed, report_issue(diluent(1.55), PrimaryScope{}));
  // The 1.8 bar Error meets the 1.5 bar entry first and replaces it. The search ends there, so the
  // 1.55 bar entry remains and nothing is appended.
  add_plan_warning(pushed, diluent(1.8));
  ASSERT_EQ(pushed.size(), 2u);
  EXPECT_EQ(pushed[0].severity, WarningSeverity::Error);
  // Shows that the second entry was neither upgraded nor removed.
  EXPECT_EQ(pushed[1].severity, WarningSeverity::Warning);
}

}  // namespace
}  // namespace benthorix::engine::plan
