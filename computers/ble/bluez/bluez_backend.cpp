/*
 * Builds the BlueZ central on demand and registers that recipe as the one used for "bluez". The
 * adapter name is read from the environment when the factory is called, not when it is made.
 */
#include "computers/ble/bluez/bluez_backend.hpp"

#include <string_view>

#include "shell/core/log/logger.hpp"

namespace benthorix::computers::bluez {

ble::BackendFactory bluez_backend(ble::Getenv getenv, asio::any_io_executor executor,
                                  std::shared_ptr<shell::Clock> clock, BluezOptions options) {
  return [getenv = std::move(getenv), executor = std::move(executor), clock = std::move(clock),
          options = std::move(options)]() -> std::expected<ble::CreatedCentral, std::string> {
    // Works on a copy, so that the factory can be called again and a later call starts from the
    // original options.
    BluezOptions chosen = options;
    // An unset or empty variable leaves the adapter from the options, or none, in place.
    if (const char* adapter = getenv("BENTHORIX_BLE_ADAPTER"); adapter != nullptr && *adapter != '\0') {
      chosen.adapter = adapter;
    }
    auto central = make_bluez_central(executor, clock, std::move(chosen));
    if (!central) {
      shell::log::log_warn("benthorix_lib::ble", "[ble] BlueZ is unavailable: " + central.error());
      return std::unexpected(std::move(central.error()));
    }
    return ble::CreatedCentral{std::move(*central), std::nullopt};
  };
}

void install_bluez() {
  ble::install_bluez_backend([](ble::Getenv getenv, asio::any_io_executor executor,
                                std::shared_ptr<shell::Clock> clock) {
    // No options are passed on, so the defaults of BluezOptions apply.
    return bluez_backend(std::move(getenv), std::move(executor), std::move(clock));
  });
}

}  // namespace benthorix::computers::bluez
