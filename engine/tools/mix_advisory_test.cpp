/*
 * Pins the exact sentence, code name and severity of the advisories, then the rounding of the
 * numbers inside the sentences. The first test runs a table through both advisory_message and
 * to_tool_warning, so a shifted row in the code or severity table shows up as a mismatch. The
 * second uses values on or next to a rounding tie, where another rounding rule would print a
 * different digit.
 */
#include "engine/tools/mix_advisory.hpp"

#include <gtest/gtest.h>

namespace benthorix::engine::tools {
namespace {

using namespace advisory;

TEST(MixAdvisory, EveryVariantsTextCodeAndSeverity) {
  struct Case {
    MixAdvisory advisory;
    const char* message;
    // Compared through plan::warning_code_name, so it pins the public spelling of the code as well
    // as the choice of table row.
    const char* code;
    WarningSeverity severity;
  };
  using S = WarningSeverity;
  // Rows follow the order of MixAdvisory. A variant has two rows where its wording branches: open
  // circuit or diluent, and with or without a breathable depth. Nothing here checks that the table
  // is complete, so a new variant needs its row added by hand.
  const Case cases[] = {
      {MixDensityAboveLimit{9.07, 6.2},
       "Too dense at this depth, past the 6.2 g/L limit. Adding helium is highly recommended.", "mixDensityAboveLimit",
       S::Warning},
      {MixDensityAboveAdvisory{5.3, 5.2}, "Getting dense at this depth, past the 5.2 g/L advisory. Consider adding helium.",
       "mixDensityAboveAdvisory", S::Warning},
      {MixHeliumFreeTooDeep{60.0, 55.0, false}, "No helium past 55 m on open circuit: add helium for this depth.",
       "mixHeliumFreeTooDeep", S::Error},
      {MixHeliumFreeTooDeep{45.0, 40.0, true}, "No helium past 40 m as a diluent: add helium for this depth.",
       "mixHeliumFreeTooDeep", S::Error},
      {MixEadAboveAdvisory{60.0, 30.0}, "More narcotic than the 30 m you have set as your limit", "mixEadAboveAdvisory",
       S::Warning},
      {MixPpo2AboveAbsolute{1.7, 1.6}, "Oxygen pressure past the 1.6 bar ceiling at this depth", "mixPpo2AboveAbsolute",
       S::Error},
      {MixPpo2AboveTarget{1.47, 1.4}, "Oxygen pressure past your 1.4 bar target", "mixPpo2AboveTarget", S::Warning},
      {MixModShallowerThanDepth{56.0, 60.0}, "Past its oxygen limit at 60 m: this mix is safe only to 56 m",
       "mixModShallowerThanDepth", S::Error},
      {MixHypoxic{0.101325, 0.16, 5.9},
       "Not enough oxygen to breathe here: ppO₂ 0.10 bar is below the 0.16 bar floor. Breathable from 5.9 m",
       "mixHypoxic", S::Error},
      {MixHypoxic{0.0, 0.16, 0.0}, "Not enough oxygen to breathe here: ppO₂ 0.00 bar is below the 0.16 bar floor",
       "mixHypoxic", S::Error},
      {MixNearHypoxic{0.17, 0.18}, "Oxygen is thin here: ppO₂ 0.17 bar, below the 0.18 bar advisory", "mixNearHypoxic",
       S::Warning},
      {SupplyTargetSizeInvalid{}, "Target cylinder size must be a positive number of litres", "supplyTargetSizeInvalid",
       S::Error},
      {SupplySourceSizeInvalid{2, "Helium"}, "Helium source 2: cylinder size must be a positive number of litres",
       "supplySourceSizeInvalid", S::Error},
      {SupplySourcePressureInvalid{1, "Top-up"}, "Top-up source 1: pressure must be a non-negative number of bar",
       "supplySourcePressureInvalid", S::Error},
      {SupplySourcesTruncated{2, "Oxygen"}, "Oxygen: only the first 2 source cylinders are used",
       "supplySourcesTruncated", S::Warning},
      {SupplyStepNotPlannable{"Helium: not enough gas."}, "Helium: not enough gas.", "supplyStepNotPlannable", S::Error},
      {BlendRequiresBleedDown{57.9, 100.0},
       "Bleed the cylinder from 100 bar down to 57 bar first: it already holds more of one gas than this mix allows",
       "blendRequiresBleedDown", S::Error},
      {BlendTargetUnreachable{}, "This mix cannot be made by adding oxygen, helium and air to this cylinder",
       "blendTargetUnreachable", S::Error},
      {GasTemperatureOutOfRange{60.0}, "Density worked out at 0 °C: a gas temperature of 60 °C is outside -5 to 50 °C",
       "gasTemperatureOutOfRange", S::Warning},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(advisory_message(c.advisory), c.message);
    // The row is const, so the by-value parameter receives a copy.
    const ToolWarning warning = to_tool_warning(c.advisory);
    EXPECT_EQ(warning.message, c.message);
    EXPECT_EQ(plan::warning_code_name(warning.code), c.code) << c.message;
    EXPECT_EQ(warning.severity, c.severity) << c.message;
  }
}

// Fixed point from the exact binary value, an exact tie going to the even digit.
TEST(MixAdvisory, NumberRounding) {
  // 1.25 is exact in binary and so a true tie: the even digit gives 1.2, where rounding half up
  // would give 1.3.
  EXPECT_EQ(advisory_message(MixPpo2AboveTarget{1.5, 1.25}), "Oxygen pressure past your 1.2 bar target");
  // 1.35 is stored slightly above the tie, so it goes up to 1.4 without the even rule.
  EXPECT_EQ(advisory_message(MixPpo2AboveTarget{1.5, 1.35}), "Oxygen pressure past your 1.4 bar target");
  // Two true ties in one sentence: 62.5 goes to 62 and 56.5 to 56, where half up would give 63 and
  // 57.
  EXPECT_EQ(advisory_message(MixModShallowerThanDepth{56.5, 62.5}),
            "Past its oxygen limit at 62 m: this mix is safe only to 56 m");
  EXPECT_EQ(advisory_message(MixNearHypoxic{0.165, 0.18}),
            "Oxygen is thin here: ppO₂ 0.17 bar, below the 0.18 bar advisory");  // 0.165 is stored above the tie
  // 0.125 is a true tie and goes to 0.12. 0.05 is stored slightly above its tie and goes to 0.1;
  // the even rule would have given 0.0.
  EXPECT_EQ(advisory_message(MixHypoxic{0.125, 0.16, 0.05}),
            "Not enough oxygen to breathe here: ppO₂ 0.12 bar is below the 0.16 bar floor. Breathable from 0.1 m");
  // The floor turns 0.99 into 0, where nearest would give 1. The current pressure is not floored:
  // 50.5 is a tie that goes to 50.
  EXPECT_EQ(advisory_message(BlendRequiresBleedDown{0.99, 50.5}),
            "Bleed the cylinder from 50 bar down to 0 bar first: it already holds more of one gas than this mix allows");
  // The even rule holds below zero too: -7.5 goes to -8, not to -7.
  EXPECT_EQ(advisory_message(GasTemperatureOutOfRange{-7.5}),
            "Density worked out at 0 °C: a gas temperature of -8 °C is outside -5 to 50 °C");
}

}  // namespace
}  // namespace benthorix::engine::tools
