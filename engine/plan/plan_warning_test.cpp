/*
 * Pins the texts that leave the program with a warning: code and severity names, message prefixes
 * and the exact JSON of each scope type. The tables of cases build records by position, so the
 * member order of the scope structs and of PlanWarning matters here. The JSON is compared as
 * compact text, which also fixes key order and number format.
 */
#include "engine/plan/plan_warning.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/json_writer.hpp"

namespace benthorix::engine::plan {
namespace {

using core::write_json;

// The samples are spread over the table so that a name left out or swapped in shifts a later one.
// HpnsRisk, the last, matters most: with one name too few, the array would still compile and leave
// its last entry empty.
TEST(WarningNames, CodesAndSeverities) {
  EXPECT_EQ(warning_code_name(WarningCode::Unspecified), "unspecified");
  EXPECT_EQ(warning_code_name(WarningCode::IsobaricCounterDiffusion), "isobaricCounterDiffusion");
  EXPECT_EQ(warning_code_name(WarningCode::GasSetNoDecoGas), "gasSetNoDecoGas");
  EXPECT_EQ(warning_code_name(WarningCode::MixDensityAboveLimit), "mixDensityAboveLimit");
  EXPECT_EQ(warning_code_name(WarningCode::SupplyStepNotPlannable), "supplyStepNotPlannable");
  EXPECT_EQ(warning_code_name(WarningCode::GasTemperatureOutOfRange), "gasTemperatureOutOfRange");
  EXPECT_EQ(warning_code_name(WarningCode::LossOfDecoTtsMultiple), "lossOfDecoTtsMultiple");
  EXPECT_EQ(warning_code_name(WarningCode::HpnsRisk), "hpnsRisk");
  // Ties the hand-written count to the enum: 89 + 1 = 90. A code added after HpnsRisk needs this
  // line moved to the new last code.
  EXPECT_EQ(static_cast<int>(WarningCode::HpnsRisk) + 1, static_cast<int>(kWarningCodeCount));
  EXPECT_EQ(warning_severity_name(WarningSeverity::Warning), "Warning");
  EXPECT_EQ(warning_severity_name(WarningSeverity::Error), "Error");
  EXPECT_EQ(warning_severity_name(WarningSeverity::Info), "Info");
  EXPECT_EQ(static_cast<int>(WarningSeverity::Info), 2);
}

TEST(ScopePrefix, EachScenarioScopeHasItsStartingText) {
  struct Case {
    WarningScope scope;
    const char* prefixed;  // prefix_warning_message of "msg"
  };
  // BailoutScope takes the time before the depth, while the text shows the depth first: 25.0, 60.0
  // reads "from 60 m at 25 min". The b2 case rounds up to the same figures, and b3 shows that
  // values that are not finite still give a readable prefix.
  const Case cases[] = {
      {PrimaryScope{}, "msg"},
      {BailoutScope{"b1", "All gases", 25.0, 60.0}, "OC bailout plan (All gases, from 60 m at 25 min) - msg"},
      {BailoutScope{"b2", "L", 24.6, 59.5}, "OC bailout plan (L, from 60 m at 25 min) - msg"},
      {BailoutScope{"b3", "L", INFINITY, NAN}, "OC bailout plan (L, from NaN m at inf min) - msg"},
      {LossOfDecoScope{"l1", "EAN50"}, "Loss of deco plan (EAN50) - msg"},
      {ContingencyScope{"c1", "Manual 1.2 bar"}, "O₂ failure plan (Manual 1.2 bar) - msg"},
      {OverrunScope{"o1", "+5 min deeper"}, "+5 min deeper - msg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(prefix_warning_message(c.scope, "msg"), c.prefixed);
  }
  // The primary scope has no prefix at all, which differs from an empty one: an empty prefix would
  // still put " - " before the message.
  EXPECT_EQ(scope_prefix(PrimaryScope{}), std::nullopt);
  EXPECT_EQ(scope_prefix(OverrunScope{"o1", "Overrun +3 m"}), "Overrun +3 m");
}

TEST(PushPlanWarning, KeepsEveryWarningInOrder) {
  std::vector<PlanWarning> warnings;
  // Both warnings share the code GasShort, so a push that dropped repeated codes would leave one
  // entry.
  push_plan_warning(warnings, {WarningSeverity::Error, "first", std::nullopt, WarningCode::GasShort, PrimaryScope{}});
  push_plan_warning(warnings, {WarningSeverity::Error, "second", 3.0, WarningCode::GasShort, PrimaryScope{}});
  // Stops the test here on a wrong size, before the indexing below reads past the end.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].message, "first");
  EXPECT_EQ(warnings[1].message, "second");
}

TEST(PlanWarningJson, CompactSortedFormOfEveryScope) {
  struct Case {
    PlanWarning warning;
    const char* json;
  };
  // The times cover each path to timeMin: absent, NaN and infinity give null, while 12.5 and 30.0
  // stay numbers, the latter with its ".0". The bail-out case mixes a finite time with a NaN depth
  // to show that each is judged by itself. The subscript in "ppO₂" must come out as it is, not as
  // an escape.
  const Case cases[] = {
      {{WarningSeverity::Warning, "m", std::nullopt, WarningCode::Unspecified, BailoutScope{"b0", "All gases", 25.0, NAN}},
       R"({"code":"unspecified","message":"m","scope":{"bailoutAtMin":25.0,"bailoutDepthM":null,"kind":"bailout",)"
       R"("label":"All gases","scenarioId":"b0"},"severity":"Warning","timeMin":null})"},
      {{WarningSeverity::Error, "ppO₂", 12.5, WarningCode::Ppo2AbsoluteExceeded, PrimaryScope{}},
       R"({"code":"ppo2AbsoluteExceeded","message":"ppO₂","scope":{"kind":"primary"},"severity":"Error","timeMin":12.5})"},
      {{WarningSeverity::Info, "i", NAN, WarningCode::HpnsRisk, LossOfDecoScope{"l", "EAN50"}},
       R"({"code":"hpnsRisk","message":"i","scope":{"kind":"lossOfDeco","label":"EAN50","scenarioId":"l"},)"
       R"("severity":"Info","timeMin":null})"},
      {{WarningSeverity::Warning, "c", INFINITY, WarningCode::LevelTimeZero, ContingencyScope{"c", "C"}},
       R"({"code":"levelTimeZero","message":"c","scope":{"kind":"contingency","label":"C","scenarioId":"c"},)"
       R"("severity":"Warning","timeMin":null})"},
      {{WarningSeverity::Warning, "o", 30.0, WarningCode::OverrunRowsTruncated, OverrunScope{"o", "O"}},
       R"({"code":"overrunRowsTruncated","message":"o","scope":{"kind":"overrun","label":"O","scenarioId":"o"},)"
       R"("severity":"Warning","timeMin":30.0})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_json(plan_warning_json(c.warning)), c.json);
  }
}

TEST(WritePlanWarnings, ArrayInListOrder) {
  EXPECT_EQ(write_json(write_plan_warnings({})), "[]");
  // Message "b" stands before "a", and a warning before an error, so sorting by text or putting
  // errors first would change the order and fail.
  const std::vector<PlanWarning> warnings{
      {WarningSeverity::Warning, "b", std::nullopt, WarningCode::HpnsRisk, PrimaryScope{}},
      {WarningSeverity::Error, "a", 1.0, WarningCode::GasShort, PrimaryScope{}},
  };
  const auto array = write_plan_warnings(warnings);
  ASSERT_EQ(array.size(), 2u);
  EXPECT_EQ(array[0]["message"], "b");
  EXPECT_EQ(array[1]["message"], "a");
}

}  // namespace
}  // namespace benthorix::engine::plan
