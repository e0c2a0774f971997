/*
 * Runs a table of accepted and refused origins through read_api_base_url_override and requires an
 * accepted one to come back unchanged.
 */
#include "shell/gtk/config/api_base_url.hpp"

#include <gtest/gtest.h>

namespace benthorix::shell::config {
namespace {

TEST(ApiBaseUrlOverride, AcceptsAnHttpOrHttpsOriginAlone) {
  struct Case {
    std::string_view value;
    bool is_accepted;
  };
  const Case cases[] = {
      {"http://127.0.0.1:4100", true},
      {"https://staging.benthorix.example", true},
      {"http://localhost:8080", true},
      {"http://127.0.0.1:4100/", false},
      {"http://127.0.0.1:4100/api", false},
      {"http://127.0.0.1:4100?x=1", false},
      {"http://127.0.0.1:4100#top", false},
      {"http://user@127.0.0.1:4100", false},
      {"ftp://127.0.0.1:4100", false},
      {"javascript:alert(1)", false},
      {"benthorix-app://localhost", false},
      {"http://", false},
      {"http://127.0.0.1:", false},
      {"http://127.0.0.1:70000", false},
      {"http://127.0.0.1:0", false},
      {"http://exa mple.test", false},
      {"127.0.0.1:4100", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const auto read = read_api_base_url_override(c.value);
    EXPECT_EQ(read.has_value(), c.is_accepted) << c.value;
    // Refused rows hold no value to compare.
    if (read) {
      EXPECT_EQ(*read, c.value);
    }
  }
}

}  // namespace
}  // namespace benthorix::shell::config
