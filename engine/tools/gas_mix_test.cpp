/*
 * Runs the gas mix reader over a table of JSON texts, checking that object and array forms give
 * the same mix and that each mismatch gives its exact message.
 */
#include "engine/tools/gas_mix.hpp"

#include <gtest/gtest.h>

namespace benthorix::engine::tools {
namespace {

TEST(GasMixReader, FormsAndMessages) {
  struct Case {
    const char* json;
    const char* error;  // nullptr: reads as 21/35
  };
  // Unknown keys are ignored, but extra array elements are refused. With both values wrong the
  // message names helium's, as the parsed object keeps its keys sorted; with both missing, oxygen
  // is named, following the field table.
  const Case cases[] = {
      {R"({"o2Percent": 21, "hePercent": 35})", nullptr},
      {R"([21, 35.0])", nullptr},
      {R"({"o2Percent": 21, "hePercent": 35, "note": [1]})", nullptr},
      {R"([21])", "invalid length 1, expected struct GasMix with 2 elements"},
      {R"([21, 35, 1])", "invalid length 3, expected fewer elements in array"},
      {R"({})", "missing field `o2Percent`"},
      {R"({"hePercent": 35})", "missing field `o2Percent`"},
      {R"({"o2Percent": 21})", "missing field `hePercent`"},
      {R"({"o2Percent": "21", "hePercent": "35"})", R"(invalid type: string "35", expected f64)"},
      {"null", "invalid type: null, expected struct GasMix"},
      {R"("21/35")", R"(invalid type: string "21/35", expected struct GasMix)"},
  };
  for (const auto& c : cases) {
    const auto read = deserialize_gas_mix(nlohmann::json::parse(c.json));
    if (c.error == nullptr) {
      ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error().message;
      EXPECT_EQ(*read, (GasMix{21.0, 35.0}));
    } else {
      ASSERT_FALSE(read.has_value()) << c.json;
      EXPECT_EQ(read.error().message, c.error) << c.json;
    }
  }
}

}  // namespace
}  // namespace benthorix::engine::tools
