/*
 * Checks how a deep link is picked from a launch's arguments, how the page's event script is
 * built, and how the plugin stores and announces links. The plugin tests pass the program
 * arguments and a recording, counting or throwing sender to the constructor. They then drive
 * setup, take_over, call and current directly, with no window or page involved.
 */
#include "shell/core/instance/deep_link.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace benthorix::shell {
namespace {

using Args = std::vector<std::string>;
const Args kSchemes{"benthorix"};

TEST(DeepLink, TakesOnlyOneUrlArgumentOfAConfiguredScheme) {
  struct Case {
    Args args;
    Args schemes;
    std::optional<std::string> link;
  };
  // The scheme comes back in lower case and a space in the path becomes %20, but a space in the
  // host makes the whole URL invalid. An https link is refused because it is not a configured
  // scheme, and a third argument rules out even a valid link.
  const Case cases[] = {
      {{"/usr/bin/benthorix", "benthorix://plans/x"}, kSchemes, "benthorix://plans/x"},
      {{"/usr/bin/benthorix", "BenThoRix://plans/a b"}, kSchemes, "benthorix://plans/a%20b"},
      {{"/usr/bin/benthorix", "other://plans/x"}, {"other", "benthorix"}, "other://plans/x"},
      {{"/usr/bin/benthorix"}, kSchemes, std::nullopt},
      {{}, kSchemes, std::nullopt},
      {{"/usr/bin/benthorix", "benthorix://plans/x", "--verbose"}, kSchemes, std::nullopt},
      {{"/usr/bin/benthorix", "other://plans/x"}, kSchemes, std::nullopt},
      {{"/usr/bin/benthorix", "https://app.benthorix.example/plans/x"}, kSchemes, std::nullopt},
      {{"/usr/bin/benthorix", "--automation"}, kSchemes, std::nullopt},
      {{"/usr/bin/benthorix", "benthorix://plans/x"}, {}, std::nullopt},
      {{"/usr/bin/benthorix", "benthorix://pl ans/x"}, kSchemes, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(deep_link_in(c.args, c.schemes), c.link) << (c.args.size() > 1 ? c.args[1] : "(no argument)");
  }
}

TEST(DeepLink, TheEventScriptDispatchesTheJsonPayload) {
  // The payload is inserted as JSON, so the quote inside the URL is escaped and cannot end the
  // string early, while </script> stays as it is.
  EXPECT_EQ(event_script(kDeepLinkEvent, nlohmann::json::array({"benthorix://plans/x\"</script>"})),
            "window.dispatchEvent(new CustomEvent(\"deep-link://new-url\", { detail: "
            "[\"benthorix://plans/x\\\"</script>\"] }));");
}

// A host whose operations do nothing, for handing to setup where a PluginHost is required.
class NoHost final : public plugins::PluginHost {
 public:
  void add_page_script(std::string) override {}
  void use_system_dialogs() override {}
  void open_links_externally() override {}
};

// The defaulted comparison lets the test compare the whole list of sent events at once, including
// their order.
struct SentEvent {
  std::string name;
  nlohmann::json payload;
  bool operator==(const SentEvent&) const = default;
};

TEST(DeepLink, ThePluginKeepsTheLatestLinkAndAnnouncesEach) {
  std::vector<SentEvent> sent;
  DeepLinkPlugin plugin({"/usr/bin/benthorix", "benthorix://plans/first"}, [] { return kSchemes; },
                        [&sent](std::string_view name, const nlohmann::json& payload) {
                          sent.push_back({std::string(name), payload});
                        });
  // The program's own link is not visible until setup has run, although the constructor already
  // received it.
  EXPECT_EQ(plugin.call("get_current", {}), CommandAnswer::ok("null"));
  NoHost host;
  ASSERT_TRUE(plugin.setup(host));
  EXPECT_EQ(plugin.call("get_current", {}), CommandAnswer::ok("[\"benthorix://plans/first\"]"));

  EXPECT_TRUE(plugin.take_over(Args{"/usr/bin/benthorix", "BENTHORIX://dives/7"}));
  // The three refused launches must neither replace the current link nor send an event; the checks
  // below would show either.
  EXPECT_FALSE(plugin.take_over(Args{"/usr/bin/benthorix"}));
  EXPECT_FALSE(plugin.take_over(Args{"/usr/bin/benthorix", "benthorix://plans/x", "benthorix://plans/y"}));
  EXPECT_FALSE(plugin.take_over(Args{"/usr/bin/benthorix", "mailto:diver@example.com"}));
  EXPECT_EQ(plugin.current(), Args{"benthorix://dives/7"});
  // The inner braces build a JSON array with one string, which is the [url] payload of the event.
  EXPECT_EQ(sent, (std::vector<SentEvent>{{"deep-link://new-url", {"benthorix://plans/first"}},
                                          {"deep-link://new-url", {"benthorix://dives/7"}}}));
  EXPECT_EQ(plugin.call("no_such_operation", {}), std::nullopt);
}

// With no link among the program's arguments, setup succeeds but must not announce anything.
TEST(DeepLink, AFirstLaunchWithoutALinkHoldsNone) {
  int sent = 0;
  DeepLinkPlugin plugin({"/usr/bin/benthorix"}, [] { return kSchemes; },
                        [&sent](std::string_view, const nlohmann::json&) { ++sent; });
  NoHost host;
  ASSERT_TRUE(plugin.setup(host));
  EXPECT_EQ(plugin.call("get_current", {}), CommandAnswer::ok("null"));
  EXPECT_EQ(sent, 0);
}

TEST(DeepLink, AFailedAnnouncementStillKeepsTheLink) {
  // The sender throws on every event. The exception must not leave take_over, which still returns
  // true and keeps the link for a later get_current.
  DeepLinkPlugin plugin({}, [] { return kSchemes; },
                        [](std::string_view, const nlohmann::json&) { throw std::runtime_error("no page"); });
  EXPECT_TRUE(plugin.take_over(Args{"/usr/bin/benthorix", "benthorix://plans/x"}));
  EXPECT_EQ(plugin.current(), Args{"benthorix://plans/x"});
}

}  // namespace
}  // namespace benthorix::shell
