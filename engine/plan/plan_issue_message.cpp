// The English texts of the issues, apart from the rest of the catalogue: they are most of its code
// and of its build.
#include "engine/plan/plan_issue.hpp"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "engine/plan/capitalize_first.hpp"
#include "engine/plan/message_number.hpp"

namespace benthorix::engine::plan {

namespace {

// Each helper fixes only the number of decimals: none, one or two. The unit stays in the message
// text, so a new message picks the helper by how fine the value must read: a partial pressure of
// 1.62 bar needs f2, since f0 would hide how close it is to a limit.
std::string f0(double value) { return fixed_number(value, 0); }
std::string f1(double value) { return fixed_number(value, 1); }
std::string f2(double value) { return fixed_number(value, 2); }
// Used where a gas label is placed in the general messages, including in mid-sentence. The
// contingency messages further down and the scoped verdicts insert the label unchanged instead.
std::string cap(const std::string& label) { return capitalize_first(label); }

// Depth in whole metres, halves away from zero, then written without decimals.
std::string whole_metres(double depth_m) { return f0(std::round(depth_m)); }

// Truncated to whole hundredths, so a ppO2 just below a limit never shows as the limit.
std::string hundredths_down(double ppo2_bar) { return f2(std::floor(ppo2_bar * 100.0) / 100.0); }

using namespace issue;

// Descent, ascent and decompression.
std::string message_of(const DescentRateHigh& i) {
  // Each overload turns one issue type into its text and only formats: the comparison that raised
  // the issue is not repeated here, so the wording trusts that the rate really is above the
  // recommended one.
  return fmt::format("Descent rate {} m/min exceeds recommended {} m/min", f0(i.rate_m_per_min),
                     f0(i.recommended_m_per_min));
}
std::string message_of(const AscentRateToFirstStopHigh& i) {
  return fmt::format("Ascent rate {} m/min (max depth → first stop) exceeds recommended {} m/min",
                     f0(i.rate_m_per_min), f0(i.recommended_m_per_min));
}
std::string message_of(const AscentRateBetweenStopsHigh& i) {
  return fmt::format("Between-stop ascent rate {} m/min exceeds recommended {} m/min", f0(i.rate_m_per_min),
                     f0(i.recommended_m_per_min));
}
// The three ascent overloads differ in the leg they name, so the reader can tell which part of the
// ascent to slow down.
std::string message_of(const AscentRateToSurfaceHigh& i) {
  return fmt::format("Final ascent rate {} m/min (last stop → surface) exceeds recommended {} m/min",
                     f0(i.rate_m_per_min), f0(i.recommended_m_per_min));
}
std::string message_of(const TransitRequiredDecoStops& i) {
  return fmt::format("Transit from {}m to {}m required mandatory decompression stops", f0(i.from_depth_m),
                     f0(i.to_depth_m));
}
std::string message_of(const DecompressionDoesNotClear& i) {
  return fmt::format(
      "Decompression does not clear at {} m with the configured gradient factors and available gas: the "
      "surfacing ceiling never drops below the stop. Ascent schedule truncated - increase GF_high or add a "
      "higher-O₂ decompression gas.",
      f0(i.stop_depth_m));
}
std::string message_of(const NoGasConfigured&) { return "No gas mixes configured. Please add at least one gas mix."; }

// Oxygen, gas properties and gas switches.
std::string message_of(const Ppo2BottomExceeded& i) {
  // The measured pressure gets two decimals and the limit one, so 1.43 against 1.4 stays visible
  // as an excess. The level number is printed directly, without the dive number that level_label
  // would add.
  return fmt::format("ppO₂ {} bar exceeds bottom limit {} bar at {}m (level {})", f2(i.ppo2_bar), f1(i.limit_bar),
                     f0(i.depth_m), i.level_number);
}
std::string message_of(const Ppo2AbsoluteExceeded& i) {
  // The limit is part of the sentence, not a field of the issue. A change to the limit that raises
  // this issue has to be repeated in this text by hand.
  return fmt::format("ppO₂ {} bar exceeds absolute limit 1.6 bar", f2(i.ppo2_bar));
}
std::string message_of(const GasSwitchPpo2Exceeded& i) {
  // As in the message above, 1.6 is fixed wording here; only the gas, the depth and the resulting
  // pressure come from the issue.
  return fmt::format("Switching to {} at {} m puts oxygen pressure at {} bar, past the 1.6 ceiling", cap(i.gas_label),
                     f0(i.switch_depth_m), f2(i.ppo2_bar));
}
std::string message_of(const GasDensityAboveLimit& i) {
  return fmt::format(
      "{} is too dense this deep: {} g/L, past the NEDU limit of {} g/L. Adding helium is highly recommended.",
      cap(i.gas_label), f1(i.density_g_per_l), f1(i.limit_g_per_l));
}
std::string message_of(const GasDensityAboveAdvisory& i) {
  return fmt::format(
      "{} is getting dense this deep: {} g/L, past the SPUMS advisory of {} g/L. Consider adding helium.",
      cap(i.gas_label), f1(i.density_g_per_l), f1(i.advisory_g_per_l));
}
std::string message_of(const HeliumFreeGasTooDeep& i) {
  // The same limit is worded for two ways of breathing the gas. With the label "Air" and a limit
  // of 40, the loop gives "Air diluent past 40 m on the loop" and open circuit gives "Air past 40
  // m on open circuit".
  if (i.is_on_loop) {
    return fmt::format("{} diluent past {} m on the loop: add helium for this depth.", cap(i.gas_label),
                       f0(i.depth_limit_m));
  }
  return fmt::format("{} past {} m on open circuit: add helium for this depth.", cap(i.gas_label),
                     f0(i.depth_limit_m));
}
std::string message_of(const HpnsRisk& i) {
  return fmt::format("HPNS risk below {} m on {}: slow the descent, and consider adding nitrogen to the mix.",
                     f0(i.depth_m), cap(i.gas_label));
}
std::string message_of(const IsobaricCounterDiffusion& i) {
  // switch_kind and finding are text supplied by the raiser and go in unchanged. The finding
  // closes the message after the colon, so it has to carry its own final punctuation if any is
  // wanted.
  return fmt::format("Counterdiffusion risk on the {} from {} to {} at {} m: {}", i.switch_kind, cap(i.from_label),
                     cap(i.to_label), f0(i.depth_m), i.finding);
}
std::string message_of(const Ppo2BelowHypoxicFloor& i) {
  // A value of 0.159 becomes 15.9, is floored to 15 and is shown as 0.15. Ordinary rounding would
  // print 0.16, and the message would then claim that 0.16 is below the 0.16 floor.
  return fmt::format(
      "Not enough oxygen to stay conscious: {} gives ppO₂ {} bar at {} m, below the 0.16 bar floor. Carry a travel "
      "or deco gas that is breathable at this depth.",
      cap(i.gas_label), hundredths_down(i.ppo2_bar), f0(i.depth_m));
}
std::string message_of(const DiluentPpo2AboveSetpoint& i) {
  // Numbered placeholders let the loop pressure, argument 0, appear twice while being formatted
  // once. The library does not allow numbered and plain {} placeholders in one string, so any
  // placeholder added here needs a number as well.
  return fmt::format(
      "The loop runs at {0} bar at {1} m, not the {2} bar setpoint: {3} alone carries that much oxygen there. "
      "Oxygen exposure is counted at {0} bar. Use a leaner diluent for this depth.",
      f2(i.loop_ppo2_bar), f0(i.depth_m), f2(i.setpoint_bar), cap(i.diluent_label));
}
std::string message_of(const DecoGasNeverBreathed& i) {
  // All five arguments are already strings, so swapping two of them would still compile and give a
  // wrong sentence. With a 1.40 bar limit, a MOD of 4 m and a 6 m last stop, the gas cannot be
  // used at that stop; the text then offers the 3 m stop or the suggested higher limit.
  return fmt::format(
      "{} is never breathed: its MOD at {} bar is {} m, shallower than the {} m last stop. Use a 3 m last stop, "
      "or a {} bar limit for this gas.",
      cap(i.gas_label), f2(i.ppo2_limit_bar), f0(i.mod_m), f0(i.last_stop_depth_m), f2(i.suggested_ppo2_bar));
}
std::string message_of(const GasTemperatureOutOfRange& i) {
  // The 0 °C fallback and the range of -5 to 50 °C are fixed wording. They must stay in step with
  // the check that rejects the temperature, as the issue carries only the temperature itself.
  return fmt::format(
      "Gas density judged at 0 °C: a water temperature of {} °C is outside -5 to 50 °C, so it was not applied.",
      f0(i.water_temperature_c));
}

// Oxygen exposure and scrubber.
std::string message_of(const CnsLimitExceeded& i) {
  // The field is already a percentage: the sign is added but nothing is multiplied, so 127 reads
  // as 127% while a fraction of 1.27 would read as 1%.
  return fmt::format("Oxygen exposure reaches {}% of the CNS limit", f0(i.cns_percent));
}
std::string message_of(const CnsAdvisoryExceeded& i) {
  return fmt::format("CNS {}% exceeds 80% advisory", f0(i.cns_percent));
}
std::string message_of(const OtuLimitExceeded& i) {
  // The OTU thresholds, 300 here and 200 in the advisory below, are written into the sentences, as
  // is the 80% CNS advisory above.
  return fmt::format("OTU {} exceeds 300 single-dive limit", f0(i.otu));
}
std::string message_of(const OtuAdvisoryExceeded& i) { return fmt::format("OTU {} exceeds 200 advisory", f0(i.otu)); }
std::string message_of(const ScrubberDurationNotPositive& i) {
  return fmt::format("Scrubber duration {} min is not positive; scrubber tracking disabled", f0(i.rated_duration_min));
}
std::string message_of(const ScrubberNearCaution& i) {
  return fmt::format("Scrubber within {} min of its {} min rated duration", f0(i.minutes_left),
                     f0(i.rated_duration_min));
}
std::string message_of(const ScrubberNearCritical& i) {
  // The wording equals that of the caution above on purpose of meaning: the two stay separate
  // types, and report_issue takes severity and code from the issue, not from this text.
  return fmt::format("Scrubber within {} min of its {} min rated duration", f0(i.minutes_left),
                     f0(i.rated_duration_min));
}
std::string message_of(const ScrubberDurationExceeded& i) {
  return fmt::format("Scrubber rated duration {} min exceeded by {} min at surfacing", f0(i.rated_duration_min),
                     f0(i.excess_min));
}

// Gas quantities and the gas set.
std::string message_of(const GasShort& i) {
  // There is no space between "L" and the pressure note, so the note must be empty or start with
  // its own space. missing_l is printed as it stands, without f0, so any rounding has to be done
  // before the issue is raised.
  return fmt::format("{} runs out before the dive ends. You need {} L{} more", cap(i.gas_label), i.missing_l,
                     i.pressure_note);
}
std::string message_of(const GasIntoReserve& i) {
  // The reserve figure and its note follow the same spacing and rounding rules as in the shortage
  // message. reserve_rule is a phrase that has to fit between "your" and "rule".
  return fmt::format("{} finishes {} L{} into its reserve, which your {} rule keeps back", cap(i.gas_label),
                     i.reserve_used_l, i.pressure_note, i.reserve_rule);
}
std::string message_of(const LoopGasShort& i) {
  return fmt::format("{} runs out before the loop is done. You need {} L more", cap(i.gas_label), i.missing_l);
}
std::string message_of(const LoopGasThin& i) {
  // The multiple is printed in its own default form, so a fractional multiple keeps its fraction,
  // which f0 would drop.
  return fmt::format("{} covers the loop but not the {}× reserve this plan asks for", cap(i.gas_label),
                     i.reserve_multiple);
}
std::string message_of(const GasSetNoBreathableAtMaxDepth& i) {
  // whole_metres settles halves before the number is written: 62.5 m becomes 63, where rounding
  // halves to even would give 62. The bailout message below uses it too, so both name the same
  // depth for one plan.
  return fmt::format("No gas can be breathed at the plan's maximum depth ({} m). Adjust your mixes or the depth.",
                     whole_metres(i.max_depth_m));
}
std::string message_of(const GasSetNoBailoutAtMaxDepth& i) {
  return fmt::format(
      "No open-circuit bailout reaches {} m. Deliberate on a dual-rebreather dive; otherwise carry a bailout mix "
      "that reaches the bottom.",
      whole_metres(i.max_depth_m));
}
std::string message_of(const GasSetNoDecoGas& i) {
  // On a closed circuit the missing gas matters for a bailout ascent, while on open circuit it
  // affects the planned stops themselves, so one issue type needs two explanations.
  if (i.is_closed_circuit) {
    return "No open-circuit deco gas: a bailout ascent from this dive would have no gas to decompress on.";
  }
  return "This dive has decompression stops and no deco gas: every stop is on the bottom gas.";
}
std::string message_of(const LossOfDecoTtsMultiple& i) {
  // The multiple comes from the issue and is not worked out from the two times printed beside it.
  // With 100.4 and 20.4 minutes and a multiple of 4.92, the text shows 100 min, 4.9x and 20 min,
  // though 100 / 20 is 5.
  return fmt::format(
      "Without this gas the ascent takes {} min, {}x the planned {} min. This is not a survivable plan in "
      "practice: carry the deco gas. Most of the time is the {} m last stop waiting for the slowest tissues to "
      "clear on back gas.",
      f0(i.tts_min), f1(i.multiple), f0(i.planned_tts_min), f0(i.last_stop_depth_m));
}

// Air breaks, levels and dive series.
std::string message_of(const AirBreakGasIndexOutOfRange& i) {
  // The index is printed as stored, with no offset added, so it reads in whatever numbering the
  // raiser used.
  return fmt::format("Air-break gas index {} is out of range ({} gas(es) configured); air breaks disabled.",
                     i.gas_index, i.gas_count);
}
std::string message_of(const AirBreakDurationsNotPositive&) {
  return "Air-break interval and break durations must both be positive; air breaks disabled.";
}
std::string message_of(const AirBreakNeedsBreakGas&) {
  return "Air breaks on an open-circuit plan need a break gas: a break setpoint is a closed-circuit setting and no "
         "break was taken. Select the cylinder the break is breathed from.";
}
std::string message_of(const LevelTimeZero& i) {
  return fmt::format("Level {} has 0 min at depth: the plan touches it and leaves. Check the time if you meant to stay.",
                     i.level_number);
}
std::string message_of(const NoDecoTimeExhausted& i) {
  // level_label is defined further down, outside the unnamed namespace, so this call relies on its
  // declaration in a header. As an example, a limit of 4 min inside a 5 min margin leaves no time
  // to plan, hence 0 min at depth.
  return fmt::format(
      "{} gets 0 min at depth: after what came before it, its no-decompression limit is {} min, inside the {} min "
      "margin. Shorten or raise the earlier levels, or lower the margin.",
      level_label(i.level), i.ndl_min, f0(i.margin_min));
}
std::string message_of(const NoDecoLimitBeyondCap& i) {
  // The planned time is a capped search result, not the true limit, which is why the text tells
  // the diver to enter minutes to stay longer.
  return fmt::format(
      "{} is planned for {} min: its no-decompression limit is longer than the {} min the planner searches, so the "
      "time was capped there. Set the time in minutes if you mean to stay longer.",
      level_label(i.level), f0(i.planned_time_min), i.search_cap_min);
}
std::string message_of(const NoDecoMarginInvalid& i) {
  // Only the margin actually used is shown. The rejected entry may be not a number, which would
  // not read sensibly in a sentence.
  return fmt::format(
      "{} uses a {} min no-stop margin: the margin entered was negative or not a number, and a level is never "
      "planned past its no-decompression limit.",
      level_label(i.level), f0(i.margin_used_min));
}
std::string message_of(const SeriesStartTimeMissing&) {
  return "Repetitive dives were supplied without a start time for this dive, so the surface interval is unknown. "
         "Planned from full desaturation - the real obligation will be longer.";
}
std::string message_of(const SeriesTruncated& i) {
  // The number kept comes first and the number supplied second: 10 kept out of 14 reads as "the 10
  // most recent preceding dives (14 were supplied)".
  return fmt::format(
      "Series truncated to the {} most recent preceding dives ({} were supplied); earlier dives contribute "
      "negligible residual loading.",
      i.dives_kept, i.dives_supplied);
}
std::string message_of(const SeriesNegativeSurfaceInterval& i) {
  // The test is for a number being present, not for its value. Without one, the issue concerns the
  // dive being planned and the text says "This dive".
  if (i.dive_number) {
    return fmt::format(
        "Dive {} starts {} min before the previous dive surfaces; treated as an immediate re-entry with no surface "
        "interval.",
        *i.dive_number, f0(i.overlap_min));
  }
  return fmt::format(
      "This dive starts {} min before the previous dive surfaces; treated as an immediate re-entry with no surface "
      "interval.",
      f0(i.overlap_min));
}
std::string message_of(const SurfaceIntervalManualNegative& i) {
  // The sign is kept, so an entry of -5 reads "of -5 min" and the reader can recognise the value
  // entered.
  return fmt::format(
      "A surface interval of {} min was set by hand; a negative interval is not a time on the surface, so it was "
      "treated as an immediate re-entry.",
      f0(i.interval_min));
}
std::string message_of(const SurfaceIntervalManualExceedsDerived& i) {
  return fmt::format(
      "Surface interval set by hand to {} min; the dive times entered imply only {} min. This schedule assumes the "
      "longer interval, so it is shorter than those times alone would give.",
      f0(i.manual_min), f0(i.derived_min));
}

// Algorithms and solvers.
std::string message_of(const VpmNotImplemented&) {
  return "VPM-B is not yet implemented - results shown are Bühlmann ZHL-16C. Please update your algorithm "
         "selection.";
}
std::string message_of(const FrontierNoFeasibleSchedule&) {
  return "Hybrid OC frontier solver found no feasible schedule. Bühlmann ZHL-16C fallback used.";
}
std::string message_of(const FrontierFallbackSeriesApproximate&) {
  return "Frontier fallback: tissue loading carried to a later dive in this series is approximate - it is taken at "
         "the end of bottom time, not at the surface. Re-plan this dive on a different algorithm before relying on "
         "the surface interval that follows it.";
}
std::string message_of(const HybridModelDisagreement& i) {
  return fmt::format("Hybrid OC: maximum model disagreement {}m - consider a more conservative schedule.",
                     f1(i.disagreement_m));
}
std::string message_of(const HybridFallback& i) {
  // The solver name and the reason are inserted as given. The full stop after the reason is added
  // here, so a reason that already ends in one would show two.
  return fmt::format("{}: {}. Bühlmann ZHL-16C fallback used.", i.solver, i.reason);
}

// Bailout, overrun and rebreather contingencies.
std::string message_of(const LoopHandoffToOpenCircuit& i) {
  return fmt::format(
      "The loop cannot hold its target shallower than {}m - this scenario leaves the loop there and finishes on "
      "open circuit",
      f1(i.depth_m));
}
std::string message_of(const BailoutGasNotBreathableBelow& i) {
  return fmt::format(
      "No bailout gas is breathable at {} m. This scenario assumes the loop keeps working until {} m. Carry a "
      "bailout mix that reaches the bail depth.",
      f0(i.bail_depth_m), f0(i.loop_working_to_depth_m));
}
std::string message_of(const BailoutScenariosOmittedRuntime& i) {
  // The multiple is written without decimals here, unlike the runtime message for contingency
  // scenarios, which keeps one. A limit of 2.5 would lose its fraction in this text.
  return fmt::format(
      "{} bailout scenario(s) omitted - runtime beyond {}× the loop plan ({} min) is treated as not survivable",
      i.omitted, f0(i.runtime_multiple), f0(i.loop_runtime_min));
}
std::string message_of(const BailoutCombinationsOmitted& i) {
  // The number shown is the cap on gases that are combined, not how many the plan has; hence "More
  // than".
  return fmt::format(
      "More than {} open-circuit-capable gases - combination scenarios omitted (planned: all gases and each "
      "individual gas)",
      i.max_gases_combined);
}
std::string message_of(const OverrunRowsTruncated& i) {
  return fmt::format("{} overrun row(s) omitted - the overrun set is capped at {} scenarios", i.omitted, i.cap);
}
std::string message_of(const BailoutAlgorithmUnsupported&) {
  return "Bailout planning supports the Bühlmann and Thalmann algorithms.";
}
std::string message_of(const BailoutNoOcCapableGas&) {
  return "Add an OC bailout or diluent bailout gas to plan bailout scenarios.";
}
std::string message_of(const ContingencyTargetBelowMinimum& i) {
  return fmt::format(
      "A {} bar hand-flown target is below the {} bar minimum this planner will plan - no contingency scenario was "
      "enumerated",
      f2(i.target_bar), f2(i.minimum_bar));
}
std::string message_of(const ContingencyNoLoopGas&) {
  return "No gas in this plan can be flown on the loop - no contingency scenario was enumerated";
}
// The one issue whose whole text is supplied by its raiser; it is returned as a copy with nothing
// added.
std::string message_of(const ContingencyScenarioFailed& i) { return i.message; }
std::string message_of(const ContingencyWorstCaseGuidance&) {
  return "If you can leave, the worst moment to lose oxygen is the last one. If you cannot leave, the worst moment "
         "is the first one. The planner shows you both because they are different dives.";
}
std::string message_of(const ContingencyWorstCaseSummary& i) {
  auto text = fmt::format("O₂ failure, worst case for decompression: {} - TTS {} min against a {} min loop runtime.",
                          i.deco_case_label, f0(i.deco_case_tts_min), f0(i.loop_runtime_min));
  // The gas sentence needs both a label and a volume, and both are dereferenced below, so either
  // one missing drops the whole sentence. A volume of zero still counts as present and would read
  // "up to 0 L".
  if (i.gas_case_label && i.gas_case_volume_l) {
    text += fmt::format(" Worst case for gas: {} - up to {} L.", *i.gas_case_label, f0(*i.gas_case_volume_l));
  }
  return text;
}
std::string message_of(const ContingencyScenariosCapped& i) {
  return fmt::format(
      "{} contingency scenario(s) omitted - the set was capped at {}. The first and last failure point of every "
      "group is kept, which is where the worst cases are.",
      i.omitted, i.cap);
}
std::string message_of(const ContingencyLoopOpenCircuitBelow& i) {
  // From here on the gas label stands in mid-sentence and is used without cap. Depth keeps one
  // decimal because the point where the loop stops holding the setpoint need not be a whole metre.
  return fmt::format(
      "Shallower than {} m the loop cannot hold {} bar on {} - it is an open circuit with extra steps, and this "
      "scenario's gas figure is the open-circuit one there.",
      f1(i.depth_m), f2(i.setpoint_bar), i.gas_label);
}
std::string message_of(const ContingencyHypoxicLoop& i) {
  return fmt::format(
      "Hypoxic loop: {} bar at {} m on {}. This schedule is planned, but the loop is not breathable at that depth.",
      f2(i.loop_ppo2_bar), f1(i.depth_m), i.gas_label);
}
std::string message_of(const ContingencyNearHypoxicLoop& i) {
  return fmt::format(
      "The loop falls to {} bar at {} m on {} - close to hypoxic, and the model does not include the extra dip a "
      "fast ascent produces.",
      f2(i.loop_ppo2_bar), f1(i.depth_m), i.gas_label);
}
std::string message_of(const ContingencyFlushPpo2Excessive& i) {
  // Two pressures appear side by side: first the one a full flush would give, with one decimal,
  // then the one the schedule really holds, with two. Swapping them would reverse the warning.
  return fmt::format(
      "Do not flush {} at {} m - a full loop volume of it there is {} bar, well past the 1.6 bar limit. This "
      "schedule assumes small manual additions holding {} bar, nothing more.",
      i.gas_label, f0(i.depth_m), f1(i.flush_ppo2_bar), f2(i.held_ppo2_bar));
}
std::string message_of(const ContingencyToxicityLowerBound& i) {
  return fmt::format(
      "CNS and OTU on this scenario are a lower bound - the loop is not at a controlled setpoint. A flush on {} at "
      "{} m is {} bar.",
      i.gas_label, f0(i.depth_m), f1(i.flush_ppo2_bar));
}
std::string message_of(const ContingencyLoopConversionAssumed& i) {
  // Both helium contents must arrive as percentages, since only the sign is added: 35 reads as
  // 35%, while 0.35 would read as 0%.
  return fmt::format(
      "This schedule assumes the loop has been fully converted to {}. The plan's diluent carries {}% helium against "
      "the plug's {}%, and the real loop is a blend of the two for the first few adds.",
      i.gas_label, f0(i.diluent_he_percent), f0(i.plug_he_percent));
}
std::string message_of(const ContingencyModelScope&) {
  return "Outside this model: the extra ppO₂ dip during a fast ascent, workload variation within a segment, the gas "
         "left behind by an incomplete flush, the loop's own composition history, and whether the diver actually "
         "holds the target or the cadence.";
}
std::string message_of(const ContingencyRuntimeMultiple& i) {
  return fmt::format(
      "This scenario runs {}x the loop plan ({} min against {} min). It is not dropped - a long manual-loop "
      "decompression is the answer, not an impossibility - but the scrubber, not the gas, is what limits it.",
      f1(i.runtime_multiple), f0(i.scenario_runtime_min), f0(i.loop_runtime_min));
}

// The four gas verdicts under a scenario scope: the label is used as the raiser gave it.
std::optional<std::string> scoped_gas_verdict(const PlanIssue& issue, const std::string& p) {
  // get_if yields null unless the variant holds that type, and it holds one type at a time, so the
  // order of these four tests does not matter. With prefix "Bailout", label "EAN50", 240 missing
  // and a note of " (20 bar)", the result is "Bailout does not have enough gas - EAN50 short by
  // 240 L (20 bar)".
  if (const auto* i = std::get_if<GasShort>(&issue)) {
    return fmt::format("{} does not have enough gas {} {} short by {} L{}", p, "-", i->gas_label, i->missing_l,
                       i->pressure_note);
  }
  if (const auto* i = std::get_if<GasIntoReserve>(&issue)) {
    // Here the rule follows "inside the" and stands at the end, whereas the unscoped text puts it
    // between "your" and "rule". The phrase has to read well in both places.
    return fmt::format("{} finishes inside its reserve {} {} {} L{} inside the {}", p, "-", i->gas_label,
                       i->reserve_used_l, i->pressure_note, i->reserve_rule);
  }
  if (const auto* i = std::get_if<LoopGasShort>(&issue)) {
    return fmt::format("{} does not have enough loop gas {} {} short by {} L", p, "-", i->gas_label, i->missing_l);
  }
  if (const auto* i = std::get_if<LoopGasThin>(&issue)) {
    return fmt::format("{} is thin on loop gas {} {} is under the {}× reserve the plan asks for", p, "-", i->gas_label,
                       i->reserve_multiple);
  }
  // No value is not an error: it tells report_issue to build the text from the ordinary message
  // and the scope.
  return std::nullopt;
}

}  // namespace

// Names a level for the messages. Dive 2 and level 3 give "Dive 2, level 3"; without a dive number
// the result is "Level 3".
std::string level_label(const issue::LevelRef& level) {
  if (level.dive_number) return fmt::format("Dive {}, level {}", *level.dive_number, level.level_number);
  return fmt::format("Level {}", level.level_number);
}

std::string issue_message(const PlanIssue& issue) {
  // The lambda is compiled for every type the variant can hold, so a new issue type with no
  // matching message_of overload stops the build here. The overloads must stay above this
  // function: they sit in the unnamed namespace, where a later declaration would not be found for
  // types from the issue namespace.
  return std::visit([](const auto& kind) { return message_of(kind); }, issue);
}

// Turns a typed issue into the warning that is shown. Severity, text and code are derived from the
// issue itself, so a caller supplies only the facts and the scope, and cannot pair a text with the
// wrong code.
PlanWarning report_issue(PlanIssue issue, const WarningScope& scope) {
  PlanWarning warning;
  warning.severity = issue_severity(issue);
  // With no prefix the plain message is used as it is. With one, the gas verdicts are tried first,
  // because their sentences take the scenario as the subject instead of the gas.
  if (const auto prefix = scope_prefix(scope)) {
    auto verdict = scoped_gas_verdict(issue, *prefix);
    // The ordinary message is built only when there is no special verdict. The fallback passes the
    // scope itself, not the prefix text, to prefix_warning_message. The verdict is moved from here
    // and must not be read afterwards.
    warning.message = verdict ? std::move(*verdict) : prefix_warning_message(scope, issue_message(issue));
  } else {
    warning.message = issue_message(issue);
  }
  warning.time_min = issue_has_position(issue);
  warning.code = issue_code(issue);
  // The scope is stored beside the text, so code that groups or filters warnings need not parse
  // the message to learn which scenario it belongs to.
  warning.scope = scope;
  return warning;
}

}  // namespace benthorix::engine::plan
