/*
 * Runs the splash sequence on a virtual clock and compares the exact list of window calls with
 * their times. Fake windows record each call in their application, and can be told to fail or to
 * be gone. The fixture supplies the host functions, runs the tasks on its own io_context and moves
 * time forward only when a test asks. A test therefore sets failures first, calls setup(), then
 * alternates between advancing the clock and starting reveals.
 */
#include "shell/core/runtime/asio.hpp"
#include "shell/gtk/splash/splash.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "shell/core/clock/virtual_clock.hpp"
#include "shell/core/log/captured_log.hpp"

namespace benthorix::shell::splash {
namespace {

using namespace std::chrono_literals;
using log::testing::CapturedLog;
using testing::VirtualClock;

// One window request, at a virtual time in milliseconds since the splash appeared.
struct Event {
  long at_ms;
  std::string window;
  std::string call;
  bool operator==(const Event&) const = default;
};

// Lets a failed comparison print events as, for example, "2000ms main.show".
std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << e.at_ms << "ms " << e.window << "." << e.call;
}

// Windows record into the application and the application owns the windows, so record() is defined
// after both.
class TimedApp;

class TimedWindow final : public command::WindowHandle {
 public:
  TimedWindow(TimedApp& app, std::string label) : app_(app), label_(std::move(label)) {}
  std::expected<bool, std::string> is_minimized() override {
    // The call is recorded before its failure is looked up, so failed calls appear among the
    // events too.
    if (auto e = record("is_minimized")) return std::unexpected(*e);
    return minimized;
  }
  std::expected<bool, std::string> is_visible() override {
    if (auto e = record("is_visible")) return std::unexpected(*e);
    return true;
  }
  std::expected<void, std::string> unminimize() override { return result("unminimize"); }
  std::expected<void, std::string> show() override { return result("show"); }
  std::expected<void, std::string> set_focus() override { return result("set_focus"); }
  std::expected<void, std::string> evaluate_script(std::string_view script) override {
    scripts.emplace_back(script);
    return result("evaluate_script");
  }
  std::expected<void, std::string> close() override {
    auto done = result("close");
    // A refused close leaves the window in place, and the application still finds it.
    if (done) is_gone = true;
    return done;
  }

  bool minimized = false;
  // Hides the window from TimedApp::window but keeps the object in the map, so tests can still
  // read it through Fixture::splash().
  bool is_gone = false;
  // Error text by call name; a call without an entry succeeds.
  std::map<std::string, std::string> failures;
  std::vector<std::string> scripts;

 private:
  std::optional<std::string> record(const std::string& call);
  std::expected<void, std::string> result(const std::string& call) {
    if (auto e = record(call)) return std::unexpected(*e);
    return {};
  }
  TimedApp& app_;
  std::string label_;
};

// A recording application on the virtual clock, with a main window and a splash.
class TimedApp final : public command::AppHandle {
 public:
  explicit TimedApp(VirtualClock& clock) : clock(clock) {}
  std::expected<void, std::string> register_plugin(std::unique_ptr<plugins::Plugin>) override { return {}; }
  command::WindowHandle* window(std::string_view label) override {
    const auto found = windows.find(label);
    return found == windows.end() || found->second->is_gone ? nullptr : found->second.get();
  }
  TimedWindow& add(std::string label) {
    return *(windows[label] = std::make_unique<TimedWindow>(*this, label));
  }

  VirtualClock& clock;
  std::vector<Event> events;
  // The transparent comparison lets window() search with a string_view without building a string.
  std::map<std::string, std::unique_ptr<TimedWindow>, std::less<>> windows;
};

std::optional<std::string> TimedWindow::record(const std::string& call) {
  const auto since = app_.clock.now() - VirtualClock::origin();
  app_.events.push_back({static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count()),
                         label_, call});
  const auto found = failures.find(call);
  return found == failures.end() ? std::nullopt : std::optional(found->second);
}

