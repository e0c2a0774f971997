#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "computers/ble/ble_plugin.hpp"
#include "shell/core/clock/clock.hpp"
#include "shell/core/runtime/asio.hpp"

namespace benthorix::computers::ble {

enum class BleBackendKind { Bluez, Simulated };

// The backend that a BENTHORIX_BLE_BACKEND value names: unset, empty or "bluez" is BlueZ,
// "simulated" the simulated central; any other value is refused with a text naming it.
std::expected<BleBackendKind, std::string> ble_backend_named(const char* value);

using Getenv = std::function<const char*(const char*)>;

// Makes the BlueZ backend's factory. The BlueZ library is the one part of the device code that
// includes D-Bus headers, so only the executables link it and install its maker here.
using BluezBackendMaker =
    std::function<BackendFactory(Getenv getenv, asio::any_io_executor executor, std::shared_ptr<shell::Clock> clock)>;
// Installs the maker that "bluez" uses, replacing an earlier one; call it before the first command.
void install_bluez_backend(BluezBackendMaker maker);

// The backend of this process, chosen when the plug-in is created from BENTHORIX_BLE_BACKEND
// (read through `getenv`). BlueZ is the installed maker's (its creation fails when none is
// installed). "simulated" is the demonstration world on `executor` and `clock`. Another value
// fails and logs one warning.
BackendFactory environment_backend(std::function<const char*(const char*)> getenv, asio::any_io_executor executor,
                                   std::shared_ptr<shell::Clock> clock);

}  // namespace benthorix::computers::ble
