/*
 * Checks the written text of tool results character by character, so member order, number format
 * and escaping all count. The last test covers the limits at which a value changes its rating.
 */
#include "engine/tools/tool_result_fields.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/json_writer.hpp"

namespace benthorix::engine::tools {
namespace {

TEST(ToolResultFields, WriterOrderNumbersAndNull) {
  nlohmann::ordered_json out;
  // Added first although it sorts last, which would show up if the members were ordered by name.
  out["zeta"] = 80.0;
  write_optional_number_field(out, "limitMin", std::nullopt);
  // The optional does hold a value here, so the null in the text comes from write_json and not
  // from the field writer.
  write_optional_number_field(out, "nanMin", std::numeric_limits<double>::quiet_NaN());
  write_optional_number_field(out, "infMin", std::numeric_limits<double>::infinity());
  write_optional_number_field(out, "someMin", 1e-5);
  out["count"] = 3;
  out["nan"] = std::numeric_limits<double>::quiet_NaN();
  write_limit_status_field(out, "ok", LimitStatus::Ok);
  write_limit_status_field(out, "warn", LimitStatus::Warning);
  write_limit_status_field(out, "err", LimitStatus::Error);
  EXPECT_EQ(core::write_json(out),
            R"({"zeta":80.0,"limitMin":null,"nanMin":null,"infMin":null,"someMin":1e-5,"count":3,"nan":null,)"
            R"("ok":"ok","warn":"warning","err":"error"})");
}

TEST(ToolResultFields, WarningsInListOrderWithCodeNames) {
  const std::vector<ToolWarning> warnings{
      {WarningSeverity::Error, "Too deep.", WarningCode::MixHypoxic},
      {WarningSeverity::Info, "Note \"x\".", WarningCode::Unspecified},
      {WarningSeverity::Warning, "Beyond.", WarningCode::NoDecoLimitBeyondCap},
  };
  nlohmann::ordered_json out;
  write_tool_warnings_field(out, warnings);
  // The quotes inside the second message must come out escaped, and the list is not sorted by
  // severity.
  EXPECT_EQ(core::write_json(out),
            R"({"warnings":[{"severity":"Error","message":"Too deep.","code":"mixHypoxic"},)"
            R"({"severity":"Info","message":"Note \"x\".","code":"unspecified"},)"
            R"({"severity":"Warning","message":"Beyond.","code":"noDecoLimitBeyondCap"}]})");
  nlohmann::ordered_json empty;
  write_tool_warnings_field(empty, {});
  EXPECT_EQ(core::write_json(empty), R"({"warnings":[]})");
}

TEST(ToolResultFields, StrictRatings) {
  struct Case {
    double value;
    LimitStatus expected;
  };
  // A value equal to a limit still has the milder rating: 80 is Ok and 100 is Warning, while
  // 80.0001 and 100.1 move up. NaN is rated Ok.
  const Case cases[] = {{0.0, LimitStatus::Ok},       {80.0, LimitStatus::Ok},     {80.0001, LimitStatus::Warning},
                        {100.0, LimitStatus::Warning}, {100.1, LimitStatus::Error}, {NAN, LimitStatus::Ok}};
  for (const auto& c : cases) EXPECT_EQ(rate_against(c.value, 80.0, 100.0), c.expected) << c.value;
}

}  // namespace
}  // namespace benthorix::engine::tools
