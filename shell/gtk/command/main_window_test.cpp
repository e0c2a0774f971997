/*
 * Tests how the main window is revealed and which commands the desktop host registers, using fake
 * windows that record their calls and fail on request. The last test joins both parts: it
 * dispatches `close_splashscreen` and expects the main window to be shown.
 */
#include "shell/gtk/command/main_window.hpp"

#include <gtest/gtest.h>

#include "shell/core/command/fake_app.hpp"
#include "shell/core/dispatch/command_table.hpp"
#include "shell/gtk/command/host_commands.hpp"
#include "shell/gtk/help/help_context.hpp"

#include <future>

#include "shell/core/log/captured_log.hpp"

namespace benthorix::shell::command {
namespace {

using testing::FakeApp;
using testing::FakeWindow;

using log::testing::CapturedLog;

TEST(ShowMainWindow, RestoresShowsAndFocusesAndLogsEachFailure) {
  struct Case {
    std::string_view name;
    bool minimized;
    std::map<std::string, std::string> failures;
    std::vector<std::string> calls;
    std::vector<std::string> logged;
  };
  // In the third row the window is minimized but the query fails, so "unminimize" must be absent
  // and nothing is logged. In the last row all three steps fail, yet each is still called and
  // leaves its own line.
  const Case cases[] = {
      {"visible window", false, {}, {"is_minimized", "show", "set_focus"}, {}},
      {"minimized window", true, {}, {"is_minimized", "unminimize", "show", "set_focus"}, {}},
      {"failed query counts as not minimized", true, {{"is_minimized", "gone"}}, {"is_minimized", "show", "set_focus"}, {}},
      {"every step runs after failures",
       true,
       {{"unminimize", "u"}, {"show", "s"}, {"set_focus", "f"}},
       {"is_minimized", "unminimize", "show", "set_focus"},
       {"[WARN] [splash] could not un-minimize the main window: u",
        "[ERROR] [splash] could not show the main window: s", "[WARN] [splash] could not focus the main window: f"}},
  };
  for (const Case& c : cases) {
    CapturedLog log;
    FakeApp app;
    // The reference stays valid because the app's map owns the window through a unique_ptr for the
    // whole round.
    auto& main = *(app.windows["main"] = std::make_unique<FakeWindow>());
    main.minimized = c.minimized;
    main.failures = c.failures;
    show_main_window(app);
    EXPECT_EQ(main.calls, c.calls) << c.name;
    const std::string text = log.text();
    for (const auto& line : c.logged) {
      // The target and the level bracket are joined without a space, so one search checks target,
      // level and message together.
      EXPECT_NE(text.find("[benthorix_lib::splash]" + line), std::string::npos) << line;
    }
    // Rows without expected lines demand an empty log; the search above would not notice extra
    // output.
    if (c.logged.empty()) {
      EXPECT_EQ(text, "") << c.name;
    }
  }
}

TEST(ShowMainWindow, NoMainWindowIsLoggedAsAnError) {
  CapturedLog log;
  FakeApp app;
  app.windows["splashscreen"] = std::make_unique<FakeWindow>();
  show_main_window(app);
  // The splash window is left alone and does not serve as a substitute for the missing one.
  EXPECT_TRUE(app.windows["splashscreen"]->calls.empty());
  EXPECT_NE(log.text().find("[benthorix_lib::splash][ERROR] [splash] no `main` window to reveal"), std::string::npos);
}

// Hands the answer of one call to the test thread.
struct WaitingResolver final : Resolver {
  // A promise takes one value only, so each call needs its own resolver; a second `deliver` on the
  // same one would throw.
  std::promise<CommandAnswer> answer;
  void deliver(CommandAnswer a) override { answer.set_value(std::move(a)); }
};

TEST(HostCommands, TheWindowHasEveryHeadlessCommand) {
  Dispatcher headless;
  register_headless_commands(headless);
  // Makes sure the headless set is filled, since the loop below would pass on an empty one without
  // checking anything.
  ASSERT_TRUE(headless.has("plan_dive"));
  Dispatcher host;
  ManagedState state;
  // Must come before the registration, which reads the HelpContext from the state.
  state.manage(std::make_shared<help::HelpContext>());
  register_host_commands(host, state);
  for (const auto& command : headless.registered()) EXPECT_TRUE(host.has(command.name)) << command.name;
  EXPECT_TRUE(host.has("close_splashscreen"));
  EXPECT_TRUE(host.has("set_help_context"));
  EXPECT_TRUE(host.has("import_garmin_fit"));
  EXPECT_TRUE(host.has("import_garmin_fit_data"));
}

TEST(HostCommands, CloseSplashscreenShowsMainOnEveryCallAndAnswersNull) {
  auto app = std::make_shared<FakeApp>();
  auto& main = *(app->windows["main"] = std::make_unique<FakeWindow>());
  Dispatcher dispatcher;
  ManagedState state;  // no splash was set up
  state.manage(std::make_shared<help::HelpContext>());
  register_host_commands(dispatcher, state);
  // Two rounds show that the command is not used up by its first call, even with no splash to
  // close.
  for (int call = 0; call < 2; ++call) {
    auto resolver = std::make_shared<WaitingResolver>();
    auto answered = resolver->answer.get_future();
    EXPECT_TRUE(dispatcher.dispatch_command(
        Invocation::make("close_splashscreen", nlohmann::json::object(), resolver, handle_for(app))));
    // The time limit turns a lost answer into a failed test, where get() alone would block
    // forever.
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The answer is the JSON text "null", not an empty string.
    EXPECT_EQ(answered.get(), CommandAnswer::ok("null"));
  }
  // Counts only "show", because each round also records the minimized query and the focus call.
  EXPECT_EQ(std::ranges::count(main.calls, std::string("show")), 2);
}

}  // namespace
}  // namespace benthorix::shell::command
