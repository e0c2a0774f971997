/*
 * Drives the plugin registry with real plugins and small fakes. The tests register plugins, run
 * their setup against a host that only records what is asked of it, then make calls named
 * "kind.operation" and check which plugin answers. Slots hold a place in the order without serving
 * calls, until a plugin of the same kind fills them. The lookups passed as getenv return null for
 * every name, so no test depends on the real environment.
 */
#include "shell/core/plugins/plugin.hpp"

#include <gtest/gtest.h>

#include "shell/gtk/plugins/host_plugins.hpp"

namespace benthorix::shell::plugins {
namespace {

// Each host request leaves a trace here. The flags start false, which tells a plugin whose setup
// was never reached from one whose setup ran.
struct RecordingHost final : PluginHost {
  std::vector<std::string> scripts;
  bool dialogs = false;
  bool opener = false;
  void add_page_script(std::string script) override { scripts.push_back(std::move(script)); }
  void use_system_dialogs() override { dialogs = true; }
  void open_links_externally() override { opener = true; }
};

// Setup always fails; the registry puts the kind in front of the text, giving "plugin broken
// failed to set up: no device".
struct Failing final : Plugin {
  std::string_view kind() const override { return "broken"; }
  std::expected<void, std::string> setup(PluginHost&) override { return std::unexpected(std::string("no device")); }
};

// The failing plugin stands between two working ones: the dialogs flag shows that setup reached
// the first, the opener flag that it never reached the third.
TEST(PluginRegistry, SetsUpInOrderAndStopsAtTheFirstFailure) {
  PluginRegistry registry;
  registry.register_plugin(std::make_unique<DialogPlugin>());
  registry.register_plugin(std::make_unique<Failing>());
  registry.register_plugin(std::make_unique<OpenerPlugin>());
  RecordingHost host;
  const auto done = registry.setup_all(host);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "plugin broken failed to set up: no device");
  EXPECT_TRUE(host.dialogs);
  EXPECT_FALSE(host.opener);
  // Kinds are listed in registration order, whether or not setup succeeded or was reached.
  EXPECT_EQ(registry.kinds(), (std::vector<std::string_view>{"dialog", "broken", "opener"}));
}

TEST(OsInfoPlugin, PageDataHasEveryFieldAndCallsAnswerThem) {
  const nlohmann::json info = os_info();
  for (const char* key : {"eol", "osType", "platform", "family", "version", "arch", "exeExtension"}) {
    EXPECT_TRUE(info.contains(key)) << key;
  }
  EXPECT_EQ(info["osType"], "linux");
  EXPECT_EQ(info["family"], "unix");
  EXPECT_EQ(info["eol"], "\n");
  EXPECT_EQ(info["exeExtension"], "");
  PluginRegistry registry;
  registry.register_plugin(std::make_unique<OsInfoPlugin>());
  RecordingHost host;
  ASSERT_TRUE(registry.setup_all(host));
  // Setup adds exactly one page script, the one that defines the window object.
  ASSERT_EQ(host.scripts.size(), 1u);
  EXPECT_NE(host.scripts[0].find("__BENTHORIX_OS__"), std::string::npos);
  const auto platform = registry.call("os.platform", nlohmann::json::object());
  ASSERT_TRUE(platform);
  // A payload is JSON text, so a string answer keeps its quotes.
  EXPECT_EQ(platform->payload, "\"linux\"");
  // A known kind with an unknown operation and an unregistered kind both give no answer at all,
  // which differs from an error answer.
  EXPECT_FALSE(registry.call("os.reboot", nlohmann::json::object()));
  EXPECT_FALSE(registry.call("bluetooth.scan", nlohmann::json::object()));
}

// OsInfoPlugin overrides only the synchronous call, yet call_async must serve it and pass its
// answer to the resolver.
TEST(PluginRegistry, AsynchronousCallsAnswerThroughTheReply) {
  struct Recorded final : Resolver {
    std::vector<CommandAnswer> answers;
    void deliver(CommandAnswer answer) override { answers.push_back(std::move(answer)); }
  };
  PluginRegistry registry;
  registry.register_plugin(std::make_unique<OsInfoPlugin>());
  registry.register_plugin(std::make_unique<PluginSlot>("updater"));
  auto recorded = std::make_shared<Recorded>();
  // Each call gets a fresh OnceResolver around the same recorder, so the answers of all calls
  // gather in one list.
  EXPECT_TRUE(registry.call_async("os.platform", nlohmann::json::object(), std::make_shared<OnceResolver>(recorded)));
  EXPECT_EQ(recorded->answers, std::vector<CommandAnswer>{CommandAnswer::ok("\"linux\"")});
  // A slot, an unknown operation or kind: nothing served and nothing answered.
  for (const char* name : {"updater.check", "os.reboot", "bluetooth.scan", "nodot"}) {
    EXPECT_FALSE(registry.call_async(name, nlohmann::json::object(), std::make_shared<OnceResolver>(recorded))) << name;
  }
  EXPECT_EQ(recorded->answers.size(), 1u);
}

// The plugin is called directly, without registry or setup, so the operation is "write" and not
// "log.write".
TEST(LogPlugin, PageRecordsNeedALevelAndAMessage) {
  LogPlugin plugin("Benthorix", [](const char*) -> const char* { return nullptr; });
  struct Case {
    nlohmann::json args;
    bool ok;
  };
  const Case cases[] = {
      {{{"level", "debug"}, {"message", "dropped by the minimum level"}}, true},
      {{{"level", "loud"}, {"message", "m"}}, false},
      {{{"message", "m"}}, false},
      {nlohmann::json::array(), false},
  };
  for (const Case& c : cases) {
    const auto answer = plugin.call("write", c.args);
    // Bad arguments still yield an answer, with is_ok false; a missing answer is kept for unknown
    // operations such as "rotate" below.
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->is_ok, c.ok) << c.args.dump();
  }
  EXPECT_FALSE(plugin.call("rotate", nlohmann::json::object()));
}

