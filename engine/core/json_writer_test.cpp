/*
 * Compares the JSON text that the writer produces, byte for byte, with literals or with a second
 * route to the same text. Trees go in through write_json, raw strings through append_json_string
 * and JsonTextWriter, and member lists through the tree and text sinks. The tests share no state,
 * but one leans on another: the sweep over unplain bytes takes its expected text from
 * append_json_string, whose own output is held to literals and to the library's dump. When several
 * tests fail together, start with the two on escapes and invalid UTF-8.
 */
#include "engine/core/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace benthorix::engine::core {
namespace {

// The tree is built in the order b, a, c, d and must come out sorted, nested object included. The
// numbers fix the double format: 30.0 keeps its fraction, while the integer 1 gains none.
TEST(JsonWriter, SortedCompactWithOurNumbers) {
  nlohmann::json value = {{"b", 30.0}, {"a", nlohmann::json::array({1, -2, 1e16, NAN, INFINITY})},
                          {"c", {{"z", "é\"x"}, {"y", nullptr}, {"x", true}}}, {"d", 0.1}};
  EXPECT_EQ(write_json(value), R"({"a":[1,-2,1e16,null,null],"b":30.0,"c":{"x":true,"y":null,"z":"é\"x"},"d":0.1})");
}

TEST(JsonWriter, OrderedKeepsInsertionOrder) {
  nlohmann::ordered_json value;
  // Negative zero must keep its sign, and z stays ahead of a because ordered_json does not sort.
  value["z"] = -0.0;
  value["a"] = 2u;
  EXPECT_EQ(write_json(value), R"({"z":-0.0,"a":2})");
}

TEST(JsonWriter, EscapesEveryClass) {
  std::string controls;
  // The loop starts at zero, so the text holds a NUL byte and shows that length, not a terminator,
  // ends it.
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  const std::string expected_controls =
      R"("\u0000\u0001\u0002\u0003\u0004\u0005\u0006\u0007\b\t\n\u000b\f\r\u000e\u000f)"
      R"(\u0010\u0011\u0012\u0013\u0014\u0015\u0016\u0017\u0018\u0019\u001a\u001b\u001c\u001d\u001e\u001f")";
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"EAN50", R"("EAN50")"},
      {"say \"stop\"", R"("say \"stop\"")"},
      {"C:\\dives\\", R"("C:\\dives\\")"},
      {controls, expected_controls},
      {"\x7f/", "\"\x7f/\""},                                    // DEL and slash stay as they are
      {"Tauchgänge 水深 €5 \U0001F420", "\"Tauchgänge 水深 €5 \U0001F420\""},  // 2-, 3- and 4-byte UTF-8
      {"a\"\\\n\xc3\xa9z", R"("a\"\\\né)" "z\""},
  };
  for (const auto& c : cases) {
    std::string out;
    // This call scans byte by byte, while key and string below first test whether the text is
    // plain and then copy it whole. Both routes must give the same bytes.
    append_json_string(out, c.text);
    EXPECT_EQ(out, c.expected) << c.expected;
    JsonTextWriter writer;
    writer.begin_object();
    writer.key(c.text);
    writer.string(c.text);
    writer.end_object();
    EXPECT_EQ(writer.text(), "{" + c.expected + ":" + c.expected + "}");
  }
}

