/*
 * Exercises the record reader and the internally tagged union reader through two small sample
 * types. A field table ties each member to a key, a value reader and a policy, and the tests run
 * JSON text through the readers and compare either the value or the exact error message. The same
 * table serves the object form, matched by key, and the array form, matched by position. The union
 * tests first split off the tag, then choose a variant by its index, then read the remaining
 * members by the same record rules.
 */
#include "engine/input/record_reader.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "engine/input/reader_test_util.hpp"
#include "engine/input/value_readers.hpp"

namespace benthorix::engine::input {
namespace {

using testing::read_message;
using testing::read_ok;

// A record with one field of each policy, in declared order.
struct Sample {
  double depth = 0.0;                 // required
  std::optional<double> note;         // optional, not to be left off the array's end
  double margin = 3.0;                // default
  std::optional<std::string> label;   // optional, may be left off
  // Equality is exact, with no tolerance for the doubles.
  bool operator==(const Sample&) const = default;
};

// The order of entries is the order of elements in the array form: [30, 1, 4, "b"] sets depth to
// 30, note to 1, margin to 4 and label to "b". Moving an entry changes what such arrays mean and
// which missing field is named first.
constexpr std::array<Field<Sample>, 4> kSampleFields{
    field<&Sample::depth, read_f64>("depthM", FieldPolicy::Required),
    field<&Sample::note, read_optional<read_f64>>("noteM", FieldPolicy::OptionalByPosition),
    field<&Sample::margin, read_f64>("marginMin", FieldPolicy::Defaulted),
    field<&Sample::label, read_optional<read_string>>("label", FieldPolicy::MayBeLeftOff),
};

// Gives read_record the one-argument shape of a reader, so that it can be passed as a template
// argument to read_ok and read_message.
ReadResult<Sample> read_sample(const nlohmann::json& value) {
  return read_record(value, RecordShape{"Sample"}, kSampleFields);
}

TEST(RecordReader, ObjectAndArrayForms) {
  struct Case {
    const char* json;
    Sample sample;
  };
  // Keys match by exact case and unknown ones are skipped, so "DepthM": "x" neither sets depth nor
  // fails. In the array form [30, null] is the shortest input accepted: margin keeps its default
  // of 3.0 and label stays empty.
  const Case cases[] = {
      {R"({"depthM": 30})", {30.0, std::nullopt, 3.0, std::nullopt}},
      {R"({"depthM": 30, "noteM": null, "label": null})", {30.0, std::nullopt, 3.0, std::nullopt}},
      {R"({"label": "a", "marginMin": 5, "depthM": 30.5, "noteM": 2})", {30.5, 2.0, 5.0, "a"}},
      {R"({"depthM": 30, "DepthM": "x", "other": {"deep": [1]}})", {30.0, std::nullopt, 3.0, std::nullopt}},
      {R"([30, null])", {30.0, std::nullopt, 3.0, std::nullopt}},
      {R"([30, 1, 4])", {30.0, 1.0, 4.0, std::nullopt}},
      {R"([30, 1, 4, "b"])", {30.0, 1.0, 4.0, "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_ok<read_sample>(c.json), c.sample) << c.json;
}

TEST(RecordReader, Failures) {
  struct Case {
    const char* json;
    const char* message;
  };
  // A missing noteM is fine in an object, but [30] fails because that field must hold its place in
  // an array, if only with null. Null does not stand for a default either: "marginMin": null is a
  // type error. Elements are read before a surplus is noticed, so [30, 1, "m", "b", 0] reports "m"
  // and not the length 5.
  const Case cases[] = {
      {"{}", "missing field `depthM`"},
      {R"({"noteM": 1})", "missing field `depthM`"},
      {R"({"marginMin": null, "depthM": 1})", "invalid type: null, expected f64"},
      // The failing member that sorts first is reported, and before any missing field.
      {R"({"noteM": "b", "marginMin": "a"})", "invalid type: string \"a\", expected f64"},
      {R"({"label": 5})", "invalid type: integer `5`, expected a string"},
      {"[]", "invalid length 0, expected struct Sample with 4 elements"},
      {"[30]", "invalid length 1, expected struct Sample with 4 elements"},
      {R"(["x"])", "invalid type: string \"x\", expected f64"},
      {R"([30, 1, 4, "b", 0])", "invalid length 5, expected fewer elements in array"},
      {R"([30, 1, "m", "b", 0])", "invalid type: string \"m\", expected f64"},
      {"null", "invalid type: null, expected struct Sample"},
      {R"("Sample")", "invalid type: string \"Sample\", expected struct Sample"},
      {"7", "invalid type: integer `7`, expected struct Sample"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_message<read_sample>(c.json), c.message) << c.json;
}

TEST(RecordReader, DuplicateKeysOfAParsedTreeKeepTheLastValue) {
  // A value tree holds one member per key, so the duplicate-field error cannot arise from parsed text.
  EXPECT_EQ(read_ok<read_sample>(R"({"depthM": 1, "depthM": 2})").depth, 2.0);
}

TEST(RecordReader, DefaultsComeFromTheGivenRecord) {
  // Both values differ from what a fresh Sample holds (3.0 and no label), so the result shows that
  // they come from the record passed in. The array covers depth and note only.
  Sample defaults;
  defaults.margin = 9.0;
  defaults.label = "keep";
  const auto read = read_record(nlohmann::json::parse("[1, null]"), RecordShape{"Sample"}, kSampleFields, defaults);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (Sample{1.0, std::nullopt, 9.0, "keep"}));
}

// A small internally tagged union in the shape of the plan input's loop settings.
struct Hold {
  double target = 0.0;
  std::optional<Sample> extra;
  bool operator==(const Hold&) const = default;
};
// The variant can be compared only if each alternative has an equality operator, so even this
// empty type needs one.
struct Rest {
  bool operator==(const Rest&) const = default;
};
using Mode = std::variant<Rest, Hold>;
// A name's position is the variant index that read_mode tests, 0 for "rest" and 1 for "hold".
// Error messages list the names in this order too.
constexpr std::array<std::string_view, 2> kModeNames{"rest", "hold"};

// Reads a Sample as buffered content, which changes the message for surplus elements: [1, 2, 3,
// "a", 5] gives "expected 4 elements in sequence" where read_sample says "expected fewer elements
// in array". Null is taken as absent before read_record sees it.
ReadResult<std::optional<Sample>> read_buffered_sample(const nlohmann::json& value) {
  if (value.is_null()) return std::optional<Sample>();
  auto sample = read_record(value, RecordShape{"Sample", Source::Buffered}, kSampleFields);
  if (!sample) return std::unexpected(sample.error());
  return std::optional<Sample>(*sample);
}

// The tag has no entry here, and positions count from the element after it: in ["hold", 1.3, [2,
// null]] the 1.3 is target and the inner array is extra.
constexpr std::array<Field<Hold>, 2> kHoldFields{
    field<&Hold::target, read_f64>("target_bar", FieldPolicy::Required),
    field<&Hold::extra, read_buffered_sample>("extra", FieldPolicy::MayBeLeftOff),
};

// TagSource decides which tags are accepted: with Tree only a name, with Buffered also a variant
// index, so that "kind": 1 means "hold".
template <Source TagSource>
ReadResult<Mode> read_mode(const nlohmann::json& value) {
  const auto content = split_internal_tag(value, "Mode");
  if (!content) return std::unexpected(content.error());
  const auto variant = read_variant_tag(*content->tag, kModeNames, TagSource);
  if (!variant) return std::unexpected(variant.error());
  if (*variant == 0) {
    // Other members of an object are ignored for this variant, but further array elements are not:
    // ["rest", 1.2] fails with length 1.
    if (auto unit = read_unit_variant(*content); !unit) return std::unexpected(unit.error());
    return Mode{Rest{}};
  }
  // The name is put into the length message as it stands, after the word "struct": "expected
  // struct variant Mode::Hold with 2 elements".
  auto hold = read_variant_record(*content, "variant Mode::Hold", kHoldFields);
  if (!hold) return std::unexpected(hold.error());
  return Mode{*hold};
}

TEST(InternallyTagged, TagAnywhereAndMembersByTheRecordRules) {
  // Naming the instantiation as a constant lets it serve as the template argument of read_ok.
  constexpr auto tree = read_mode<Source::Tree>;
  EXPECT_EQ(read_ok<tree>(R"({"kind": "rest"})"), (Mode{Rest{}}));
  EXPECT_EQ(read_ok<tree>(R"(["rest"])"), (Mode{Rest{}}));
  EXPECT_EQ(read_ok<tree>(R"({"kind": "rest", "target_bar": "ignored"})"), (Mode{Rest{}}));
  EXPECT_EQ(read_ok<tree>(R"({"target_bar": 1.2, "kind": "hold"})"), (Mode{Hold{1.2, std::nullopt}}));
  EXPECT_EQ(read_ok<tree>(R"({"kind": "hold", "target_bar": 1, "extra": null})"), (Mode{Hold{1.0, std::nullopt}}));
  EXPECT_EQ(read_ok<tree>(R"(["hold", 1.3])"), (Mode{Hold{1.3, std::nullopt}}));
  EXPECT_EQ(read_ok<tree>(R"(["hold", 1.3, [2, null]])"), (Mode{Hold{1.3, Sample{2.0, std::nullopt, 3.0, {}}}}));
  EXPECT_EQ(read_ok<read_mode<Source::Buffered>>(R"({"kind": 1, "target_bar": 2})"), (Mode{Hold{2.0, {}}}));
}

TEST(InternallyTagged, Failures) {
  constexpr auto tree = read_mode<Source::Tree>;
  constexpr auto buffered = read_mode<Source::Buffered>;
  // Holds the finished message and not the JSON, because the rows run through two different
  // readers. Lengths leave out the tag: ["hold", 1.3, null, 0] counts as 3. For a buffered tag, 2
  // is an integer out of range and so an invalid value, while -1, 1.0 and null are invalid types.
  struct Case {
    std::string message;
    const char* expected;
  };
  const Case cases[] = {
      {read_message<tree>("null"), "invalid type: null, expected internally tagged enum Mode"},
      {read_message<tree>(R"("rest")"), "invalid type: string \"rest\", expected internally tagged enum Mode"},
      {read_message<tree>("{}"), "missing field `kind`"},
      {read_message<tree>(R"({"target_bar": "x"})"), "missing field `kind`"},
      {read_message<tree>("[]"), "missing field `kind`"},
      {read_message<tree>(R"({"kind": 0})"), "invalid type: integer `0`, expected variant identifier"},
      {read_message<tree>(R"({"kind": "Rest"})"), "unknown variant `Rest`, expected `rest` or `hold`"},
      // The tag is judged before any other member.
      {read_message<tree>(R"({"a": "x", "kind": "Hold"})"), "unknown variant `Hold`, expected `rest` or `hold`"},
      {read_message<tree>(R"(["rest", 1.2])"), "invalid length 1, expected 0 elements in sequence"},
      {read_message<tree>(R"({"kind": "hold"})"), "missing field `target_bar`"},
      {read_message<tree>(R"({"kind": "hold", "targetBar": 1})"), "missing field `target_bar`"},
      {read_message<tree>(R"({"kind": "hold", "target_bar": "1"})"), "invalid type: string \"1\", expected f64"},
      {read_message<tree>(R"(["hold"])"), "invalid length 0, expected struct variant Mode::Hold with 2 elements"},
      {read_message<tree>(R"(["hold", 1.3, null, 0])"), "invalid length 3, expected 2 elements in sequence"},
      {read_message<tree>(R"(["hold", 1.3, [1, 2, 3, "a", 5]])"), "invalid length 5, expected 4 elements in sequence"},
      {read_message<tree>(R"({"kind": "hold", "target_bar": 1, "extra": 5})"),
       "invalid type: integer `5`, expected struct Sample"},
      {read_message<buffered>(R"({"kind": 2})"), "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {read_message<buffered>(R"({"kind": -1})"), "invalid type: integer `-1`, expected variant identifier"},
      {read_message<buffered>(R"({"kind": 1.0})"), "invalid type: floating point `1.0`, expected variant identifier"},
      {read_message<buffered>(R"({"kind": null})"), "invalid type: null, expected variant identifier"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.message, c.expected);
}

TEST(InternallyTagged, OneMemberVariantSaysElement) {
  struct One {
    double value = 0.0;
    bool operator==(const One&) const = default;
  };
  constexpr std::array<Field<One>, 1> kOneFields{field<&One::value, read_f64>("value", FieldPolicy::Required)};
  // Without the tag two elements remain for one field. The 12 reads well, so the surplus 3 causes
  // the error, with "element" in the singular.
  const auto value = nlohmann::json::parse(R"(["one", 12, 3])");
  const auto content = split_internal_tag(value, "Single");
  ASSERT_TRUE(content);
  const auto read = read_variant_record(*content, "variant Single::One", kOneFields);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message, "invalid length 2, expected 1 element in sequence");
}

}  // namespace
}  // namespace benthorix::engine::input