// The events of one reveal starting at `at_ms`: main shown and focused, the fade started, the
// splash closed kFade later.
std::vector<Event> reveal_at(long at_ms) {
  // There is no "unminimize" here, because windows start out not minimized. A reveal at 2000 ms
  // closes the splash at 2380.
  return {{at_ms, "main", "is_minimized"},
          {at_ms, "main", "show"},
          {at_ms, "main", "set_focus"},
          {at_ms, "splashscreen", "evaluate_script"},
          {at_ms + 380, "splashscreen", "close"}};
}

// One splash, set up at the origin of a virtual clock, with the fallback spawned on `io`.
struct Fixture {
  // Member order matters: the clock is built on `io`, the application on the clock, and `main`
  // comes from the application.
  asio::io_context io;
  std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>(io);
  std::shared_ptr<TimedApp> app = std::make_shared<TimedApp>(*clock);
  command::ManagedState state;
  // Points into `app`, so it must not be used after a test erases that window.
  TimedWindow& main = app->add("main");
  // Both failure texts are read when setup() calls the host functions, so set them before it.
  std::optional<std::string> build_failure;
  std::optional<std::string> menu_failure;
  int spawned = 0;

  void setup() {
    SplashHost host{
        .build_window = [this]() -> std::expected<void, std::string> {
          if (build_failure) return std::unexpected(*build_failure);
          app->add("splashscreen");
          return {};
        },
        .remove_menu = [this]() -> std::expected<void, std::string> {
          if (menu_failure) return std::unexpected(*menu_failure);
          return {};
        },
        .spawn =
            [this](asio::awaitable<void> task) {
              ++spawned;
              asio::co_spawn(io, std::move(task), asio::detached);
            },
    };
    setup_splash(app, state, clock, host);
    // Advancing to the present moves no time but lets the spawned fallback run up to its first
    // wait.
    clock->advance_to(clock->now());
  }
  TimedWindow& splash() { return *app->windows.at("splashscreen"); }

  // Starts a reveal at the current virtual time; its result lands in the returned cell.
  std::shared_ptr<std::optional<bool>> reveal() {
    // Shared with the completion handler, which may run long after this function returns. An empty
    // cell means the reveal is still under way.
    auto result = std::make_shared<std::optional<bool>>();
    asio::co_spawn(io, reveal_main_window(app, state, *clock), [result](std::exception_ptr, bool revealed) {
      *result = revealed;
    });
    clock->advance_to(clock->now());
    return result;
  }
  // Counts from the clock's origin, not from the current virtual time.
  void advance_to_ms(long ms) { clock->advance_to(VirtualClock::origin() + std::chrono::milliseconds(ms)); }
};

// Traces when the main window appears. Ready at 500 ms waits 1500 more and shows it at 2000; ready
// at 5000 is past the minimum and shows it at once. Ready at 11900 fades until 12280, so the
// fallback wakes at 12000 in the middle of the fade, finds the flag set and logs nothing.
TEST(Splash, RevealTimingOnAVirtualClock) {
  struct Case {
    std::string_view name;
    std::optional<long> ready_ms;  // when the interface calls close_splashscreen; never when absent
    std::vector<Event> events;
    std::optional<bool> caller_revealed;
    bool is_fallback_warned;
  };
  const Case cases[] = {
      {"ready at 0.5 s: main at 2 s, closed 380 ms later", 500, reveal_at(2000), true, false},
      {"ready at 5 s: no extra wait", 5000, reveal_at(5000), true, false},
      {"never ready: the fallback reveals at 12 s", std::nullopt, reveal_at(12000), std::nullopt, true},
      {"ready at 11.9 s: the fallback at 12 s loses quietly", 11900, reveal_at(11900), true, false},
  };
  for (const Case& c : cases) {
    CapturedLog log;
    Fixture f;
    f.setup();
    EXPECT_EQ(f.spawned, 1) << c.name;
    std::shared_ptr<std::optional<bool>> revealed;
    if (c.ready_ms) {
      f.advance_to_ms(*c.ready_ms);
      revealed = f.reveal();
    }
    // Later than the end of the slowest case, the fallback's close at 12000 + 380 ms.
    f.advance_to_ms(20000);
    EXPECT_EQ(f.app->events, c.events) << c.name;
    if (revealed) {
      EXPECT_EQ(*revealed, c.caller_revealed) << c.name;
    }
    // No task is left waiting on the clock, the losing fallback included.
    EXPECT_EQ(f.clock->sleepers(), 0u) << c.name;
    // The exit script ran exactly once, whoever revealed.
    EXPECT_EQ(f.splash().scripts, std::vector<std::string>{std::string(kExitScript)}) << c.name;
    const bool warned =
        log.text().find("[benthorix_lib::splash][WARN] [splash] frontend never reported ready - revealing the app "
                        "anyway") != std::string::npos;
    EXPECT_EQ(warned, c.is_fallback_warned) << c.name << "\n" << log.text();
  }
}

