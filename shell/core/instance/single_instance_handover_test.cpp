#include "shell/core/instance/single_instance_handover.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "shell/core/command/fake_app.hpp"

namespace benthorix::shell {
namespace {

namespace fs = std::filesystem;
using command::testing::FakeApp;
using command::testing::FakeWindow;
using Args = std::vector<std::string>;

struct Recorded {
  std::mutex mutex;
  std::vector<nlohmann::json> payloads;
  EventSender sender() {
    return [this](std::string_view name, const nlohmann::json& payload) {
      const std::lock_guard lock(mutex);
      EXPECT_EQ(name, kDeepLinkEvent);
      payloads.push_back(payload);
    };
  }
};

FakeWindow& add_main(FakeApp& app) {
  return *(app.windows["main"] = std::make_unique<FakeWindow>());
}

TEST(SecondInstance, BringsAVisibleMainWindowForwardAndTakesTheLink) {
  struct Case {
    std::string name;
    Args args;
    bool visible;
    std::map<std::string, std::string> failures;
    std::vector<std::string> window_calls;
    std::vector<nlohmann::json> events;
  };
  const std::vector<std::string> forward{"is_visible", "unminimize", "set_focus"};
  const Case cases[] = {
      {"no argument", {"/usr/bin/benthorix"}, true, {}, forward, {}},
      {"a deep link", {"/usr/bin/benthorix", "benthorix://plans/x"}, true, {}, forward, {{"benthorix://plans/x"}}},
      {"capital scheme", {"/usr/bin/benthorix", "BENTHORIX://plans/x"}, true, {}, forward, {{"benthorix://plans/x"}}},
      {"two arguments", {"/usr/bin/benthorix", "benthorix://plans/x", "benthorix://plans/y"}, true, {}, forward, {}},
      {"another scheme", {"/usr/bin/benthorix", "https://example.com/plans/x"}, true, {}, forward, {}},
      {"behind the splash", {"/usr/bin/benthorix", "benthorix://plans/x"}, false, {}, {"is_visible"},
       {{"benthorix://plans/x"}}},
      {"visibility unknown", {"/usr/bin/benthorix"}, true, {{"is_visible", "gone"}}, {"is_visible"}, {}},
      {"errors ignored", {"/usr/bin/benthorix"}, true, {{"unminimize", "no"}, {"set_focus", "no"}}, forward, {}},
  };
  for (const Case& c : cases) {
    FakeApp app;
    FakeWindow& main = add_main(app);
    main.visible = c.visible;
    main.failures = c.failures;
    Recorded events;
    DeepLinkPlugin deep_links({}, [] { return Args{"benthorix"}; }, events.sender());
    handle_second_instance(&app, &deep_links, c.args, "/home/diver");
    EXPECT_EQ(main.calls, c.window_calls) << c.name;
    EXPECT_EQ(events.payloads, c.events) << c.name;
  }
}

TEST(SecondInstance, TakesTheLinkWithoutAMainWindow) {
  FakeApp app;
  Recorded events;
  DeepLinkPlugin deep_links({}, [] { return Args{"benthorix"}; }, events.sender());
  handle_second_instance(&app, &deep_links, {"/usr/bin/benthorix", "benthorix://plans/x"}, "");
  handle_second_instance(nullptr, nullptr, {"/usr/bin/benthorix", "benthorix://plans/y"}, "");
  EXPECT_EQ(deep_links.current(), Args{"benthorix://plans/x"});
}

class NoHost final : public plugins::PluginHost {
 public:
  void add_page_script(std::string) override {}
  void use_system_dialogs() override {}
  void open_links_externally() override {}
};

TEST(SecondInstance, ASecondStartHandsItsUrlToTheFirstAndExitsWithZero) {
  std::string pattern = (fs::temp_directory_path() / "bx-run-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string runtime = pattern;
  const auto getenv = [runtime](const char* name) -> const char* {
    return std::string_view(name) == "XDG_RUNTIME_DIR" ? runtime.c_str() : nullptr;
  };

  FakeApp app;
  FakeWindow& main = add_main(app);
  Recorded events;
  DeepLinkPlugin deep_links({"/usr/bin/benthorix"}, [] { return Args{"benthorix"}; }, events.sender());
  std::vector<int> first_exits;
  SingleInstancePlugin first({.identifier = [] { return std::string("com.benthorix.test"); },
                              .getenv = getenv,
                              .own_launch = {{"/usr/bin/benthorix"}, "/"},
                              .on_second_instance =
                                  [&](LaunchRequest launch) {
                                    handle_second_instance(&app, &deep_links, std::move(launch.args),
                                                           std::move(launch.cwd));
                                  },
                              .exit = [&first_exits](int code) { first_exits.push_back(code); }});
  NoHost host;
  ASSERT_TRUE(first.setup(host));
  ASSERT_TRUE(deep_links.setup(host));
  EXPECT_TRUE(first.is_running_instance());
  EXPECT_TRUE(fs::exists(fs::path(runtime) / "com.benthorix.test.instance"));

  std::vector<int> second_exits;
  SingleInstancePlugin second({.identifier = [] { return std::string("com.benthorix.test"); },
                               .getenv = getenv,
                               .own_launch = {{"/usr/bin/benthorix", "benthorix://plans/x"}, "/home/diver"},
                               .on_second_instance = [](LaunchRequest) { ADD_FAILURE() << "not the first"; },
                               .exit = [&second_exits](int code) { second_exits.push_back(code); }});
  ASSERT_TRUE(second.setup(host));
  EXPECT_FALSE(second.is_running_instance());
  EXPECT_EQ(second_exits, std::vector<int>{0});
  EXPECT_TRUE(first_exits.empty());
  // The hand-over has been taken by the time the second start ends.
  EXPECT_EQ(deep_links.call("get_current", {}), CommandAnswer::ok("[\"benthorix://plans/x\"]"));
  EXPECT_EQ(events.payloads, std::vector<nlohmann::json>{{"benthorix://plans/x"}});
  EXPECT_EQ(main.calls, (std::vector<std::string>{"is_visible", "unminimize", "set_focus"}));
  fs::remove_all(runtime);
}

}  // namespace
}  // namespace benthorix::shell