TEST(Opener, HandsWebMailAndPhoneAddressesToTheSystem) {
  struct Case {
    std::string_view uri;
    bool external;
  };
  // The scheme decides and its case does not matter; the application's own pages, local files and
  // scripts stay inside.
  const Case cases[] = {{"https://example.org/", true},  {"HTTP://example.org", true},
                        {"mailto:a@b.test", true},       {"tel:+100", true},
                        {"benthorix-app://localhost/", false}, {"file:///etc/passwd", false},
                        {"javascript:alert(1)", false},  {"", false}};
  for (const Case& c : cases) EXPECT_EQ(opens_externally(c.uri), c.external) << c.uri;
}

}  // namespace
}  // namespace benthorix::shell::plugins

#include "shell/gtk/plugins/startup_plugins.hpp"

namespace benthorix::shell::plugins {
namespace {

TEST(StartupPlugins, RegistersTheNinePluginsInStartupOrder) {
  PluginRegistry registry;
  register_startup_plugins(registry, "Benthorix", [](const char*) -> const char* { return nullptr; });
  EXPECT_EQ(registry.kinds(), (std::vector<std::string_view>{"single_instance", "deep_link", "log", "opener", "dialog",
                                                             "ble", "os", "updater", "process"}));
}

// Answers every operation alike, so "late" in a reply proves that the call reached this plugin and
// not the slot.
struct LateBle final : Plugin {
  std::string_view kind() const override { return "ble"; }
  std::expected<void, std::string> setup(PluginHost&) override { return {}; }
  std::optional<CommandAnswer> call(std::string_view, const nlohmann::json&) override {
    return CommandAnswer::ok("\"late\"");
  }
};

TEST(PluginRegistry, ALatePluginFillsTheSlotOfItsKindOnce) {
  PluginRegistry registry;
  register_startup_plugins(registry, "Benthorix", [](const char*) -> const char* { return nullptr; });
  // The slot lists its kind but serves nothing.
  EXPECT_FALSE(registry.call("ble.scan", nlohmann::json::object()));
  ASSERT_TRUE(registry.fill_slot(std::make_unique<LateBle>()));
  EXPECT_EQ(registry.call("ble.scan", nlohmann::json::object()), CommandAnswer::ok("\"late\""));
  EXPECT_EQ(registry.kinds().size(), 9u);  // in the slot's place, not appended
  // Filling works once: a second plugin of the kind is refused, as is one whose kind has no slot
  // at all.
  EXPECT_EQ(registry.fill_slot(std::make_unique<LateBle>()), std::unexpected(std::string("plugin ble is already registered")));
  PluginRegistry without_slot;
  EXPECT_EQ(without_slot.fill_slot(std::make_unique<LateBle>()),
            std::unexpected(std::string("plugin ble has no place in this application")));
}

}  // namespace
}  // namespace benthorix::shell::plugins