// The first call claims the reveal at 500 ms and sleeps until 2000. The second, at 1000, gets
// false before anything has been shown, and the third gets it after everything is over, since the
// flag is never reset.
TEST(Splash, TheLosingCallerReturnsFalseAtOnceAndTouchesNothing) {
  Fixture f;
  f.setup();
  f.advance_to_ms(500);
  const auto first = f.reveal();
  f.advance_to_ms(1000);
  const auto second = f.reveal();
  EXPECT_EQ(*second, false);  // decided at once, while the first still waits
  EXPECT_EQ(*first, std::nullopt);
  EXPECT_TRUE(f.app->events.empty());
  f.advance_to_ms(20000);
  EXPECT_EQ(*first, true);
  EXPECT_EQ(f.app->events, reveal_at(2000));
  const auto third = f.reveal();
  EXPECT_EQ(*third, false);
  EXPECT_EQ(f.app->events, reveal_at(2000));
}

TEST(Splash, WithoutASplashMainIsShownAtSetupAndOnEveryLaterCall) {
  CapturedLog log;
  Fixture f;
  f.build_failure = "no display";
  f.setup();
  // With no splash there is nothing to fall back from, so no task is started.
  EXPECT_EQ(f.spawned, 0);
  EXPECT_EQ(f.state.get<SplashState>(), nullptr);
  const std::vector<Event> shown = {{0, "main", "is_minimized"}, {0, "main", "show"}, {0, "main", "set_focus"}};
  EXPECT_EQ(f.app->events, shown);
  EXPECT_NE(log.text().find("[WARN] [splash] could not create the splash window: no display"), std::string::npos);
  f.advance_to_ms(30000);
  EXPECT_EQ(*f.reveal(), false);
  EXPECT_EQ(*f.reveal(), false);
  // One show from setup and one from each of the two reveals: without SplashState nothing limits
  // the reveal to a single run.
  EXPECT_EQ(std::ranges::count(f.app->events, std::string("show"), &Event::call), 3);
  EXPECT_EQ(f.app->events.back().at_ms, 30000);
}

TEST(Splash, ASplashClosedByOtherMeansStillRevealsMainWithoutTheScript) {
  Fixture f;
  f.setup();
  // Gone before the reveal starts, so the lookup after showing main finds no window.
  f.splash().is_gone = true;
  f.advance_to_ms(3000);
  const auto revealed = f.reveal();
  // The result is there without advancing the clock: 3000 ms is past the minimum, and without a
  // splash window the fade wait is skipped.
  EXPECT_EQ(*revealed, true);
  const std::vector<Event> shown = {
      {3000, "main", "is_minimized"}, {3000, "main", "show"}, {3000, "main", "set_focus"}};
  EXPECT_EQ(f.app->events, shown);
  EXPECT_EQ(f.clock->sleepers(), 1u);  // only the fallback, which will find nothing to do
  f.advance_to_ms(20000);
  EXPECT_EQ(f.app->events, shown);
}

