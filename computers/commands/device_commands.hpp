#pragma once

#include "computers/commands/ble_context.hpp"
#include "shell/core/dispatch/dispatcher.hpp"
#include "shell/core/runtime/asio.hpp"

namespace benthorix::computers::commands {

// Registers the dive-computer commands on the process's Bluetooth context. Each reads its named
// arguments before anything else runs.
void register_device_commands(shell::Dispatcher& dispatcher);

// The commands' bodies on a given context, arguments read from `call` (tests use their own context).
asio::awaitable<shell::CommandAnswer> run_connect_device(BleContext& context, const shell::Invocation& call);
asio::awaitable<shell::CommandAnswer> run_connection_status(BleContext& context, const shell::Invocation& call);
asio::awaitable<shell::CommandAnswer> run_get_manifest(BleContext& context, const shell::Invocation& call);
asio::awaitable<shell::CommandAnswer> run_download_dive(BleContext& context, const shell::Invocation& call);
asio::awaitable<shell::CommandAnswer> run_scan_all_computers(BleContext& context, const shell::Invocation& call);
asio::awaitable<shell::CommandAnswer> run_scan_for_computers(BleContext& context, const shell::Invocation& call);
asio::awaitable<shell::CommandAnswer> run_disconnect_computer(BleContext& context, const shell::Invocation& call);

}  // namespace benthorix::computers::commands
