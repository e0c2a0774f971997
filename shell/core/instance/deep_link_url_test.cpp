#include "shell/core/instance/deep_link_url.hpp"

#include <gtest/gtest.h>

namespace benthorix::shell {
namespace {

TEST(DeepLinkUrl, ParsesAndSerializesLikeABrowser) {
  struct Case {
    std::string_view input;
    std::optional<std::string_view> href;
  };
  const Case cases[] = {
      {"benthorix://plans/x", "benthorix://plans/x"},
      {"BENTHORIX://Plans/X", "benthorix://Plans/X"},
      {" \tbenthorix://pl\nans/x \r\n", "benthorix://plans/x"},
      {"benthorix://plans", "benthorix://plans"},
      {"benthorix://plans/", "benthorix://plans/"},
      {"benthorix://plans/a b\"<>`", "benthorix://plans/a%20b%22%3C%3E%60"},
      {"benthorix://plans/{x}^?", "benthorix://plans/%7Bx%7D%5E?"},
      {"benthorix://plans/caf\xC3\xA9", "benthorix://plans/caf%C3%A9"},
      {"benthorix://plans/../dives/./7", "benthorix://plans/dives/7"},
      {"benthorix://plans/a/%2e%2E/b/%2E", "benthorix://plans/b/"},
      {"benthorix://plans/x?q=1 2&r='#frag ment`", "benthorix://plans/x?q=1%202&r='#frag%20ment%60"},
      {"benthorix://plans#a?b", "benthorix://plans#a?b"},
      {"benthorix://plans:0443/x", "benthorix://plans:443/x"},
      {"benthorix://plans:/x", "benthorix://plans/x"},
      {"benthorix://user:pa ss@plans/x", "benthorix://user:pa%20ss@plans/x"},
      {"benthorix://a@b@plans/x", "benthorix://a%40b@plans/x"},
      {"benthorix://@plans/x", "benthorix://plans/x"},
      {"benthorix://[0:0:0:0:0:0:0:1]:8/x", "benthorix://[::1]:8/x"},
      {"benthorix://[1:0:0:2:0:0:0:3]/", "benthorix://[1:0:0:2::3]/"},
      {"benthorix://[::FFFF:192.168.0.1]/", "benthorix://[::ffff:c0a8:1]/"},
      {"benthorix://caf\xC3\xA9/x", "benthorix://caf%C3%A9/x"},
      {"benthorix:///x", "benthorix:///x"},
      {"benthorix:////x", "benthorix:////x"},
      {"benthorix:/.//x", "benthorix:/.//x"},
      {"benthorix:/../x", "benthorix:/x"},
      {"benthorix:plans/x y", "benthorix:plans/x y"},
      {"benthorix:", "benthorix:"},
      {"ben+thorix.x-1:z", "ben+thorix.x-1:z"},
      // Not URLs, or URLs of a special scheme.
      {"benthorix://plans:99999/x", std::nullopt},
      {"benthorix://plans:8a/x", std::nullopt},
      {"benthorix://:8/x", std::nullopt},
      {"benthorix://pl ans/x", std::nullopt},
      {"benthorix://pl^ans/x", std::nullopt},
      {"benthorix://user@/x", std::nullopt},
      {"benthorix://[::1/x", std::nullopt},
      {"benthorix://[1::2::3]/x", std::nullopt},
      {"benthorix://[::1.2.3.256]/x", std::nullopt},
      {"benthorix://plans/\xFF", std::nullopt},
      {"https://app.benthorix.example/plans/x", std::nullopt},
      {"FILE:///tmp/x", std::nullopt},
      {"plans/x", std::nullopt},
      {"1benthorix://x", std::nullopt},
      {"--automation", std::nullopt},
      {"benthorix", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_deep_link_url(c.input);
    if (!c.href) {
      EXPECT_FALSE(parsed) << c.input << " -> " << parsed->href;
      continue;
    }
    ASSERT_TRUE(parsed) << c.input;
    EXPECT_EQ(parsed->href, *c.href) << c.input;
    EXPECT_EQ(parsed->scheme, c.href->substr(0, c.href->find(':'))) << c.input;
  }
}

}  // namespace
}  // namespace benthorix::shell
