/*
 * Brings the main window to the front as far as possible, logging failures instead of returning
 * them. A missing window or a failed show is an error, while a failed un-minimize or focus is only
 * a warning.
 */
#include "shell/gtk/command/main_window.hpp"

#include "shell/core/log/logger.hpp"

namespace benthorix::shell::command {

namespace {
constexpr std::string_view kTarget = "benthorix_lib::splash";
}

void show_main_window(AppHandle& app) {
  WindowHandle* main = app.window("main");
  if (main == nullptr) {
    log::log_error(kTarget, "[splash] no `main` window to reveal");
    return;
  }
  const auto minimized = main->is_minimized();
  // A failed query counts as not minimized and is not logged; showing the window is still tried.
  if (minimized.value_or(false)) {
    if (auto done = main->unminimize(); !done) {
      log::log_warn(kTarget, "[splash] could not un-minimize the main window: " + done.error());
    }
  }
  if (auto done = main->show(); !done) {
    log::log_error(kTarget, "[splash] could not show the main window: " + done.error());
  }
  if (auto done = main->set_focus(); !done) {
    log::log_warn(kTarget, "[splash] could not focus the main window: " + done.error());
  }
}

}  // namespace benthorix::shell::command
