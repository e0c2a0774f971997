#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/plan/plan_warning.hpp"

// The engine's internal findings. A check raises one by building the kind's record and handing it
// to add_plan_warning or report_issue, e.g.
//   add_plan_warning(warnings, issue::CnsLimitExceeded{.cns_percent = 104.2});
//   report_issue(issue::GasShort{.gas_label = "air", .missing_l = 300, .pressure_note = ""}, scope);
// Each record states its public code and severity; a record with `time_min` carries a run time
// (min) that becomes the warning's timeMin. Gas labels are stored as the raiser made them; the
// message capitalises them where it should.
namespace benthorix::engine::plan::issue {

using W = WarningSeverity;
using C = WarningCode;

// A level named in a no-decompression finding: "Level 3", or "Dive 2, level 3".
struct LevelRef {
  std::uint64_t level_number = 0;                // counted from 1
  std::optional<std::uint64_t> dive_number{};      // counted from 1; absent for the planned dive alone
  bool operator==(const LevelRef&) const = default;
};

// Descent, ascent and decompression.

struct DescentRateHigh {
  static constexpr C code = C::DescentRateHigh;
  static constexpr W severity = W::Warning;
  double rate_m_per_min = 0.0;
  double recommended_m_per_min = 0.0;
};

struct AscentRateToFirstStopHigh {
  static constexpr C code = C::AscentRateToFirstStopHigh;
  static constexpr W severity = W::Warning;
  double rate_m_per_min = 0.0;
  double recommended_m_per_min = 0.0;
};

struct AscentRateBetweenStopsHigh {
  static constexpr C code = C::AscentRateBetweenStopsHigh;
  static constexpr W severity = W::Warning;
  double rate_m_per_min = 0.0;
  double recommended_m_per_min = 0.0;
};

struct AscentRateToSurfaceHigh {
  static constexpr C code = C::AscentRateToSurfaceHigh;
  static constexpr W severity = W::Warning;
  double rate_m_per_min = 0.0;
  double recommended_m_per_min = 0.0;
};

struct TransitRequiredDecoStops {
  static constexpr C code = C::TransitRequiredDecoStops;
  static constexpr W severity = W::Warning;
  double from_depth_m = 0.0;
  double to_depth_m = 0.0;
  double time_min = 0.0;
};

struct DecompressionDoesNotClear {
  static constexpr C code = C::DecompressionDoesNotClear;
  static constexpr W severity = W::Error;
  double stop_depth_m = 0.0;
};

struct NoGasConfigured {
  static constexpr C code = C::NoGasConfigured;
  static constexpr W severity = W::Error;
};

// Oxygen, gas properties and gas switches.

struct Ppo2BottomExceeded {
  static constexpr C code = C::Ppo2BottomExceeded;
  static constexpr W severity = W::Warning;
  double ppo2_bar = 0.0;
  double limit_bar = 0.0;
  double depth_m = 0.0;
  std::uint64_t level_number = 0;
  double time_min = 0.0;
};

struct Ppo2AbsoluteExceeded {
  static constexpr C code = C::Ppo2AbsoluteExceeded;
  static constexpr W severity = W::Error;
  double ppo2_bar = 0.0;
  double time_min = 0.0;
};

struct GasSwitchPpo2Exceeded {
  static constexpr C code = C::GasSwitchPpo2Exceeded;
  static constexpr W severity = W::Error;
  std::string gas_label{};
  double switch_depth_m = 0.0;
  double ppo2_bar = 0.0;  // after the switch
  double time_min = 0.0;
};

struct GasDensityAboveLimit {
  static constexpr C code = C::GasDensityAboveLimit;
  static constexpr W severity = W::Warning;
  std::string gas_label{};
  double density_g_per_l = 0.0;
  double limit_g_per_l = 0.0;
  double time_min = 0.0;
};

struct GasDensityAboveAdvisory {
  static constexpr C code = C::GasDensityAboveAdvisory;
  static constexpr W severity = W::Warning;
  std::string gas_label{};
  double density_g_per_l = 0.0;
  double advisory_g_per_l = 0.0;
  double time_min = 0.0;
};

struct HeliumFreeGasTooDeep {
  static constexpr C code = C::HeliumFreeGasTooDeep;
  static constexpr W severity = W::Error;
  std::string gas_label{};
  double depth_limit_m = 0.0;
  double time_min = 0.0;
  bool is_on_loop = false;          // the gas is a diluent breathed on the loop
  double narcotic_depth_m = 0.0;    // carried, not written
};

struct HpnsRisk {
  static constexpr C code = C::HpnsRisk;
  static constexpr W severity = W::Warning;
  double depth_m = 0.0;
  std::string gas_label{};
  double time_min = 0.0;
};

struct IsobaricCounterDiffusion {
  static constexpr C code = C::IsobaricCounterDiffusion;
  static constexpr W severity = W::Error;
  std::string switch_kind{};  // "gas switch", "handoff switch", "bailout switch"
  std::string from_label{};
  std::string to_label{};
  double depth_m = 0.0;
  std::string finding{};      // what breaks the rule
  double time_min = 0.0;
};

// Gas quantities (the gas set's own kinds follow the contingency kinds below).

struct GasShort {
  static constexpr C code = C::GasShort;
  static constexpr W severity = W::Error;
  std::string gas_label{};
  std::int64_t missing_l = 0;
  std::string pressure_note{};  // "" or " (N bar)"
};

struct GasIntoReserve {
  static constexpr C code = C::GasIntoReserve;
  static constexpr W severity = W::Warning;
  std::string gas_label{};
  std::int64_t reserve_used_l = 0;
  std::string pressure_note{};
  std::string reserve_rule{};
};

struct LoopGasShort {
  static constexpr C code = C::LoopGasShort;
  static constexpr W severity = W::Error;
  std::string gas_label{};
  std::int64_t missing_l = 0;
};

struct LoopGasThin {
  static constexpr C code = C::LoopGasThin;
  static constexpr W severity = W::Warning;
  std::string gas_label{};
  std::string reserve_multiple{};
};

// Oxygen exposure and scrubber.

struct CnsLimitExceeded {
  static constexpr C code = C::CnsLimitExceeded;
  static constexpr W severity = W::Error;
  double cns_percent = 0.0;
};

struct CnsAdvisoryExceeded {
  static constexpr C code = C::CnsAdvisoryExceeded;
  static constexpr W severity = W::Warning;
  double cns_percent = 0.0;
};

struct OtuLimitExceeded {
  static constexpr C code = C::OtuLimitExceeded;
  static constexpr W severity = W::Error;
  double otu = 0.0;
};

struct OtuAdvisoryExceeded {
  static constexpr C code = C::OtuAdvisoryExceeded;
  static constexpr W severity = W::Warning;
  double otu = 0.0;
};

struct ScrubberDurationNotPositive {
  static constexpr C code = C::ScrubberDurationNotPositive;
  static constexpr W severity = W::Warning;
  double rated_duration_min = 0.0;
};

struct ScrubberNearCaution {
  static constexpr C code = C::ScrubberNearCaution;
  static constexpr W severity = W::Warning;
  double minutes_left = 0.0;
  double rated_duration_min = 0.0;
  double time_min = 0.0;
};

struct ScrubberNearCritical {
  static constexpr C code = C::ScrubberNearCritical;
  static constexpr W severity = W::Warning;
  double minutes_left = 0.0;
  double rated_duration_min = 0.0;
  double time_min = 0.0;
};

struct ScrubberDurationExceeded {
  static constexpr C code = C::ScrubberDurationExceeded;
  static constexpr W severity = W::Error;
  double rated_duration_min = 0.0;
  double excess_min = 0.0;  // at surfacing
  double time_min = 0.0;
};

// Air breaks.

struct AirBreakGasIndexOutOfRange {
  static constexpr C code = C::AirBreakGasIndexOutOfRange;
  static constexpr W severity = W::Warning;
  std::uint64_t gas_index = 0;
  std::uint64_t gas_count = 0;
};

struct AirBreakDurationsNotPositive {
  static constexpr C code = C::AirBreakDurationsNotPositive;
  static constexpr W severity = W::Warning;
};

struct AirBreakNeedsBreakGas {
  static constexpr C code = C::AirBreakNeedsBreakGas;
  static constexpr W severity = W::Warning;
};

// Loop hand-off and bailout gas.

struct LoopHandoffToOpenCircuit {
  static constexpr C code = C::LoopHandoffToOpenCircuit;
  static constexpr W severity = W::Warning;
  double depth_m = 0.0;
  double time_min = 0.0;
};

struct BailoutGasNotBreathableBelow {
  static constexpr C code = C::BailoutGasNotBreathableBelow;
  static constexpr W severity = W::Error;
  double bail_depth_m = 0.0;
  double loop_working_to_depth_m = 0.0;
  double time_min = 0.0;
};

// No-decompression levels.

struct NoDecoTimeExhausted {
  static constexpr C code = C::NoDecoTimeExhausted;
  static constexpr W severity = W::Warning;
  LevelRef level{};
  std::uint32_t ndl_min = 0;
  double margin_min = 0.0;
};

struct NoDecoLimitBeyondCap {
  static constexpr C code = C::NoDecoLimitBeyondCap;
  static constexpr W severity = W::Warning;
  LevelRef level{};
  double planned_time_min = 0.0;
  std::uint32_t search_cap_min = 0;
};

struct NoDecoMarginInvalid {
  static constexpr C code = C::NoDecoMarginInvalid;
  static constexpr W severity = W::Warning;
  LevelRef level{};
  double margin_used_min = 0.0;
};

struct GasTemperatureOutOfRange {
  static constexpr C code = C::GasTemperatureOutOfRange;
  static constexpr W severity = W::Warning;
  double water_temperature_c = 0.0;
};

// Dive series and surface intervals.

struct SeriesStartTimeMissing {
  static constexpr C code = C::SeriesStartTimeMissing;
  static constexpr W severity = W::Warning;
};

struct SeriesTruncated {
  static constexpr C code = C::SeriesTruncated;
  static constexpr W severity = W::Warning;
  std::uint64_t dives_kept = 0;
  std::uint64_t dives_supplied = 0;
};

struct SeriesNegativeSurfaceInterval {
  static constexpr C code = C::SeriesNegativeSurfaceInterval;
  static constexpr W severity = W::Warning;
  std::optional<std::uint64_t> dive_number{};
  double overlap_min = 0.0;
};

struct SurfaceIntervalManualNegative {
  static constexpr C code = C::SurfaceIntervalManualNegative;
  static constexpr W severity = W::Warning;
  double interval_min = 0.0;
};

struct SurfaceIntervalManualExceedsDerived {
  static constexpr C code = C::SurfaceIntervalManualExceedsDerived;
  static constexpr W severity = W::Warning;
  double manual_min = 0.0;
  double derived_min = 0.0;
};

// Algorithms and solvers.

struct VpmNotImplemented {
  static constexpr C code = C::VpmNotImplemented;
  static constexpr W severity = W::Warning;
};

struct FrontierNoFeasibleSchedule {
  static constexpr C code = C::FrontierNoFeasibleSchedule;
  static constexpr W severity = W::Warning;
  double time_min = 0.0;
};

struct FrontierFallbackSeriesApproximate {
  static constexpr C code = C::FrontierFallbackSeriesApproximate;
  static constexpr W severity = W::Warning;
  double time_min = 0.0;
};

struct HybridModelDisagreement {
  static constexpr C code = C::HybridModelDisagreement;
  static constexpr W severity = W::Warning;
  double disagreement_m = 0.0;
};

struct HybridFallback {
  static constexpr C code = C::HybridFallback;
  static constexpr W severity = W::Warning;
  std::string solver{};
  std::string reason{};
};

// Bailout, overrun and rebreather contingencies.

struct BailoutScenariosOmittedRuntime {
  static constexpr C code = C::BailoutScenariosOmittedRuntime;
  static constexpr W severity = W::Warning;
  std::uint64_t omitted = 0;
  double runtime_multiple = 0.0;
  double loop_runtime_min = 0.0;
};

struct BailoutCombinationsOmitted {
  static constexpr C code = C::BailoutCombinationsOmitted;
  static constexpr W severity = W::Warning;
  std::uint64_t max_gases_combined = 0;
};

struct OverrunRowsTruncated {
  static constexpr C code = C::OverrunRowsTruncated;
  static constexpr W severity = W::Warning;
  std::uint64_t omitted = 0;
  std::uint64_t cap = 0;
};

struct ContingencyTargetBelowMinimum {
  static constexpr C code = C::ContingencyTargetBelowMinimum;
  static constexpr W severity = W::Error;
  double target_bar = 0.0;
  double minimum_bar = 0.0;
};

struct ContingencyNoLoopGas {
  static constexpr C code = C::ContingencyNoLoopGas;
  static constexpr W severity = W::Error;
};

struct ContingencyScenarioFailed {
  static constexpr C code = C::ContingencyScenarioFailed;
  static constexpr W severity = W::Error;
  std::string message{};  // written as it is
};

struct ContingencyWorstCaseGuidance {
  static constexpr C code = C::ContingencyWorstCaseGuidance;
  static constexpr W severity = W::Warning;
};

struct ContingencyWorstCaseSummary {
  static constexpr C code = C::ContingencyWorstCaseSummary;
  static constexpr W severity = W::Warning;
  std::string deco_case_label{};
  double deco_case_tts_min = 0.0;
  double loop_runtime_min = 0.0;
  std::optional<std::string> gas_case_label{};  // the gas sentence needs both of these
  std::optional<double> gas_case_volume_l{};
};

struct ContingencyScenariosCapped {
  static constexpr C code = C::ContingencyScenariosCapped;
  static constexpr W severity = W::Warning;
  std::uint64_t omitted = 0;
  std::uint64_t cap = 0;
};

struct ContingencyLoopOpenCircuitBelow {
  static constexpr C code = C::ContingencyLoopOpenCircuitBelow;
  static constexpr W severity = W::Warning;
  double depth_m = 0.0;
  double setpoint_bar = 0.0;
  std::string gas_label{};
};

struct ContingencyHypoxicLoop {
  static constexpr C code = C::ContingencyHypoxicLoop;
  static constexpr W severity = W::Error;
  double loop_ppo2_bar = 0.0;
  double depth_m = 0.0;
  std::string gas_label{};
  double time_min = 0.0;
};

struct ContingencyNearHypoxicLoop {
  static constexpr C code = C::ContingencyNearHypoxicLoop;
  static constexpr W severity = W::Warning;
  double loop_ppo2_bar = 0.0;
  double depth_m = 0.0;
  std::string gas_label{};
  double time_min = 0.0;
};

struct ContingencyFlushPpo2Excessive {
  static constexpr C code = C::ContingencyFlushPpo2Excessive;
  static constexpr W severity = W::Error;
  std::string gas_label{};
  double depth_m = 0.0;
  double flush_ppo2_bar = 0.0;  // a full loop volume of the gas
  double held_ppo2_bar = 0.0;   // held by small additions
  double time_min = 0.0;
};

struct ContingencyToxicityLowerBound {
  static constexpr C code = C::ContingencyToxicityLowerBound;
  static constexpr W severity = W::Warning;
  std::string gas_label{};
  double depth_m = 0.0;
  double flush_ppo2_bar = 0.0;
  double time_min = 0.0;
};

struct ContingencyLoopConversionAssumed {
  static constexpr C code = C::ContingencyLoopConversionAssumed;
  static constexpr W severity = W::Warning;
  std::string gas_label{};
  double diluent_he_percent = 0.0;
  double plug_he_percent = 0.0;
  double time_min = 0.0;
};

struct ContingencyModelScope {
  static constexpr C code = C::ContingencyModelScope;
  static constexpr W severity = W::Warning;
  double time_min = 0.0;
};

struct ContingencyRuntimeMultiple {
  static constexpr C code = C::ContingencyRuntimeMultiple;
  static constexpr W severity = W::Warning;
  double runtime_multiple = 0.0;
  double scenario_runtime_min = 0.0;
  double loop_runtime_min = 0.0;
};

struct BailoutAlgorithmUnsupported {
  static constexpr C code = C::BailoutAlgorithmUnsupported;
  static constexpr W severity = W::Error;
};

struct BailoutNoOcCapableGas {
  static constexpr C code = C::BailoutNoOcCapableGas;
  static constexpr W severity = W::Error;
};

// The gas set.

struct GasSetNoBreathableAtMaxDepth {
  static constexpr C code = C::GasSetNoBreathableAtMaxDepth;
  static constexpr W severity = W::Error;
  double max_depth_m = 0.0;
};

struct GasSetNoBailoutAtMaxDepth {
  static constexpr C code = C::GasSetNoBailoutAtMaxDepth;
  static constexpr W severity = W::Warning;
  double max_depth_m = 0.0;
};

struct GasSetNoDecoGas {
  static constexpr C code = C::GasSetNoDecoGas;
  static constexpr W severity = W::Warning;
  bool is_closed_circuit = false;
};

// Hypoxia, diluent, levels and deco gases.

struct Ppo2BelowHypoxicFloor {
  static constexpr C code = C::Ppo2BelowHypoxicFloor;
  static constexpr W severity = W::Error;
  std::string gas_label{};
  double ppo2_bar = 0.0;  // truncated to hundredths in the message
  double depth_m = 0.0;
  double time_min = 0.0;
};

// Error when loop_ppo2_bar > 1.6, otherwise Warning (NaN included): see issue_severity.
struct DiluentPpo2AboveSetpoint {
  static constexpr C code = C::DiluentPpo2AboveSetpoint;
  static constexpr W severity = W::Warning;
  double loop_ppo2_bar = 0.0;
  double depth_m = 0.0;
  double setpoint_bar = 0.0;
  std::string diluent_label{};
  double time_min = 0.0;
};

struct LevelTimeZero {
  static constexpr C code = C::LevelTimeZero;
  static constexpr W severity = W::Info;
  std::uint64_t level_number = 0;
};

struct DecoGasNeverBreathed {
  static constexpr C code = C::DecoGasNeverBreathed;
  static constexpr W severity = W::Info;
  std::string gas_label{};
  double ppo2_limit_bar = 0.0;
  double mod_m = 0.0;
  double last_stop_depth_m = 0.0;
  double suggested_ppo2_bar = 0.0;
};

struct LossOfDecoTtsMultiple {
  static constexpr C code = C::LossOfDecoTtsMultiple;
  static constexpr W severity = W::Error;
  double tts_min = 0.0;          // without the gas
  double multiple = 0.0;         // of the planned time to surface
  double planned_tts_min = 0.0;
  double last_stop_depth_m = 0.0;
};

}  // namespace benthorix::engine::plan::issue

