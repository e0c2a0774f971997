#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include <asio/any_io_executor.hpp>

#include "computers/ble/ble_plugin.hpp"
#include "shell/core/clock/clock.hpp"

namespace benthorix::computers::ble {

enum class BleBackendKind { Bluez, Simulated };

// The backend that a BENTHORIX_BLE_BACKEND value names: unset, empty or "bluez" is BlueZ,
// "simulated" the simulated central; any other value is refused with a text naming it.
std::expected<BleBackendKind, std::string> ble_backend_named(const char* value);

// The backend of this process, chosen when the plug-in is created from BENTHORIX_BLE_BACKEND
// (read through `getenv`). BlueZ is not built yet: its creation fails. "simulated" is the
// demonstration world on `executor` and `clock`. Another value fails and logs one warning.
BackendFactory environment_backend(std::function<const char*(const char*)> getenv, asio::any_io_executor executor,
                                   std::shared_ptr<shell::Clock> clock);

}  // namespace benthorix::computers::ble
