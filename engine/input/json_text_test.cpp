#include "engine/input/json_text.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace benthorix::engine::input {
namespace {

// A reader that kept the other of the two values would see another dive: the text is refused.
TEST(ParseJsonText, RefusesAKeyGivenTwiceInOneObject) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"depthM": 10, "b": 1, "depthM": 30})", "duplicate field `depthM`"},
      {R"({"input": {"levels": [{"depthM": 30, "bottomTimeMin": 20, "depthM": 90}]}})", "duplicate field `depthM`"},
      {R"({"a": {"b": 1}, "a": {"c": [2, {"d": 3}]}})", "duplicate field `a`"},
      // Texts the full parser reads: an escape, and a key that differs only in how it is written.
      {R"({"note": "tab\t", "gf": 1, "gf": 2})", "duplicate field `gf`"},
      {R"({"gf": 1, "\u0067f": 2})", "duplicate field `gf`"},
      {R"({"a": 1, "b": {"a": 2, "c": {"x": [1, 2]}, "c": 0}})", "duplicate field `c`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto tree = parse_json_text(c.text);
    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.error(), (ReadError{ReadErrorKind::DuplicateField, c.message}));
  }
  // The same key in sibling objects is no repeat.
  EXPECT_TRUE(parse_json_text(R"([{"a": 1}, {"a": 2}, {"b": {"a": 3}}])"));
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

// Same kinds at every node, and doubles equal bit for bit (nlohmann's == calls 1 and 1.0 equal).
bool same_tree(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_object()) {
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
      if (i.key() != j.key() || !same_tree(i.value(), j.value())) return false;
    }
    return true;
  }
  if (a.is_array()) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same_tree(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_number_float()) {
    const double x = a.get<double>();
    const double y = b.get<double>();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  return a == b;
}

// Texts on both sides of what the direct reader takes (plain ASCII strings, integers of up to 18
// digits, finite doubles) read to the tree nlohmann's own parser builds.
TEST(ParseJsonText, ReadsEveryAcceptedTextAsTheFullParserDoes) {
  const std::string texts[] = {
      R"({"depthM": 60, "gases": [{"o2Percent": 18.5, "useType": "BottomGas"}], "ok": true, "no": null})",
      " \t\r\n[ 0 , -0 , 1 , -1 , false ] \n",
      "[123456789012345678, -123456789012345678, 1234567890123456789, -1234567890123456789]",
      "[18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809]",
      "[0.1, -0.0, 0e0, 1E+2, 1e-2, 2.5E-3, 0.30000000000000004, 9007199254740993.0]",
      "[1.7976931348623157e308, 4.9e-324, 2.2250738585072014e-308, 1e-400, -1e-400]",
      R"({"a": {"b": 1}, "g": {"c": [2, {"d": 3}]}, "e": [], "f": {}})",
      R"(["tab\tquote\"", "\u00e9\ud83d\ude00", "Ã©", "", "/\/"])",
      "\xef\xbb\xbf{\"bom\": 1}",
      "\"alone\"",
      "-12.5e1",
  };
  for (const auto& text : texts) {
    const auto tree = parse_json_text(text);
    ASSERT_TRUE(tree) << text << ": " << tree.error().message;
    EXPECT_TRUE(same_tree(*tree, nlohmann::json::parse(text))) << text;
  }
}

TEST(ParseJsonText, RefusesWhatTheFullParserRefusesAtTheSamePlace) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"[01]", "invalid JSON at line 1 column 3"},
      {"[1.]", "invalid JSON at line 1 column 4"},
      {"[-]", "invalid JSON at line 1 column 3"},
      {"[1e]", "invalid JSON at line 1 column 4"},
      {"[.5]", "invalid JSON at line 1 column 2"},
      {"[+1]", "invalid JSON at line 1 column 2"},
      {"{\"a\":1,}", "invalid JSON at line 1 column 8"},
      {"{\"a\" 1}", "invalid JSON at line 1 column 6"},
      {"{\"a\":1", "unexpected end of input at line 1 column 6"},
      {"[\"\x01\"]", "invalid JSON at line 1 column 3"},
      {"[\"\\x\"]", "invalid JSON at line 1 column 4"},
      {"[\"\xff\"]", "invalid JSON at line 1 column 3"},
      {"[1] [2]", "invalid JSON at line 1 column 5"},
      {"[nul]", "invalid JSON at line 1 column 5"},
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
  std::string objects;
  for (std::size_t i = 0; i < kMaxJsonDepth; ++i) objects += "{\"a\":";
  EXPECT_TRUE(parse_json_text(objects + "1" + std::string(kMaxJsonDepth, '}')));
  EXPECT_EQ(parse_json_text("{\"a\":" + objects + "1" + std::string(kMaxJsonDepth + 1, '}')).error().message,
            "nesting too deep at line 1 column 641");
}

}  // namespace
}  // namespace benthorix::engine::input
