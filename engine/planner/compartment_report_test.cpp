/*
 * Checks the JSON of tissue rows mostly as written text, so that key order, number format and the
 * handling of non-finite values are tested together with the conversion.
 */
#include "engine/planner/compartment_report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/json_writer.hpp"

namespace benthorix::engine::planner {
namespace {

using core::write_json;

TEST(CompartmentReportJson, SortedKeysIntegerIndexAndShortestDoubles) {
  const CompartmentReport report{.compartment = 3,
                                 .half_time_min = 18.5,
                                 .n2_loading = 0.75112461,
                                 .he_loading = 0.0,
                                 .m_value = 2.0,
                                 .saturation_percent = 37.5562305,
                                 .is_leading = true,
                                 .gf_percent = -24.0,
                                 .is_controlling = false};
  // The index is an integer and prints as 3, while whole doubles keep a decimal point, as in
  // -24.0.
  EXPECT_EQ(write_json(compartment_report_json(report)),
            R"({"compartment":3,"gfPercent":-24.0,"halfTimeMin":18.5,"heLoading":0.0,"isControlling":false,)"
            R"("isLeading":true,"mValue":2.0,"n2Loading":0.75112461,"saturationPercent":37.5562305})");
}

TEST(CompartmentReportJson, NonFiniteFiguresAreNull) {
  // JSON has no NaN or infinity, so such figures must become null while their keys stay present.
  const CompartmentReport report{.compartment = 0, .m_value = NAN, .gf_percent = INFINITY};
  const std::string text = write_json(compartment_report_json(report));
  EXPECT_NE(text.find(R"("mValue":null)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("gfPercent":null)"), std::string::npos) << text;
}

TEST(CompartmentReportJson, ListKeepsOrderAndEmptyIsArray) {
  // An empty list must still be an array, not null.
  EXPECT_EQ(write_json(compartment_reports_json({})), "[]");
  // Index 1 comes before 0 so that sorting by compartment would fail the test.
  const std::vector<CompartmentReport> rows{{.compartment = 1}, {.compartment = 0}};
  const nlohmann::json array = compartment_reports_json(rows);
  ASSERT_EQ(array.size(), 2u);
  EXPECT_EQ(array[0]["compartment"], 1u);
  EXPECT_EQ(array[1]["compartment"], 0u);
}

}  // namespace
}  // namespace benthorix::engine::planner
