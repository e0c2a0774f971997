/*
 * Tests the invoke key, the origin check, the acceptance of calls and the text of the bootstrap
 * script, all without a web view. Fixed keys from `from_text` stand in for drawn ones wherever an
 * expected value has to be spelled out.
 */
#include "shell/gtk/bridge/bridge_policy.hpp"

#include <gtest/gtest.h>

#include "shell/gtk/bridge/bootstrap_script.hpp"

namespace benthorix::shell::bridge {
namespace {

TEST(InvokeKey, EachDrawIsFreshAndOnlyItsOwnTextMatches) {
  const auto first = InvokeKey::draw();
  const auto second = InvokeKey::draw();
  ASSERT_TRUE(first && second);
  // 32 bytes at two hex digits each make 64 characters.
  EXPECT_EQ(first->text().size(), 64u);
  EXPECT_EQ(first->text().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first->text(), second->text());
  EXPECT_TRUE(first->matches(first->text()));
  EXPECT_FALSE(first->matches(second->text()));
  // 63 characters against 64: a candidate of another length is refused before its characters are
  // compared.
  EXPECT_FALSE(first->matches(first->text().substr(1)));
  EXPECT_FALSE(first->matches(""));
}

TEST(BridgePolicy, OnlyPagesOfTheOwnSchemeAndHost) {
  struct Case {
    std::string_view uri;
    bool own;
  };
  const Case cases[] = {
      {"benthorix-app://localhost/index.html", true},
      {"benthorix-app://localhost/", true},
      {"benthorix-app://localhost", true},
      {"benthorix-app://localhost/plans?x=1#y", true},
      {"benthorix-app://localhost.evil.test/index.html", false},
      {"benthorix-app://localhost:8080/index.html", false},
      {"benthorix-app://other/index.html", false},
      {"benthorix://plans/x", false},
      {"http://127.0.0.1:4000/index.html", false},
      {"https://localhost/index.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_app_origin(c.uri), c.own) << c.uri;
  // The URL built here is also the first accepted row above, so the application's own pages pass
  // its own check.
  EXPECT_EQ(app_url("index.html"), "benthorix-app://localhost/index.html");
}

TEST(BridgePolicy, AcceptsOnlyWellFormedCallsWithThisStartsKeyFromTheOwnPage) {
  const InvokeKey key = InvokeKey::from_text("k1");
  const std::string own = "benthorix-app://localhost/index.html";
  struct Case {
    std::string_view name;
    nlohmann::json message;
    std::string uri;
    std::optional<std::string_view> refusal;  // nullopt: accepted
  };
  // Each refused row breaks one rule and keeps the others, so the expected text shows which check
  // stopped it. "k0" has the right length and a wrong character, while "k1-old" starts with the
  // right key but is longer. The row from another origin carries the correct key, which shows that
  // the key does not make up for the page.
  const Case cases[] = {
      {"good", {{"key", "k1"}, {"cmd", "close_splashscreen"}, {"args", nlohmann::json::object()}}, own, std::nullopt},
      {"no args", {{"key", "k1"}, {"cmd", "close_splashscreen"}}, own, std::nullopt},
      {"wrong key", {{"key", "k0"}, {"cmd", "close_splashscreen"}}, own, kRefusedKey},
      {"earlier start's key", {{"key", "k1-old"}, {"cmd", "plan_dive"}}, own, kRefusedKey},
      {"no key", {{"cmd", "close_splashscreen"}}, own, kRefusedKey},
      {"key not text", {{"key", 1}, {"cmd", "close_splashscreen"}}, own, kRefusedKey},
      {"other origin", {{"key", "k1"}, {"cmd", "close_splashscreen"}}, "http://127.0.0.1:9/", kRefusedOrigin},
      {"not an object", nlohmann::json::array({"k1", "close_splashscreen"}), own, kRefusedShape},
      {"no command", {{"key", "k1"}}, own, kRefusedShape},
  };
  for (const Case& c : cases) {
    const auto call = accept_call(c.message, c.uri, key);
    if (c.refusal) {
      // Stops the test here on an unexpected acceptance, because reading error() from an accepted
      // call is undefined.
      ASSERT_FALSE(call) << c.name;
      EXPECT_EQ(call.error(), *c.refusal) << c.name;
    } else {
      ASSERT_TRUE(call) << c.name;
      // The command name is fixed because both accepted rows use it; an accepted row with another
      // command needs its own expected name. The row without args must also yield an empty object.
      EXPECT_EQ(call->name, "close_splashscreen");
      EXPECT_EQ(call->args, nlohmann::json::object());
    }
  }
}

TEST(BootstrapScript, CarriesTheKeyOriginAndHandler) {
  const InvokeKey key = InvokeKey::from_text("00ff");
  const std::string script = bootstrap_script(key);
  // The searches include the quotes and the code around each value, so they prove that it arrives
  // as a string literal in the right place.
  EXPECT_NE(script.find("const key = \"00ff\";"), std::string::npos);
  EXPECT_NE(script.find("window.location.origin !== \"benthorix-app://localhost\""), std::string::npos);
  EXPECT_NE(script.find("messageHandlers[\"benthorixInvoke\"]"), std::string::npos);
  EXPECT_NE(script.find("__BENTHORIX_IPC__"), std::string::npos);
}

}  // namespace
}  // namespace benthorix::shell::bridge