namespace benthorix::engine::plan {

using PlanIssueVariant = std::variant<
    issue::DescentRateHigh, issue::AscentRateToFirstStopHigh, issue::AscentRateBetweenStopsHigh,
    issue::AscentRateToSurfaceHigh, issue::TransitRequiredDecoStops, issue::DecompressionDoesNotClear,
    issue::NoGasConfigured, issue::Ppo2BottomExceeded, issue::Ppo2AbsoluteExceeded, issue::GasSwitchPpo2Exceeded,
    issue::GasDensityAboveLimit, issue::GasDensityAboveAdvisory, issue::HeliumFreeGasTooDeep, issue::HpnsRisk,
    issue::IsobaricCounterDiffusion, issue::GasShort, issue::GasIntoReserve, issue::LoopGasShort,
    issue::LoopGasThin, issue::CnsLimitExceeded, issue::CnsAdvisoryExceeded, issue::OtuLimitExceeded,
    issue::OtuAdvisoryExceeded, issue::ScrubberDurationNotPositive, issue::ScrubberNearCaution,
    issue::ScrubberNearCritical, issue::ScrubberDurationExceeded, issue::AirBreakGasIndexOutOfRange,
    issue::AirBreakDurationsNotPositive, issue::AirBreakNeedsBreakGas, issue::LoopHandoffToOpenCircuit,
    issue::BailoutGasNotBreathableBelow, issue::NoDecoTimeExhausted, issue::NoDecoLimitBeyondCap,
    issue::NoDecoMarginInvalid, issue::GasTemperatureOutOfRange, issue::SeriesStartTimeMissing,
    issue::SeriesTruncated, issue::SeriesNegativeSurfaceInterval, issue::SurfaceIntervalManualNegative,
    issue::SurfaceIntervalManualExceedsDerived, issue::VpmNotImplemented, issue::FrontierNoFeasibleSchedule,
    issue::FrontierFallbackSeriesApproximate, issue::HybridModelDisagreement, issue::HybridFallback,
    issue::BailoutScenariosOmittedRuntime, issue::BailoutCombinationsOmitted, issue::OverrunRowsTruncated,
    issue::ContingencyTargetBelowMinimum, issue::ContingencyNoLoopGas, issue::ContingencyScenarioFailed,
    issue::ContingencyWorstCaseGuidance, issue::ContingencyWorstCaseSummary, issue::ContingencyScenariosCapped,
    issue::ContingencyLoopOpenCircuitBelow, issue::ContingencyHypoxicLoop, issue::ContingencyNearHypoxicLoop,
    issue::ContingencyFlushPpo2Excessive, issue::ContingencyToxicityLowerBound,
    issue::ContingencyLoopConversionAssumed, issue::ContingencyModelScope, issue::ContingencyRuntimeMultiple,
    issue::BailoutAlgorithmUnsupported, issue::BailoutNoOcCapableGas, issue::GasSetNoBreathableAtMaxDepth,
    issue::GasSetNoBailoutAtMaxDepth, issue::GasSetNoDecoGas, issue::Ppo2BelowHypoxicFloor,
    issue::DiluentPpo2AboveSetpoint, issue::LevelTimeZero, issue::DecoGasNeverBreathed,
    issue::LossOfDecoTtsMultiple>;

// One finding; the alternative index is the kind number 0..72. A class over the variant so that its
// copy, move and destruction, each a visit over every kind, are compiled once in plan_issue.cpp
// instead of in every file that passes issues around.
class PlanIssue final : public PlanIssueVariant {
 public:
  using PlanIssueVariant::PlanIssueVariant;
  using PlanIssueVariant::operator=;
  PlanIssue();
  PlanIssue(const PlanIssue& other);
  PlanIssue(PlanIssue&& other) noexcept;
  PlanIssue& operator=(const PlanIssue& other);
  PlanIssue& operator=(PlanIssue&& other) noexcept;
  ~PlanIssue();
};

inline constexpr std::size_t kPlanIssueKindCount = std::variant_size_v<PlanIssueVariant>;
static_assert(kPlanIssueKindCount == 73);

// Public code of the issue's kind; never 0, 63..75, 80, 81 or 88 (those are the tools' own).
WarningCode issue_code(const PlanIssue& issue);

// Severity of the issue's kind; DiluentPpo2AboveSetpoint is Error only when its loop ppO2 is
// above 1.6 bar.
WarningSeverity issue_severity(const PlanIssue& issue);

// The issue's run time (min) for the kinds that carry one, else nullopt.
std::optional<double> issue_has_position(const PlanIssue& issue);

// Stable sort of issues by issue_has_position: an absent time counts as +infinity, times are
// compared by the IEEE 754 total order (so NaNs sort last, after +infinity, and -0 before +0).
void sort_issues_by_position(std::vector<PlanIssue>& issues);

// "Level 3", or "Dive 2, level 3" when the dive number is given.
std::string level_label(const issue::LevelRef& level);

// The issue's English message, unscoped. Leaves the issue intact.
std::string issue_message(const PlanIssue& issue);

// The public warning of an issue under a scope: code, severity, time, the message (with the
// scope's starting text for scenario scopes) and a copy of the scope. Never fails.
PlanWarning report_issue(PlanIssue issue, const WarningScope& scope);

// Adds the issue as a Primary warning unless the list already holds its code. An Error replaces
// an earlier non-Error warning of that code in its place; otherwise the issue is dropped.
void add_plan_warning(std::vector<PlanWarning>& warnings, PlanIssue issue);

}  // namespace benthorix::engine::plan
