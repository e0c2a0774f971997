#include "engine/input/json_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace benthorix::engine::input {
namespace {

TEST(ParseJsonText, RepeatedKeysKeepTheLastValue) {
  const auto tree = parse_json_text(R"({"depthM": 10, "b": 1, "depthM": 30})");
  ASSERT_TRUE(tree);
  EXPECT_EQ((*tree)["depthM"], 30);
  EXPECT_EQ(tree->size(), 2u);
}

TEST(ParseJsonText, KeysComeOutInByteOrder) {
  const auto tree = parse_json_text(R"({"levels": 1, "gases": 2, "config": 3, "Z": 4, "é": 5})");
  ASSERT_TRUE(tree);
  std::string order;
  for (auto it = tree->begin(); it != tree->end(); ++it) order += it.key() + ",";
  EXPECT_EQ(order, "Z,config,gases,levels,é,");
}

TEST(ParseJsonText, NumbersKeepTheirKind) {
  const auto tree = parse_json_text(R"([30, -1, 2.0, 1e400000000000000000000])");
  EXPECT_FALSE(tree);
  const auto ok = parse_json_text(R"([30, -1, 2.0, 18446744073709551616])");
  ASSERT_TRUE(ok);
  EXPECT_TRUE((*ok)[0].is_number_unsigned());
  EXPECT_TRUE((*ok)[1].is_number_integer());
  EXPECT_TRUE((*ok)[2].is_number_float());
  EXPECT_TRUE((*ok)[3].is_number_float());  // beyond 64-bit integers: the nearest double
}

TEST(ParseJsonText, FailuresNameTheLineAndColumn) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"[1e400]", "number out of range at line 1 column 6"},
      {"{\"a\":\n  -1e309}", "number out of range at line 2 column 8"},
      {"[1, 2", "unexpected end of input at line 1 column 5"},
      {"", "unexpected end of input at line 1 column 0"},
      {"[1,]", "invalid JSON at line 1 column 4"},
      {"{\"a\": 1}\nx", "invalid JSON at line 2 column 1"},
      {"[tru]", "invalid JSON at line 1 column 5"},
      {std::string(200, '['), "nesting too deep at line 1 column 129"},
  };
  for (const auto& c : cases) {
    const auto tree = parse_json_text(c.text);
    ASSERT_FALSE(tree) << c.text;
    EXPECT_EQ(tree.error(), (ReadError{ReadErrorKind::Syntax, c.message})) << c.text;
  }
}

TEST(ParseJsonText, NestingUpToTheLimitIsRead) {
  const std::string text = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  EXPECT_TRUE(parse_json_text(text));
}

}  // namespace
}  // namespace benthorix::engine::input
