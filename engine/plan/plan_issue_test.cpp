/*
 * Checks the code, severity, time and ordering rules of plan issues without looking at their
 * message text. Most tests loop over one shared constant array that holds a default-valued issue
 * of each kind, built at start-up from the kind count, so a new kind joins those loops without an
 * edit. The expected values are written out as runs and sets, and a new kind has to be entered
 * there unless it is an untimed Warning. The threshold and sorting tests build their own issues
 * because they depend on particular values.
 */
#include "engine/plan/plan_issue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>

namespace benthorix::engine::plan {
namespace {

// A default-valued issue of every kind, in kind order.
template <std::size_t... I>
std::array<PlanIssue, sizeof...(I)> every_kind(std::index_sequence<I...>) {
  // Expands to one element per index, each holding the alternative at that index with default
  // values. This needs every kind to be default constructible.
  return {PlanIssue{std::in_place_index<I>}...};
}
// The sequence counts from 0 to one below the kind count, so the position in this array equals the
// kind number.
const auto kEveryKind = every_kind(std::make_index_sequence<kPlanIssueKindCount>{});

// Narrows the enum to a plain number, so codes can be compared with ranges and with arithmetic.
std::uint8_t code_number(const PlanIssue& issue) { return static_cast<std::uint8_t>(issue_code(issue)); }

// Codes do not simply follow kinds, but they do rise by one within each run. Kind 20 lies in the
// run that starts at kind 14 with code 13, so its code is 13 + (20 - 14) = 19.
TEST(IssueCode, FollowsTheKindRuns) {
  struct Run {
    std::size_t first_kind;
    std::size_t last_kind;
    std::uint8_t first_code;
  };
  // Each entry is the first kind, the last kind (inclusive) and the code of the first. The runs
  // must stay within the kind count, because the array access below is not bounds checked.
  const Run runs[] = {{0, 11, 1}, {12, 12, 87}, {13, 13, 89}, {14, 31, 13}, {32, 35, 76}, {36, 67, 31}, {68, 72, 82}};
  std::size_t covered = 0;
  for (const auto& run : runs) {
    for (std::size_t kind = run.first_kind; kind <= run.last_kind; ++kind, ++covered) {
      EXPECT_EQ(code_number(kEveryKind[kind]), run.first_code + (kind - run.first_kind)) << "kind " << kind;
    }
  }
  // Catches kinds added at the end that no run covers.
  EXPECT_EQ(covered, kPlanIssueKindCount);
}

// Codes may not repeat, and the numbers left free between the runs must stay free.
TEST(IssueCode, EveryKindHasItsOwnCodeAndNoneOfTheToolsCodes) {
  std::set<std::uint8_t> seen;
  for (const auto& issue : kEveryKind) {
    const auto code = code_number(issue);
    // insert reports false when the code is already in the set. The cast to int is needed because
    // an 8-bit number would be streamed as a character.
    EXPECT_TRUE(seen.insert(code).second) << "code " << int(code) << " twice";
    // These are exactly the numbers from 0 to 89 that the runs in the previous test leave out.
    const bool tools_only = code == 0 || (code >= 63 && code <= 75) || code == 80 || code == 81 || code == 88;
    EXPECT_FALSE(tools_only) << "code " << int(code);
  }
}

TEST(IssueSeverity, ErrorsInfosAndWarnings) {
  using C = WarningCode;
  // A kind in neither set is expected to be a Warning, so a new Error or Info kind must be added
  // here. DiluentPpo2AboveSetpoint is left out because its default value grades as a Warning.
  const std::set<C> errors{C::DecompressionDoesNotClear, C::NoGasConfigured, C::Ppo2AbsoluteExceeded,
                           C::GasSwitchPpo2Exceeded, C::HeliumFreeGasTooDeep, C::IsobaricCounterDiffusion,
                           C::GasShort, C::LoopGasShort, C::CnsLimitExceeded, C::OtuLimitExceeded,
                           C::ScrubberDurationExceeded, C::BailoutGasNotBreathableBelow,
                           C::ContingencyTargetBelowMinimum, C::ContingencyNoLoopGas, C::ContingencyScenarioFailed,
                           C::ContingencyHypoxicLoop, C::ContingencyFlushPpo2Excessive,
                           C::BailoutAlgorithmUnsupported, C::BailoutNoOcCapableGas,
                           C::GasSetNoBreathableAtMaxDepth, C::Ppo2BelowHypoxicFloor, C::LossOfDecoTtsMultiple};
  const std::set<C> infos{C::LevelTimeZero, C::DecoGasNeverBreathed};
  for (const auto& issue : kEveryKind) {
    const auto code = issue_code(issue);
    const auto expected = errors.contains(code)  ? WarningSeverity::Error
                          : infos.contains(code) ? WarningSeverity::Info
                                                 : WarningSeverity::Warning;
    EXPECT_EQ(issue_severity(issue), expected) << warning_code_name(code);
  }
}

// The diluent limit is exclusive: 1.6 bar is still a Warning and 1.61 is an Error. NaN compares
// false with the limit and so stays a Warning.
TEST(IssueSeverity, NamedCasesAndTheDiluentThreshold) {
  struct Case {
    PlanIssue issue;
    WarningCode code;
    WarningSeverity severity;
  };
  const Case cases[] = {
      {issue::CnsAdvisoryExceeded{.cns_percent = 85.0}, WarningCode::CnsAdvisoryExceeded, WarningSeverity::Warning},
      {issue::CnsLimitExceeded{.cns_percent = 120.0}, WarningCode::CnsLimitExceeded, WarningSeverity::Error},
      {issue::HeliumFreeGasTooDeep{}, WarningCode::HeliumFreeGasTooDeep, WarningSeverity::Error},
      {issue::HpnsRisk{}, WarningCode::HpnsRisk, WarningSeverity::Warning},
      {issue::NoDecoTimeExhausted{}, WarningCode::NoDecoTimeExhausted, WarningSeverity::Warning},
      {issue::DiluentPpo2AboveSetpoint{.loop_ppo2_bar = 1.6}, WarningCode::DiluentPpo2AboveSetpoint,
       WarningSeverity::Warning},
      {issue::DiluentPpo2AboveSetpoint{.loop_ppo2_bar = 1.61}, WarningCode::DiluentPpo2AboveSetpoint,
       WarningSeverity::Error},
      {issue::DiluentPpo2AboveSetpoint{.loop_ppo2_bar = NAN}, WarningCode::DiluentPpo2AboveSetpoint,
       WarningSeverity::Warning},
      {issue::LevelTimeZero{.level_number = 2}, WarningCode::LevelTimeZero, WarningSeverity::Info},
      {issue::DecoGasNeverBreathed{}, WarningCode::DecoGasNeverBreathed, WarningSeverity::Info},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(issue_code(c.issue), c.code) << warning_code_name(c.code);
    EXPECT_EQ(issue_severity(c.issue), c.severity) << warning_code_name(c.code);
  }
  // Fixes the numbers themselves, so reordering the enum cannot shift them unnoticed.
  EXPECT_EQ(static_cast<int>(WarningCode::CnsAdvisoryExceeded), 19);
  EXPECT_EQ(static_cast<int>(WarningCode::CnsLimitExceeded), 18);
  EXPECT_EQ(static_cast<int>(WarningCode::HeliumFreeGasTooDeep), 87);
  EXPECT_EQ(static_cast<int>(WarningCode::HpnsRisk), 89);
  EXPECT_EQ(static_cast<int>(WarningCode::NoDecoTimeExhausted), 76);
  EXPECT_EQ(static_cast<int>(WarningCode::DiluentPpo2AboveSetpoint), 83);
}

TEST(IssueHasPosition, OnlyTheKindsThatCarryATime) {
  using C = WarningCode;
  const std::set<C> timed{C::TransitRequiredDecoStops, C::Ppo2BottomExceeded, C::Ppo2AbsoluteExceeded,
                          C::GasSwitchPpo2Exceeded, C::GasDensityAboveLimit, C::GasDensityAboveAdvisory,
                          C::HeliumFreeGasTooDeep, C::HpnsRisk, C::IsobaricCounterDiffusion,
                          C::ScrubberNearCaution, C::ScrubberNearCritical, C::ScrubberDurationExceeded,
                          C::LoopHandoffToOpenCircuit, C::BailoutGasNotBreathableBelow,
                          C::FrontierNoFeasibleSchedule, C::FrontierFallbackSeriesApproximate,
                          C::ContingencyHypoxicLoop, C::ContingencyNearHypoxicLoop, C::ContingencyFlushPpo2Excessive,
                          C::ContingencyToxicityLowerBound, C::ContingencyLoopConversionAssumed,
                          C::ContingencyModelScope, C::Ppo2BelowHypoxicFloor, C::DiluentPpo2AboveSetpoint};
  for (const auto& issue : kEveryKind) {
    const auto code = issue_code(issue);
    // Only the presence of a time is compared, since it depends on the kind and not on the value.
    EXPECT_EQ(issue_has_position(issue).has_value(), timed.contains(code)) << warning_code_name(code);
  }
  // Confirms that the time returned is the issue's own and not another field.
  EXPECT_EQ(issue_has_position(issue::Ppo2AbsoluteExceeded{.ppo2_bar = 1.734, .time_min = 12.5}), 12.5);
}

TEST(SortIssuesByPosition, AbsentTimesLastAndStable) {
  // The expected order is 10 (the 1.8 bar issue), 10, 30, the two untimed issues in their original
  // order, then NaN. NaN needs a fixed place because a plain less-than on it would break the
  // ordering a sort relies on.
  std::vector<PlanIssue> issues{
      issue::CnsLimitExceeded{.cns_percent = 1.0},                     // no time: +inf
      issue::Ppo2AbsoluteExceeded{.ppo2_bar = 1.7, .time_min = NAN},  // NaN after +inf
      issue::HpnsRisk{.time_min = 30.0},
      issue::Ppo2AbsoluteExceeded{.ppo2_bar = 1.8, .time_min = 10.0},
      issue::CnsAdvisoryExceeded{.cns_percent = 2.0},                  // no time, after the first one
      issue::HpnsRisk{.time_min = 10.0},                               // tie: stays after the 1.8 one
  };
  sort_issues_by_position(issues);
  std::vector<WarningCode> codes;
  for (const auto& issue : issues) codes.push_back(issue_code(issue));
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
  EXPECT_EQ(codes, (std::vector<WarningCode>{WarningCode::Ppo2AbsoluteExceeded, WarningCode::HpnsRisk,
                                             WarningCode::HpnsRisk, WarningCode::CnsLimitExceeded,
                                             WarningCode::CnsAdvisoryExceeded, WarningCode::Ppo2AbsoluteExceeded}));
  // Two HpnsRisk entries share a code, so the time is needed to tell which one came first.
  EXPECT_EQ(std::get<issue::HpnsRisk>(issues[1]).time_min, 10.0);
  // NaN is not equal to itself, so isnan is used here. It also shows that the 1.7 bar issue is
  // last and the 1.8 bar one first.
  EXPECT_TRUE(std::isnan(*issue_has_position(issues[5])));
}

}  // namespace
}  // namespace benthorix::engine::plan
