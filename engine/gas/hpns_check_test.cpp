/*
 * Checks the high-pressure nervous syndrome warning on hand-built runtimes. Each case pairs a
 * planned gas list with rows whose labels name those gases, runs the check and inspects the
 * warnings' count, time and text. The first test pins the 150 m limit and the need for helium; the
 * second pins how warnings are grouped by circuit and what a loop failure leaves out.
 */
#include "engine/gas/hpns_check.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gas/gas_check_test_rows.hpp"

namespace benthorix::engine::gas {
namespace {

using core::StepType;
using test_rows::cc;
using test_rows::oc;
using test_rows::planned;

TEST(CheckHpns, OnlyHeliumMixesPastOneHundredFiftyMetres) {
  const std::vector trimix{planned(10, 70)};
  // Reaching exactly 150.0 m and staying there is still within the limit.
  const std::vector at_limit{oc(0.0, 0.0, "10/70"), oc(10.0, 150.0, "10/70"),
                             oc(20.0, 150.0, "10/70", StepType::Level)};
  EXPECT_TRUE(check_hpns(trimix, at_limit, false, 0.0).empty());

  const std::vector past{oc(0.0, 0.0, "10/70"), oc(10.0, 150.1, "10/70"),
                         oc(20.0, 150.1, "10/70", StepType::Level)};
  const auto warnings = check_hpns(trimix, past, false, 0.0);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].code, plan::WarningCode::HpnsRisk);
  EXPECT_EQ(warnings[0].severity, plan::WarningSeverity::Warning);
  // The descent runs from 0 to 150.1 m in 10 min, so the crossing is interpolated at about 9.993
  // min. The extra 0.000001 m is the tolerance that keeps exactly 150 m quiet.
  EXPECT_NEAR(*warnings[0].time_min, 10.0 * 150.000001 / 150.1, 1e-12);
  EXPECT_EQ(warnings[0].message,
            "HPNS risk below 150 m on 10/70: slow the descent, and consider adding nitrogen to the mix.");

  const std::vector air{oc(0.0, 0.0, "air"), oc(10.0, 160.0, "air")};
  EXPECT_TRUE(check_hpns(std::vector{planned(21, 0)}, air, false, 0.0).empty());
}

TEST(CheckHpns, OncePerLabelAndCircuitAndNotAfterALoopFailure) {
  const std::vector gases{planned(10, 70, input::GasUseType::CcrDiluent)};
  const std::vector rows{cc(0.0, 0.0, "10/70", 0.7), cc(10.0, 160.0, "10/70", 1.3),
                         cc(20.0, 160.0, "10/70", 1.3, StepType::Level), oc(21.0, 160.0, "10/70")};
  const auto warnings = check_hpns(gases, rows, false, 0.0);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[1].time_min, 20.0);  // the open-circuit segment starts deep
  // The loop crosses 150 m at about 9.4 min, later than the 5.0 given here, so that warning goes
  // and the open-circuit one stays.
  const auto after_failure = check_hpns(gases, rows, true, 5.0);
  ASSERT_EQ(after_failure.size(), 1u);
  EXPECT_EQ(after_failure[0].time_min, 20.0);
}

}  // namespace
}  // namespace benthorix::engine::gas