// Makes the menu, the script and the close fail in one run. Each failure leaves a warning, and the
// reveal still counts as done.
TEST(Splash, FailuresAreLoggedAndTheRevealGoesOn) {
  CapturedLog log;
  Fixture f;
  f.menu_failure = "no menu bar";
  f.setup();
  // A failed menu removal does not keep the state from being placed.
  ASSERT_NE(f.state.get<SplashState>(), nullptr);
  // Brings the extra "unminimize" step into the expected events.
  f.main.minimized = true;
  f.splash().failures = {{"evaluate_script", "page gone"}, {"close", "refused"}};
  f.advance_to_ms(2500);
  const auto revealed = f.reveal();
  f.advance_to_ms(20000);
  EXPECT_EQ(*revealed, true);
  const std::vector<Event> expected = {{2500, "main", "is_minimized"},          {2500, "main", "unminimize"},
                                       {2500, "main", "show"},                  {2500, "main", "set_focus"},
                                       {2500, "splashscreen", "evaluate_script"}, {2880, "splashscreen", "close"}};
  EXPECT_EQ(f.app->events, expected);
  const std::string text = log.text();
  for (const std::string_view line : {"[WARN] [splash] could not strip the menu from the splash window: no menu bar",
                                      "[WARN] [splash] could not start the fade-out: page gone",
                                      "[WARN] [splash] could not close the splash window: refused"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

TEST(Splash, NoMainWindowIsAnErrorAndTheSplashStillFadesAndCloses) {
  CapturedLog log;
  Fixture f;
  // Erased before setup, so the reveal finds a splash but no main window.
  f.app->windows.erase("main");
  f.setup();
  const auto revealed = f.reveal();
  f.advance_to_ms(20000);
  EXPECT_EQ(*revealed, true);
  // The reveal starts at 0 and waits the full minimum; the missing main window only removes its
  // events.
  const std::vector<Event> expected = {{2000, "splashscreen", "evaluate_script"}, {2380, "splashscreen", "close"}};
  EXPECT_EQ(f.app->events, expected);
  EXPECT_NE(log.text().find("[ERROR] [splash] no `main` window to reveal"), std::string::npos);
}

// Places the state by hand in place of setup(), so no fallback runs here. Taken as it stands, the
// difference of minus one hour would stretch the wait to an hour and two seconds; counted as zero,
// it gives 2000 ms.
TEST(Splash, AClockThatReadsEarlierThanTheSplashCountsAsNoTimeElapsed) {
  Fixture f;
  f.app->add("splashscreen");
  // Placed "after" the clock's reading: the full minimum is waited, never more.
  f.state.manage(std::make_shared<SplashState>(f.clock->now() + 1h));
  const auto revealed = f.reveal();
  // One millisecond short of the minimum, nothing may have happened yet.
  f.advance_to_ms(1999);
  EXPECT_EQ(*revealed, std::nullopt);
  EXPECT_TRUE(f.app->events.empty());
  f.advance_to_ms(5000);
  EXPECT_EQ(*revealed, true);
  EXPECT_EQ(f.app->events, reveal_at(2000));
}

TEST(Splash, CloseSplashscreenAnswersNullWhateverTheReveal) {
  Fixture f;
  f.setup();
  // Must live until both tasks below have started, as they take it by reference.
  const auto call = Invocation::make("close_splashscreen", nlohmann::json::object(), nullptr,
                                     command::handle_for(f.app));
  std::vector<CommandAnswer> answers;
  // Both calls start at time 0: one claims the reveal and answers after the close at 2380 ms, the
  // other loses and answers at once. Both answers are null, and the events show a single reveal.
  for (int i = 0; i < 2; ++i) {
    asio::co_spawn(f.io, close_splashscreen(call, f.state, f.clock),
                   [&answers](std::exception_ptr, CommandAnswer answer) { answers.push_back(answer); });
  }
  f.advance_to_ms(20000);
  EXPECT_EQ(answers, (std::vector{CommandAnswer::ok("null"), CommandAnswer::ok("null")}));
  EXPECT_EQ(f.app->events, reveal_at(2000));
}

}  // namespace
}  // namespace benthorix::shell::splash