// One replacement stands for the longest valid prefix, not for each byte. In e2 82 x the first two
// bytes could begin a character, so they become one U+FFFD and x is kept. In e0 80 80 the second
// byte is below a0, so each of the three bytes gets its own.
TEST(JsonWriter, InvalidUtf8BecomesReplacementCharactersAsBefore) {
  // The earlier writer went through the library's dump with replacement; the text must not change.
  const std::string cases[] = {
      "\x80",         "a\xffz",          "\xc0\xaf",     "\xc3",          "\xe0\x80\x80", "\xe2\x82",
      "\xe2\x82x",    "\xed\xa0\x80",    "\xf0\x8f\xbf", "\xf4\x90\x80\x80", "\xf5\x80",  "\xf0\x9f\x90",
      "ok\xc3\xa9\xe9", "\xef\xbf\xbd\x80\x80",
  };
  for (const auto& text : cases) {
    std::string out;
    append_json_string(out, text);
    // Indent -1 makes the dump compact, and the false turns off ASCII-only output, so U+FFFD
    // appears as raw UTF-8 as in the writer.
    EXPECT_EQ(out, nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
}

TEST(JsonWriter, PlacesCommasAndWritesTreesInline) {
  // The finished text has 68 bytes, so a buffer begun at 64 has to grow midway, which also checks
  // that the cursor survives the move.
  JsonTextWriter writer(64);
  writer.begin_object();
  writer.key("a");
  writer.begin_array();
  writer.number(1.5);
  writer.number(std::uint64_t{7});
  writer.number(std::int64_t{-3});
  writer.null();
  writer.boolean(false);
  writer.begin_object();
  writer.end_object();
  writer.begin_array();
  writer.end_array();
  writer.number(NAN);
  writer.end_array();
  writer.key("b");
  writer.value(nlohmann::json{{"y", 2.0}, {"x", "t"}});
  writer.key("c");
  writer.string("s");
  writer.end_object();
  EXPECT_EQ(writer.take(), R"({"a":[1.5,7,-3,null,false,{},[],null],"b":{"x":"t","y":2.0},"c":"s"})");
}

TEST(JsonWriter, MemberTextIsEscapedWhereverTheByteThatNeedsItStands) {
  // The check for text that needs no escapes reads words; a byte that needs one must be seen at
  // every place of texts of every length around the word size.
  const std::string unplain[] = {"\"", "\\", std::string(1, '\0'), "\x1f", "\n", "\x7f", "\xc3\xa9", "\xff"};
  // Lengths 0 to 20 reach the byte loop below 4, the two overlapping 4-byte reads up to 7, and the
  // 8-byte steps with an overlapping last read.
  for (std::size_t size = 0; size <= 20; ++size) {
    // The last round, with at equal to size, replaces nothing and leaves a plain text for
    // comparison.
    for (std::size_t at = 0; at <= size; ++at) {
      for (const auto& odd : unplain) {
        std::string text(size, 'a');
        // The two-byte é lengthens the text by one, so size 7 then takes the 8-byte path.
        if (at < size) text.replace(at, 1, odd);
        std::string expected = R"({"k":)";
        append_json_string(expected, text);
        expected += ",";
        append_json_string(expected, text);
        expected += ":";
        append_json_string(expected, text);
        expected += "}";
        JsonTextWriter writer;
        writer.begin_object();
        writer.member("k", std::string_view(text));
        writer.key(text);
        writer.string(text);
        writer.end_object();
        ASSERT_EQ(writer.text(), expected) << "size " << size << " at " << at;
      }
    }
  }
}

TEST(JsonWriter, PlainTextOfEveryLengthIsCopiedWhole) {
  // All 62 characters differ, so a byte copied to the wrong place shows up. At length 9, for
  // instance, two 8-byte words overlap by seven bytes.
  const std::string letters = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (std::size_t size = 0; size <= letters.size(); ++size) {
    const std::string text = letters.substr(0, size);
    const std::string quoted = "\"" + text + "\"";
    JsonTextWriter writer;
    writer.begin_array();
    writer.string(text);
    writer.begin_object();
    writer.key(text);
    writer.boolean(true);
    writer.member("k", std::string_view(text));
    writer.end_object();
    writer.end_array();
    ASSERT_EQ(writer.text(), "[" + quoted + ",{" + quoted + ":true,\"k\":" + quoted + "}]") << size;
  }
}

TEST(JsonWriter, MemberListTextIsItsTreesText) {
  // Each kind of member value, the non-finite double and the text that needs escapes included, in
  // both sinks of one member list.
  const auto fields = [](auto& out) {
    out.field("a", 0.1 + 0.2);
    out.field("b", std::numeric_limits<double>::infinity());
    out.field("c", std::string("tab\there \"q\" \xc3\xa9"));
    out.field("d", std::string_view("plain"));
    out.field("e", std::optional<double>());
    out.field("f", std::optional<std::string>("x"));
    out.field("g", true);
    out.field("h", std::uint32_t{4});
    // A plain int takes the signed branch, while the uint32_t above takes the unsigned one.
    out.field("i", -2);
    out.field("j", 3.0F);
    out.field("k", std::optional<bool>(false));
    out.field("l", std::optional<std::size_t>(12));
    out.field("m", std::int64_t{-9'000'000'000'000'000'000});
    // This value does not fit a signed 64-bit integer, so it fails if the unsigned branch is lost.
    out.field("n", std::numeric_limits<std::uint64_t>::max());
    out.object("o", [](auto& inner) {
      inner.field("p", std::optional<double>(-0.0));
      inner.values("q", std::vector<std::size_t>{});
      inner.values("r", std::vector<std::optional<double>>{1.5, std::nullopt});
    });
    // The explicit string_view selects the overload that escapes its key at run time; as a
    // MemberName, a key with a quote would not compile.
    out.object(std::string_view("s\"t"), [](auto& inner) { inner.field("u", std::string("\x01")); });
    const std::vector<int> items = {1, 2};
    out.objects("v", items, [](auto& item, int i) { item.field("w", i); });
    out.objects(std::string_view("x"), items, [](auto& item, int i) {
      item.object("y", [&](auto& inner) { inner.field("z", i == 1); });
    });
    out.objects("za", std::vector<int>{}, [](auto& item, int i) { item.field("zb", i); });
  };
  nlohmann::json tree = nlohmann::json::object();
  JsonTreeFields tree_sink(tree);
  fields(tree_sink);
  JsonTextWriter writer;
  JsonTextFields text_sink(writer);
  // The text sink writes members only, so the caller must supply the enclosing braces.
  writer.begin_object();
  fields(text_sink);
  writer.end_object();
  // Equality needs the names above in byte order, as the tree sorts its keys and the text keeps
  // call order.
  EXPECT_EQ(writer.take(), write_json(tree));
  // The literal catches an error that both sinks share.
  EXPECT_EQ(write_json(tree),
            R"({"a":0.30000000000000004,"b":null,"c":"tab\there \"q\" é","d":"plain","e":null,"f":"x",)"
            R"("g":true,"h":4,"i":-2,"j":3.0,"k":false,"l":12,"m":-9000000000000000000,"n":18446744073709551615,)"
            R"("o":{"p":-0.0,"q":[],"r":[1.5,null]},"s\"t":{"u":"\u0001"},"v":[{"w":1},{"w":2}],)"
            R"("x":[{"y":{"z":true}},{"y":{"z":false}}],"za":[]})");
}

}  // namespace
}  // namespace benthorix::engine::core
