/*
 * Pins down the readers of single values and the wording of their errors. The first tests call the
 * text and error builders directly, and the later ones pass JSON text through a reader and compare
 * the value or the message. Callers see these messages as they stand, so a change of a quote or a
 * number format fails here. The limits of each integer type are tried on both sides.
 */
#include "engine/input/value_readers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/input/reader_test_util.hpp"

namespace benthorix::engine::input {
namespace {

using testing::read_message;
using testing::read_ok;

TEST(FoundValueText, NamesEveryKindOfValue) {
  struct Case {
    nlohmann::json value;
    const char* text;
  };
  // Floating point values keep a mark that sets them apart from integers: 2.0 prints as `2.0`,
  // never as `2`, and 1e16 uses an exponent. The two long integers are the largest unsigned and
  // the smallest signed 64-bit values. In strings, quotes, backslashes and control characters are
  // escaped, while "Ø" stays as it is. Arrays and objects are named by kind without their
  // contents.
  const Case cases[] = {
      {nullptr, "null"},
      {true, "boolean `true`"},
      {false, "boolean `false`"},
      {nlohmann::json::parse("5"), "integer `5`"},
      {nlohmann::json::parse("-1"), "integer `-1`"},
      {nlohmann::json::parse("18446744073709551615"), "integer `18446744073709551615`"},
      {nlohmann::json::parse("-9223372036854775808"), "integer `-9223372036854775808`"},
      {2.0, "floating point `2.0`"},
      {0.1, "floating point `0.1`"},
      {-0.0, "floating point `-0.0`"},
      {1e16, "floating point `1e16`"},
      {1.5e-5, "floating point `1.5e-5`"},
      {"30", "string \"30\""},
      {"say \"hi\"\\\n\t", "string \"say \\\"hi\\\"\\\\\\n\\t\""},
      {"\x01", "string \"\\u{1}\""},
      {"Ø", "string \"Ø\""},
      {nlohmann::json::array({1}), "sequence"},
      {nlohmann::json::object(), "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(found_value_text(c.value), c.text) << c.value.dump();
}

// The wording depends on the count: a single name stands alone, two are joined by "or", and three
// follow "one of" with commas. The names keep the order given and are not sorted.
TEST(VariantListText, OneTwoAndMoreNames) {
  const std::string_view one[] = {"a"};
  const std::string_view two[] = {"Committed", "Continuous"};
  const std::string_view three[] = {"Salt", "Fresh", "En13319"};
  EXPECT_EQ(variant_list_text(one), "`a`");
  EXPECT_EQ(variant_list_text(two), "`Committed` or `Continuous`");
  EXPECT_EQ(variant_list_text(three), "one of `Salt`, `Fresh`, `En13319`");
}

TEST(ErrorMessages, TheSixForms) {
  const std::string_view names[] = {"Committed", "Continuous"};
  // Comparing the whole ReadError checks its kind as well as its message; the lines that take only
  // the message leave the kind unchecked.
  EXPECT_EQ(invalid_type(2.0, "u32").error(), (ReadError{ReadErrorKind::InvalidType,
                                                           "invalid type: floating point `2.0`, expected u32"}));
  EXPECT_EQ(invalid_value(nlohmann::json::object(), "map with a single key").error().message,
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(invalid_length(2, "struct PlanInput with 6 elements").error().message,
            "invalid length 2, expected struct PlanInput with 6 elements");
  EXPECT_EQ(missing_field("depthM").error().message, "missing field `depthM`");
  // Built directly, because a parsed tree keeps one member per key and so cannot lead to this
  // error.
  EXPECT_EQ(duplicate_field("depthM").error().message, "duplicate field `depthM`");
  EXPECT_EQ(unknown_variant("committed", names).error(),
            (ReadError{ReadErrorKind::UnknownVariant,
                       "unknown variant `committed`, expected `Committed` or `Continuous`"}));
}

TEST(ReadF64, AnyNumberElseInvalidType) {
  EXPECT_EQ(read_ok<read_f64>("30"), 30.0);
  EXPECT_EQ(read_ok<read_f64>("-4"), -4.0);
  EXPECT_EQ(read_ok<read_f64>("2.5e3"), 2500.0);
  // The integer and the literal both round to 2 to the power 64, so they compare equal although a
  // double cannot hold the exact number.
  EXPECT_EQ(read_ok<read_f64>("18446744073709551615"), 18446744073709551615.0);
  EXPECT_EQ(read_ok<read_f64>("1e308"), 1e308);
  struct Case {
    const char* json;
    const char* message;
  };
  // Nothing is converted to a number: the quoted "30" and true are refused just as null, arrays
  // and objects are.
  const Case cases[] = {
      {R"("30")", "invalid type: string \"30\", expected f64"},
      {"null", "invalid type: null, expected f64"},
      {"true", "invalid type: boolean `true`, expected f64"},
      {"[1]", "invalid type: sequence, expected f64"},
      {"{}", "invalid type: map, expected f64"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_message<read_f64>(c.json), c.message) << c.json;
}

TEST(ReadU32, OnlyIntegersInRange) {
  EXPECT_EQ(read_ok<read_u32>("0"), 0u);
  EXPECT_EQ(read_ok<read_u32>("4294967295"), 4294967295u);
  struct Case {
    const char* json;
    const char* message;
  };
  // How a number is written decides between the two errors. 2.0 and 1e3 are whole but parse as
  // floating point, so they are invalid types, and 1e3 is shown as `1000.0`. -1 and 4294967296 are
  // integers outside the range, so they are invalid values.
  const Case cases[] = {
      {"2.0", "invalid type: floating point `2.0`, expected u32"},
      {"1e3", "invalid type: floating point `1000.0`, expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"null", "invalid type: null, expected u32"},
      {R"("3")", "invalid type: string \"3\", expected u32"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_message<read_u32>(c.json), c.message) << c.json;
}

TEST(ReadU8AndU64, ByteValuesAndUnsigned64BitIntegers) {
  EXPECT_EQ(read_ok<read_u8>("0"), 0u);
  EXPECT_EQ(read_ok<read_u8>("255"), 255u);
  EXPECT_EQ(read_ok<read_u64>("0"), 0u);
  EXPECT_EQ(read_ok<read_u64>("18446744073709551615"), 18446744073709551615u);
  // One row feeds both readers. A null u64_message marks input that read_u64 accepts: 256 is one
  // too large for a byte but fits in 64 bits.
  struct Case {
    const char* json;
    const char* u8_message;
    const char* u64_message;
  };
  const Case cases[] = {
      {"256", "invalid value: integer `256`, expected u8", nullptr},
      {"-1", "invalid value: integer `-1`, expected u8", "invalid value: integer `-1`, expected u64"},
      {"2.5", "invalid type: floating point `2.5`, expected u8", "invalid type: floating point `2.5`, expected u64"},
      {R"("7")", "invalid type: string \"7\", expected u8", "invalid type: string \"7\", expected u64"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_message<read_u8>(c.json), c.u8_message) << c.json;
    // Rows without a u64 message are skipped, since there is no failure to compare.
    if (c.u64_message != nullptr) {
      EXPECT_EQ(read_message<read_u64>(c.json), c.u64_message) << c.json;
    }
  }
  // The list passes on the element's own error without its position: 0, 1 and 42 are read, then
  // 256 ends the read.
  EXPECT_EQ(read_message<read_list<read_u8>>("[0,1,42,256]"), "invalid value: integer `256`, expected u8");
}

TEST(ReadUsizeAndOptionalCount, NonNegativeIntegers) {
  EXPECT_EQ(read_ok<read_usize>("18446744073709551615"), 18446744073709551615u);
  // Null and 0 must stay apart: the first is no count, the second a count of zero. Errors name
  // usize, because any value other than null goes through read_usize.
  EXPECT_EQ(read_ok<deserialize_optional_count>("null"), std::nullopt);
  EXPECT_EQ(read_ok<deserialize_optional_count>("0"), 0u);
  EXPECT_EQ(read_ok<deserialize_optional_count>("7"), 7u);
  EXPECT_EQ(read_message<deserialize_optional_count>("-1"), "invalid value: integer `-1`, expected usize");
  EXPECT_EQ(read_message<deserialize_optional_count>("1.0"), "invalid type: floating point `1.0`, expected usize");
  EXPECT_EQ(read_message<read_usize>("null"), "invalid type: null, expected usize");
}

TEST(ReadTextFlagAndList, TypesOnly) {
  EXPECT_EQ(read_ok<read_string>(R"("x")"), "x");
  EXPECT_EQ(read_message<read_string>("5"), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(read_ok<read_bool>("false"), false);
  // The numbers 0 and 1 do not stand for flags.
  EXPECT_EQ(read_message<read_bool>("1"), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(read_ok<read_optional<read_string>>("null"), std::nullopt);
  // An empty array is a valid empty list, whereas null is an error unless the reader is wrapped in
  // read_optional.
  EXPECT_EQ(read_ok<read_list<read_f64>>("[]"), std::vector<double>{});
  EXPECT_EQ(read_ok<read_list<read_f64>>("[1, 2.5]"), (std::vector<double>{1.0, 2.5}));
  EXPECT_EQ(read_message<read_list<read_f64>>("null"), "invalid type: null, expected a sequence");
  // Reading stops at true, the first bad element, so the null after it is not reported.
  EXPECT_EQ(read_message<read_list<read_f64>>("[1, true, null]"), "invalid type: boolean `true`, expected f64");
}

}  // namespace
}  // namespace benthorix::engine::input
