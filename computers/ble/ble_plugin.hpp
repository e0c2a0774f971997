#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "computers/ble/ble_central.hpp"
#include "shell/core/command/app_handle.hpp"
#include "shell/core/plugins/plugin.hpp"

namespace benthorix::computers::ble {

// The plug-in's one handler per process: empty until the plug-in has been created.
class BleHandlerSlot {
 public:
  // The handler, or "Handler not initialized" before the plug-in was created.
  std::expected<std::shared_ptr<BleCentral>, std::string> lookup() const;
  bool has_handler() const;
  void store(std::shared_ptr<BleCentral> central);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<BleCentral> central_;
};

// The Bluetooth LE plug-in as the application holds it: kind "ble". It answers no page call, so the
// page cannot reach the link around the device lock; the device commands are the only way in.
class BlePlugin final : public shell::plugins::Plugin {
 public:
  explicit BlePlugin(std::optional<std::string> setup_error = std::nullopt) : setup_error_(std::move(setup_error)) {}
  std::string_view kind() const override { return "ble"; }
  std::expected<void, std::string> setup(shell::plugins::PluginHost& host) override;

 private:
  std::optional<std::string> setup_error_;
};

// What a backend gives at creation: the central, and a set-up failure to report at registration
// (the simulated backend's knob).
struct CreatedCentral {
  std::shared_ptr<BleCentral> central;
  std::optional<std::string> setup_error;
};
// Makes the central, blocking while it sets its adapter up; failures are values.
using BackendFactory = std::function<std::expected<CreatedCentral, std::string>()>;

// Creates the plug-in with the application handle (blocking): on success the handler is in
// `slot` and the plug-in is returned for registration; on failure nothing is stored.
std::expected<std::unique_ptr<shell::plugins::Plugin>, std::string> create_ble_plugin(
    const std::shared_ptr<shell::command::AppHandle>& app, BleHandlerSlot& slot, const BackendFactory& backend);

}  // namespace benthorix::computers::ble
