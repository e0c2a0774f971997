#pragma once

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/core/clock/clock.hpp"
#include "shell/core/command/app_handle.hpp"
#include "shell/core/dispatch/dispatcher.hpp"
#include "shell/core/runtime/asio.hpp"
#include "shell/gtk/command/managed_state.hpp"

// The splash window: up from the setup hook until the interface is ready (or 12 s have passed),
// at least 2 s, then faded out over the revealed main window. Logs under benthorix_lib::splash.
namespace benthorix::shell::splash {

inline constexpr std::string_view kSplashLabel = "splashscreen";
inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::chrono::milliseconds kMinimumShown{2000};
inline constexpr std::chrono::milliseconds kFallbackDelay{12000};
// Equal to the splash page's exit transition.
inline constexpr std::chrono::milliseconds kFade{380};
// Does nothing on a page that has not defined the function.
inline constexpr std::string_view kExitScript = "window.__benthorixExit && window.__benthorixExit()";

// How the splash window is built; every option not here keeps the host's default.
struct SplashWindowOptions {
  std::string_view label;
  std::string_view page;
  std::string_view title;
  int width;  // inner size, logical pixels
  int height;
  bool is_centred;
  bool is_resizable;
  bool is_minimizable;
  bool is_maximizable;
  bool is_closable;
  bool is_decorated;
  bool has_shadow;
  bool is_always_on_top;
  bool is_in_taskbar;
  bool takes_focus;
  bool is_visible;
  bool is_transparent;
};

inline constexpr SplashWindowOptions kSplashWindow{
    .label = kSplashLabel,
    .page = "splashscreen.html",
    .title = "Benthorix",
    .width = 520,
    .height = 360,
    .is_centred = true,
    .is_resizable = false,
    .is_minimizable = false,
    .is_maximizable = false,
    .is_closable = true,
    .is_decorated = false,
    .has_shadow = true,
    .is_always_on_top = true,
    .is_in_taskbar = false,
    .takes_focus = true,
    .is_visible = true,
    .is_transparent = false,
};

// Managed state, placed once the splash window exists.
struct SplashState {
  explicit SplashState(Clock::TimePoint shown) : shown_at(shown) {}
  // When the splash had been created and its menu removed.
  const Clock::TimePoint shown_at;
  // Set by the first reveal, never reset.
  std::atomic<bool> revealed{false};
};

// What the splash steps of the setup hook ask of the host.
struct SplashHost {
  // Builds the window kSplashWindow describes; fails with the toolkit's text.
  std::function<std::expected<void, std::string>()> build_window;
  // Removes the application menu that the window received by default.
  std::function<std::expected<void, std::string>()> remove_menu;
  // Starts a task on the async runtime without waiting for it.
  std::function<void(asio::awaitable<void>)> spawn;
};

// The splash steps of the setup hook: builds the splash, strips its menu, places SplashState and
// starts splash_fallback. When the splash cannot be built, "main" is shown at once instead and
// nothing is placed or started. Never fails.
void setup_splash(std::shared_ptr<command::AppHandle> app, command::ManagedState& state,
                  std::shared_ptr<Clock> clock, const SplashHost& host);

// Waits 12 s, then reveals; logs a warning when it was this task that revealed.
asio::awaitable<void> splash_fallback(std::shared_ptr<command::AppHandle> app, command::ManagedState& state,
                                      std::shared_ptr<Clock> clock);

// Reveals "main" once: waits until the splash has been up 2 s, shows "main", starts the splash
// page's fade-out, waits kFade and closes the splash. true when this call revealed; false when
// another call was first (nothing touched), or without SplashState (then "main" is shown again).
asio::awaitable<bool> reveal_main_window(std::shared_ptr<command::AppHandle> app, command::ManagedState& state,
                                         Clock& clock);

// The command `close_splashscreen`: reveals with the caller's application and answers null.
asio::awaitable<CommandAnswer> close_splashscreen(const Invocation& call, command::ManagedState& state,
                                                  std::shared_ptr<Clock> clock);

// Registers `close_splashscreen` on `state` (which outlives the dispatcher) and `clock`.
void register_splash_commands(Dispatcher& dispatcher, command::ManagedState& state,
                              std::shared_ptr<Clock> clock);

}  // namespace benthorix::shell::splash
