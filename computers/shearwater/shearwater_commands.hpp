#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "computers/commands/ble_context.hpp"
#include "shell/core/dispatch/invocation.hpp"
#include "shell/core/runtime/asio.hpp"

// The Shearwater transfer commands, each under DEVICE_LOCK with its session closed whatever the
// outcome.
namespace benthorix::computers::shearwater {

// get_manifest: the JSON array of the computer's stored dives, within 40 s of the session opening.
asio::awaitable<shell::CommandAnswer> get_manifest(commands::BleContext& context, std::string address);

// download_dive: the DiveLog of the dive at `record_address` (exactly 4 bytes, checked after the
// connect), within 120 s of the session opening.
asio::awaitable<shell::CommandAnswer> download_dive(commands::BleContext& context, std::string address,
                                                    std::vector<std::uint8_t> record_address);

// disconnect_computer: sends the close command and unsubscribes (outcomes ignored), then takes the
// link down within 5 s; null at once when nothing is connected.
asio::awaitable<shell::CommandAnswer> disconnect_computer(commands::BleContext& context);

}  // namespace benthorix::computers::shearwater
