/*
 * Keeps the central in a slot guarded by a mutex and creates the plug-in around it. The backend
 * runs first, and only its success fills the slot.
 */
#include "computers/ble/ble_plugin.hpp"

namespace benthorix::computers::ble {

std::expected<std::shared_ptr<BleCentral>, std::string> BleHandlerSlot::lookup() const {
  const std::lock_guard lock(mutex_);
  if (!central_) return std::unexpected(std::string("Handler not initialized"));
  // The caller gets shared ownership, so the central outlives a later store for as long as it is
  // in use.
  return central_;
}

bool BleHandlerSlot::has_handler() const {
  const std::lock_guard lock(mutex_);
  return central_ != nullptr;
}

void BleHandlerSlot::store(std::shared_ptr<BleCentral> central) {
  const std::lock_guard lock(mutex_);
  central_ = std::move(central);
}

std::expected<void, std::string> BlePlugin::setup(shell::plugins::PluginHost& host) {
  (void)host;
  if (setup_error_) return std::unexpected(*setup_error_);
  return {};
}

std::expected<std::unique_ptr<shell::plugins::Plugin>, std::string> create_ble_plugin(
    const std::shared_ptr<shell::command::AppHandle>& app, BleHandlerSlot& slot, const BackendFactory& backend) {
  (void)app;  // the adapter needs nothing of the application; registration does, after this
  // An exception from the backend leaves here before store, so the slot keeps what it had.
  auto created = backend();
  if (!created) return std::unexpected(std::move(created.error()));
  slot.store(std::move(created->central));
  // A set-up failure is only carried along here; setup reports it later.
  return std::make_unique<BlePlugin>(std::move(created->setup_error));
}

}  // namespace benthorix::computers::ble
