#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "computers/ble/ble_central.hpp"
#include "shell/core/clock/clock.hpp"
#include "shell/core/runtime/asio.hpp"

// The Bluetooth LE central over BlueZ's D-Bus API (org.bluez on the system bus). Its header keeps
// GLib out, so that the executables that install it need no GLib include path.
namespace benthorix::computers::bluez {

struct BluezOptions {
  // The adapter's name ("hci0"); none takes the first adapter BlueZ lists.
  std::optional<std::string> adapter;
  // The bus; none is the system bus as GIO finds it (DBUS_SYSTEM_BUS_ADDRESS is honoured).
  std::optional<std::string> bus_address;
  std::chrono::milliseconds call_bound{10'000};     // each D-Bus call
  std::chrono::milliseconds connect_bound{10'000};  // each Device1.Connect
  std::chrono::milliseconds resolve_bound{10'000};  // ServicesResolved after a connect
  std::chrono::milliseconds retry_delay{1'000};     // between connect attempts
  // Called as each D-Bus call starts; the value lives until the call's result has been posted.
  // Tests on a virtual clock hold the clock still with it while the bus answers.
  std::function<std::shared_ptr<void>()> hold_while_calling;
};

class BluezCentral : public ble::BleCentral {
 public:
  // Blocks until every signal that BlueZ sent before this call has reached the central's cache
  // (one round trip on the bus), so that a test sees the cache the way BlueZ left it.
  virtual void settle() = 0;
};

// Opens the bus, reads BlueZ's objects and picks the adapter; blocks up to the call bound. Fails
// with a text for the log when there is no bus, no BlueZ, no adapter or no adapter of that name.
// Results are posted to `executor`; timers run on `clock`.
std::expected<std::shared_ptr<BluezCentral>, std::string> make_bluez_central(asio::any_io_executor executor,
                                                                            std::shared_ptr<shell::Clock> clock,
                                                                            BluezOptions options);

}  // namespace benthorix::computers::bluez
