#pragma once

#include <string>

#include <asio/awaitable.hpp>

#include "computers/commands/ble_context.hpp"
#include "shell/core/dispatch/invocation.hpp"

// The Shearwater transfer commands, each under DEVICE_LOCK with its session closed whatever the
// outcome.
namespace benthorix::computers::shearwater {

// get_manifest: the JSON array of the computer's stored dives, within 40 s of the session opening.
asio::awaitable<shell::CommandAnswer> get_manifest(commands::BleContext& context, std::string address);

}  // namespace benthorix::computers::shearwater
