#pragma once

#include "computers/ble/ble_backend.hpp"
#include "computers/ble/bluez/bluez_central.hpp"

namespace benthorix::computers::bluez {

// The BlueZ backend's factory: the adapter named by BENTHORIX_BLE_ADAPTER (read through `getenv`)
// or the first one, with `options`' bounds. A failed creation is logged with its reason.
ble::BackendFactory bluez_backend(ble::Getenv getenv, asio::any_io_executor executor,
                                  std::shared_ptr<shell::Clock> clock, BluezOptions options = {});

// Makes BENTHORIX_BLE_BACKEND=bluez (the default) use this backend; the executables call it first.
void install_bluez();

}  // namespace benthorix::computers::bluez
