#include "shell/gtk/help/handbook_url.hpp"

#include <gtest/gtest.h>

namespace benthorix::shell::help {
namespace {

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {" /tools/using-the-tools ", "/tools/using-the-tools"},
      {"\t\n\r\v\f/a\n", "/a"},
      {"\u00A0/a\u3000", "/a"},                  // no-break space, ideographic space
      {"\u2003\u2028/a b\u202F\u205F", "/a b"},  // inner space stays
      {"\u0085/a\u1680", "/a"},
      {"\u200B/a", "\u200B/a"},   // zero-width space is not white space
      {"/caf\u00E9", "/caf\u00E9"},  // a multi-byte letter at the end stays
      {"/dive\U0001F93F", "/dive\U0001F93F"},        // so does a four-byte one
      {"\U0001F93F\u3000 ", "\U0001F93F"},             // white space after it goes
      {"\xE3\x80 /a", "\xE3\x80 /a"},                  // a cut-off sequence is not white space
      {"\xC2 /a", "\xC2 /a"},        // a broken sequence stops the trimming
      {"/a \xA0", "/a \xA0"},        // a lone continuation byte is not white space
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
}

TEST(EncodeUrlPath, EscapesOnlyWhatAPathCannotHold) {
  struct Case {
    std::string_view path;
    std::string_view encoded;
  };
  const Case cases[] = {
      {"/planning/creating-a-plan", "/planning/creating-a-plan"},
      {"/a-z_A.Z~0:9@!$&'()*+,;=", "/a-z_A.Z~0:9@!$&'()*+,;="},
      {"/a b", "/a%20b"},
      {"/why?x=1#top", "/why%3Fx=1%23top"},
      {"/caf\u00E9", "/caf%C3%A9"},
      {"/already%20escaped%2f", "/already%20escaped%2f"},
      {"/100%", "/100%25"},
      {"/50%zz", "/50%25zz"},
      {"/a\\b\"<>^`{|}[]", "/a%5Cb%22%3C%3E%5E%60%7B%7C%7D%5B%5D"},
      {"/tab\there", "/tab%09here"},
      {"//double//slash/", "//double//slash/"},
  };
  for (const Case& c : cases) EXPECT_EQ(encode_url_path(c.path), c.encoded) << c.path;
}

TEST(HandbookBase, AcceptsHttpsAddressesWithoutATrailingSlash) {
  EXPECT_TRUE(is_handbook_base("https://handbook.benthorix.example"));
  EXPECT_TRUE(is_handbook_base("https://docs.example:8443/handbook"));
  EXPECT_FALSE(is_handbook_base("https://handbook.benthorix.example/"));
  EXPECT_FALSE(is_handbook_base("http://handbook.benthorix.example"));
  EXPECT_FALSE(is_handbook_base("https://"));
  EXPECT_FALSE(is_handbook_base("https://a.example/with space"));
  EXPECT_FALSE(is_handbook_base("https://a.example?q"));
}

}  // namespace
}  // namespace benthorix::shell::help
