#include "engine/core/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace benthorix::engine::core {
namespace {

TEST(JsonWriter, SortedCompactWithOurNumbers) {
  nlohmann::json value = {{"b", 30.0}, {"a", nlohmann::json::array({1, -2, 1e16, NAN, INFINITY})},
                          {"c", {{"z", "é\"x"}, {"y", nullptr}, {"x", true}}}, {"d", 0.1}};
  EXPECT_EQ(write_json(value), R"({"a":[1,-2,1e16,null,null],"b":30.0,"c":{"x":true,"y":null,"z":"é\"x"},"d":0.1})");
}

TEST(JsonWriter, OrderedKeepsInsertionOrder) {
  nlohmann::ordered_json value;
  value["z"] = -0.0;
  value["a"] = 2u;
  EXPECT_EQ(write_json(value), R"({"z":-0.0,"a":2})");
}

}  // namespace
}  // namespace benthorix::engine::core
