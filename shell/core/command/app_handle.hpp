#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "shell/core/plugins/plugin.hpp"

namespace benthorix::shell::command {

// A window of the application as commands see it; each request is carried out on the main thread.
// Failures are the toolkit's texts.
class WindowHandle {
 public:
  virtual ~WindowHandle() = default;
  virtual std::expected<bool, std::string> is_minimized() = 0;
  virtual std::expected<bool, std::string> is_visible() = 0;
  virtual std::expected<void, std::string> unminimize() = 0;
  virtual std::expected<void, std::string> show() = 0;
  virtual std::expected<void, std::string> set_focus() = 0;
  virtual std::expected<void, std::string> evaluate_script(std::string_view script) = 0;
  virtual std::expected<void, std::string> close() = 0;
};

// The application as commands see it: its windows by label, and the plugins registered late.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // The window with this label, or nullptr; the pointer stays valid while the window exists.
  virtual WindowHandle* window(std::string_view label) = 0;
  // Registers a plugin after start-up (the Bluetooth LE plugin, on first use) and sets it up;
  // fails with the framework's text.
  virtual std::expected<void, std::string> register_plugin(std::unique_ptr<plugins::Plugin> plugin) = 0;
};

}  // namespace benthorix::shell::command

#include <memory>

#include "shell/core/dispatch/invocation.hpp"

namespace benthorix::shell::command {

// The opaque application handle of an invocation, as the desktop host fills it: a
// std::shared_ptr<AppHandle>. nullptr when the call came from no window (the command line).
inline AppHandle* app_of(const Invocation& call) { return static_cast<AppHandle*>(call.app_handle.get()); }

// The handle to put into an invocation for `app`.
inline std::shared_ptr<void> handle_for(std::shared_ptr<AppHandle> app) { return app; }

}  // namespace benthorix::shell::command
