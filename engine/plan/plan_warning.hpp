#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace benthorix::engine::core {
class JsonTextFields;
}  // namespace benthorix::engine::core

namespace benthorix::engine::plan {

enum class WarningSeverity : std::uint8_t { Warning = 0, Error = 1, Info = 2 };

// The public code of a warning; shared with the diving tools' warnings. The numbers are stable.
enum class WarningCode : std::uint8_t {
  Unspecified = 0,
  DescentRateHigh = 1,
  AscentRateToFirstStopHigh = 2,
  AscentRateBetweenStopsHigh = 3,
  AscentRateToSurfaceHigh = 4,
  TransitRequiredDecoStops = 5,
  DecompressionDoesNotClear = 6,
  NoGasConfigured = 7,
  Ppo2BottomExceeded = 8,
  Ppo2AbsoluteExceeded = 9,
  GasSwitchPpo2Exceeded = 10,
  GasDensityAboveLimit = 11,
  GasDensityAboveAdvisory = 12,
  IsobaricCounterDiffusion = 13,
  GasShort = 14,
  GasIntoReserve = 15,
  LoopGasShort = 16,
  LoopGasThin = 17,
  CnsLimitExceeded = 18,
  CnsAdvisoryExceeded = 19,
  OtuLimitExceeded = 20,
  OtuAdvisoryExceeded = 21,
  ScrubberDurationNotPositive = 22,
  ScrubberNearCaution = 23,
  ScrubberNearCritical = 24,
  ScrubberDurationExceeded = 25,
  AirBreakGasIndexOutOfRange = 26,
  AirBreakDurationsNotPositive = 27,
  AirBreakNeedsBreakGas = 28,
  LoopHandoffToOpenCircuit = 29,
  BailoutGasNotBreathableBelow = 30,
  SeriesStartTimeMissing = 31,
  SeriesTruncated = 32,
  SeriesNegativeSurfaceInterval = 33,
  SurfaceIntervalManualNegative = 34,
  SurfaceIntervalManualExceedsDerived = 35,
  VpmNotImplemented = 36,
  FrontierNoFeasibleSchedule = 37,
  FrontierFallbackSeriesApproximate = 38,
  HybridModelDisagreement = 39,
  HybridFallback = 40,
  BailoutScenariosOmittedRuntime = 41,
  BailoutCombinationsOmitted = 42,
  OverrunRowsTruncated = 43,
  ContingencyTargetBelowMinimum = 44,
  ContingencyNoLoopGas = 45,
  ContingencyScenarioFailed = 46,
  ContingencyWorstCaseGuidance = 47,
  ContingencyWorstCaseSummary = 48,
  ContingencyScenariosCapped = 49,
  ContingencyLoopOpenCircuitBelow = 50,
  ContingencyHypoxicLoop = 51,
  ContingencyNearHypoxicLoop = 52,
  ContingencyFlushPpo2Excessive = 53,
  ContingencyToxicityLowerBound = 54,
  ContingencyLoopConversionAssumed = 55,
  ContingencyModelScope = 56,
  ContingencyRuntimeMultiple = 57,
  BailoutAlgorithmUnsupported = 58,
  BailoutNoOcCapableGas = 59,
  GasSetNoBreathableAtMaxDepth = 60,
  GasSetNoBailoutAtMaxDepth = 61,
  GasSetNoDecoGas = 62,
  MixDensityAboveLimit = 63,
  MixDensityAboveAdvisory = 64,
  MixEadAboveAdvisory = 65,
  MixPpo2AboveAbsolute = 66,
  MixPpo2AboveTarget = 67,
  MixModShallowerThanDepth = 68,
  MixHypoxic = 69,
  MixNearHypoxic = 70,
  SupplyTargetSizeInvalid = 71,
  SupplySourceSizeInvalid = 72,
  SupplySourcePressureInvalid = 73,
  SupplySourcesTruncated = 74,
  SupplyStepNotPlannable = 75,
  NoDecoTimeExhausted = 76,
  NoDecoLimitBeyondCap = 77,
  NoDecoMarginInvalid = 78,
  GasTemperatureOutOfRange = 79,
  BlendRequiresBleedDown = 80,
  BlendTargetUnreachable = 81,
  Ppo2BelowHypoxicFloor = 82,
  DiluentPpo2AboveSetpoint = 83,
  LevelTimeZero = 84,
  DecoGasNeverBreathed = 85,
  LossOfDecoTtsMultiple = 86,
  HeliumFreeGasTooDeep = 87,
  MixHeliumFreeTooDeep = 88,
  HpnsRisk = 89,
};

inline constexpr std::size_t kWarningCodeCount = 90;

// JSON names of the codes, indexed by code number.
inline constexpr std::array<std::string_view, kWarningCodeCount> kWarningCodeNames{
    "unspecified",
    "descentRateHigh",
    "ascentRateToFirstStopHigh",
    "ascentRateBetweenStopsHigh",
    "ascentRateToSurfaceHigh",
    "transitRequiredDecoStops",
    "decompressionDoesNotClear",
    "noGasConfigured",
    "ppo2BottomExceeded",
    "ppo2AbsoluteExceeded",
    "gasSwitchPpo2Exceeded",
    "gasDensityAboveLimit",
    "gasDensityAboveAdvisory",
    "isobaricCounterDiffusion",
    "gasShort",
    "gasIntoReserve",
    "loopGasShort",
    "loopGasThin",
    "cnsLimitExceeded",
    "cnsAdvisoryExceeded",
    "otuLimitExceeded",
    "otuAdvisoryExceeded",
    "scrubberDurationNotPositive",
    "scrubberNearCaution",
    "scrubberNearCritical",
    "scrubberDurationExceeded",
    "airBreakGasIndexOutOfRange",
    "airBreakDurationsNotPositive",
    "airBreakNeedsBreakGas",
    "loopHandoffToOpenCircuit",
    "bailoutGasNotBreathableBelow",
    "seriesStartTimeMissing",
    "seriesTruncated",
    "seriesNegativeSurfaceInterval",
    "surfaceIntervalManualNegative",
    "surfaceIntervalManualExceedsDerived",
    "vpmNotImplemented",
    "frontierNoFeasibleSchedule",
    "frontierFallbackSeriesApproximate",
    "hybridModelDisagreement",
    "hybridFallback",
    "bailoutScenariosOmittedRuntime",
    "bailoutCombinationsOmitted",
    "overrunRowsTruncated",
    "contingencyTargetBelowMinimum",
    "contingencyNoLoopGas",
    "contingencyScenarioFailed",
    "contingencyWorstCaseGuidance",
    "contingencyWorstCaseSummary",
    "contingencyScenariosCapped",
    "contingencyLoopOpenCircuitBelow",
    "contingencyHypoxicLoop",
    "contingencyNearHypoxicLoop",
    "contingencyFlushPpo2Excessive",
    "contingencyToxicityLowerBound",
    "contingencyLoopConversionAssumed",
    "contingencyModelScope",
    "contingencyRuntimeMultiple",
    "bailoutAlgorithmUnsupported",
    "bailoutNoOcCapableGas",
    "gasSetNoBreathableAtMaxDepth",
    "gasSetNoBailoutAtMaxDepth",
    "gasSetNoDecoGas",
    "mixDensityAboveLimit",
    "mixDensityAboveAdvisory",
    "mixEadAboveAdvisory",
    "mixPpo2AboveAbsolute",
    "mixPpo2AboveTarget",
    "mixModShallowerThanDepth",
    "mixHypoxic",
    "mixNearHypoxic",
    "supplyTargetSizeInvalid",
    "supplySourceSizeInvalid",
    "supplySourcePressureInvalid",
    "supplySourcesTruncated",
    "supplyStepNotPlannable",
    "noDecoTimeExhausted",
    "noDecoLimitBeyondCap",
    "noDecoMarginInvalid",
    "gasTemperatureOutOfRange",
    "blendRequiresBleedDown",
    "blendTargetUnreachable",
    "ppo2BelowHypoxicFloor",
    "diluentPpo2AboveSetpoint",
    "levelTimeZero",
    "decoGasNeverBreathed",
    "lossOfDecoTtsMultiple",
    "heliumFreeGasTooDeep",
    "mixHeliumFreeTooDeep",
    "hpnsRisk",
};

// JSON name of a code ("cnsLimitExceeded"); "unspecified" for a value outside the table.
std::string_view warning_code_name(WarningCode code);

// JSON name of a severity: "Warning", "Error" or "Info".
std::string_view warning_severity_name(WarningSeverity severity);

// The scenario a warning belongs to. The scenario builders fill scenario_id and label.
struct PrimaryScope {
  bool operator==(const PrimaryScope&) const = default;
};

struct BailoutScope {
  std::string scenario_id{};
  std::string label{};
  double bailout_at_min = 0.0;
  double bailout_depth_m = 0.0;
  bool operator==(const BailoutScope&) const = default;
};

struct LossOfDecoScope {
  std::string scenario_id{};
  std::string label{};
  bool operator==(const LossOfDecoScope&) const = default;
};

struct ContingencyScope {
  std::string scenario_id{};
  std::string label{};
  bool operator==(const ContingencyScope&) const = default;
};

struct OverrunScope {
  std::string scenario_id{};
  std::string label{};
  bool operator==(const OverrunScope&) const = default;
};

// Variant order is part of the contract: Primary, Bailout, LossOfDeco, Contingency, Overrun.
using WarningScope = std::variant<PrimaryScope, BailoutScope, LossOfDecoScope, ContingencyScope, OverrunScope>;

// The public warning record of a plan result or a scenario.
struct PlanWarning {
  WarningSeverity severity = WarningSeverity::Warning;
  std::string message{};
  std::optional<double> time_min{};  // run time of the finding; absent for the plan as a whole
  WarningCode code = WarningCode::Unspecified;
  WarningScope scope{};
  bool operator==(const PlanWarning&) const = default;
};

// The text a scoped message starts with ("Loss of deco plan (L)"); nullopt for Primary.
std::optional<std::string> scope_prefix(const WarningScope& scope);

// "P - message" when the scope has a starting text P, else the message unchanged.
std::string prefix_warning_message(const WarningScope& scope, std::string_view message);

// Appends the warning unchanged; unlike add_plan_warning it keeps a second warning of a code.
void push_plan_warning(std::vector<PlanWarning>& warnings, PlanWarning warning);

// Appends every warning of `more` unchanged, in its order.
void append_plan_warnings(std::vector<PlanWarning>& warnings, std::vector<PlanWarning> more);

// JSON object of one warning: code, message, scope, severity, timeMin (null when absent or not
// finite). Bail-out numbers that are not finite are null too.
nlohmann::json plan_warning_json(const PlanWarning& warning);

// JSON array of the warnings in list order; [] for an empty list.
nlohmann::json write_plan_warnings(const std::vector<PlanWarning>& warnings);

// Appends "warnings" with that array to the text (write_plan_warnings_field of a tree object adds it
// to the object).
void write_plan_warnings_field(core::JsonTextFields& out, const std::vector<PlanWarning>& warnings);

}  // namespace benthorix::engine::plan
