/*
 * Shows a splash window at start-up and swaps it for the main window once. Setup places a
 * SplashState and spawns the fallback; the fallback and the close_splashscreen command both end in
 * reveal_main_window, where the state's flag lets only the first caller through. Window failures
 * are logged and do not stop the sequence.
 */
#include "shell/gtk/splash/splash.hpp"

#include "shell/core/log/logger.hpp"
#include "shell/gtk/command/main_window.hpp"

namespace benthorix::shell::splash {

namespace {
constexpr std::string_view kTarget = "benthorix_lib::splash";
}

void setup_splash(std::shared_ptr<command::AppHandle> app, command::ManagedState& state,
                  std::shared_ptr<Clock> clock, const SplashHost& host) {
  if (auto built = host.build_window(); !built) {
    log::log_warn(kTarget, "[splash] could not create the splash window: " + built.error());
    // No SplashState is placed on this path, so later reveals take the branch without a splash.
    command::show_main_window(*app);
    return;
  }
  if (auto stripped = host.remove_menu(); !stripped) {
    log::log_warn(kTarget, "[splash] could not strip the menu from the splash window: " + stripped.error());
  }
  // Placed before the fallback is spawned, since the reveal looks it up.
  state.manage(std::make_shared<SplashState>(clock->now()));
  // The task keeps `state` by reference, so the state must outlive it.
  host.spawn(splash_fallback(std::move(app), state, std::move(clock)));
}

asio::awaitable<void> splash_fallback(std::shared_ptr<command::AppHandle> app, command::ManagedState& state,
                                      std::shared_ptr<Clock> clock) {
  co_await clock->sleep_for(kFallbackDelay);
  // Awaited apart from the `if`: g++ 12 miscompiles a co_await inside a condition.
  const bool revealed = co_await reveal_main_window(std::move(app), state, *clock);
  if (revealed) {
    log::log_warn(kTarget, "[splash] frontend never reported ready - revealing the app anyway");
  }
}

asio::awaitable<bool> reveal_main_window(std::shared_ptr<command::AppHandle> app, command::ManagedState& state,
                                         Clock& clock) {
  const auto splash = state.get<SplashState>();
  if (!splash) {
    command::show_main_window(*app);
    co_return false;
  }
  // Claimed before the first wait: a caller arriving while the winner still sleeps returns at
  // once.
  if (splash->revealed.exchange(true)) co_return false;
  const auto now = clock.now();
  // A clock reading before shown_at counts as zero elapsed. Ready 500 ms after showing, the wait
  // below is 2000 - 500 = 1500 ms.
  const auto elapsed = now > splash->shown_at ? now - splash->shown_at : Clock::Duration::zero();
  if (elapsed < kMinimumShown) co_await clock.sleep_for(kMinimumShown - elapsed);
  command::show_main_window(*app);
  command::WindowHandle* window = app->window(kSplashLabel);
  if (window == nullptr) co_return true;
  if (auto started = window->evaluate_script(kExitScript); !started) {
    log::log_warn(kTarget, "[splash] could not start the fade-out: " + started.error());
  }
  co_await clock.sleep_for(kFade);
  // Looked up again: the window may have been closed by other means during the fade.
  if (command::WindowHandle* still = app->window(kSplashLabel)) {
    if (auto closed = still->close(); !closed) {
      log::log_warn(kTarget, "[splash] could not close the splash window: " + closed.error());
    }
  }
  co_return true;
}

asio::awaitable<CommandAnswer> close_splashscreen(const Invocation& call, command::ManagedState& state,
                                                  std::shared_ptr<Clock> clock) {
  if (auto app = std::static_pointer_cast<command::AppHandle>(call.app_handle)) {
    co_await reveal_main_window(std::move(app), state, *clock);
  }
  // The winning call answers only after the fade and close; a losing one answers at once.
  co_return CommandAnswer::ok("null");
}

void register_splash_commands(Dispatcher& dispatcher, command::ManagedState& state,
                              std::shared_ptr<Clock> clock) {
  dispatcher.add_async("close_splashscreen", [&state, clock = std::move(clock)](const Invocation& call) {
    // The returned task holds its own copy of `clock`, which keeps the clock alive through its
    // waits.
    return close_splashscreen(call, state, clock);
  });
}

}  // namespace benthorix::shell::splash
