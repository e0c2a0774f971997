#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "computers/ble/ble_central.hpp"
#include "computers/commands/ble_context.hpp"
#include "shell/core/dispatch/invocation.hpp"
#include "shell/core/runtime/asio.hpp"

// Bluetooth link management: the plug-in's handler, the link to one dive computer, and the two
// link commands.
namespace benthorix::computers::commands {

inline constexpr std::string_view kCommandsTarget = "benthorix_lib::shearwater::commands";
inline constexpr std::string_view kShearwaterService = "FE25C237-0ECE-443C-B0AA-E02033E7029D";

// The bound of a disconnect that this subsystem waits for.
inline constexpr std::chrono::seconds kDisconnectLimit{5};

using HandlerResult = std::expected<std::shared_ptr<ble::BleCentral>, std::string>;
using LinkResult = std::expected<void, std::string>;

// The plug-in's handler, creating and registering the plug-in on first use (once, however many
// callers race). Fails with "Bluetooth is not ready yet" before APP_HANDLE is stored, "Bluetooth is
// unavailable on this device" when creation fails (nothing is stored), or the registration's text.
asio::awaitable<HandlerResult> get_ble_handler(BleContext& context);

// Whether `address` (exact bytes) is the connected device; never creates the plug-in, never fails.
bool ble_link_is_up(BleContext& context, std::string_view address);

// Brings the link up to the Shearwater computer at `address`: nothing when it is the connected
// device; otherwise another device is disconnected (within 5 s), a 5 s scan lets the adapter see
// the computer, and it is connected. Fails with the handler's or the plug-in's text. The caller
// holds DEVICE_LOCK.
asio::awaitable<LinkResult> ensure_shearwater_connected(BleContext& context, const std::string& address);

// The lists of one discovery: started with a channel of `capacity`, received until the channel
// closes or (duration / 200) x 200 ms + 2 s have passed, then the discovery is stopped. Fails only
// when the discovery cannot start, with the plug-in's text.
asio::awaitable<std::expected<std::vector<ble::DeviceList>, std::string>> collect_discovery(
    ble::BleCentral& central, shell::Clock& clock, std::size_t capacity, std::uint64_t duration_ms,
    ble::ScanFilter filter);

// connect_device: null once the link to `address` is up, under DEVICE_LOCK.
asio::awaitable<shell::CommandAnswer> connect_device(BleContext& context, std::string address);
// connection_status: whether `address` is the connected device; takes no lock.
asio::awaitable<shell::CommandAnswer> connection_status(BleContext& context, std::string address);

}  // namespace benthorix::computers::commands
