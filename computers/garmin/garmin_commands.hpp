#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "computers/commands/ble_context.hpp"
#include "shell/core/dispatch/dispatcher.hpp"
#include "shell/core/dispatch/invocation.hpp"
#include "shell/core/runtime/asio.hpp"

// The single-shot Garmin watch commands: connect, disconnect, list, download one file, scan.
namespace benthorix::computers::garmin {

// connect_garmin: null once the watch at `address` is connected, under DEVICE_LOCK.
asio::awaitable<shell::CommandAnswer> connect_garmin(commands::BleContext& context, std::string address);
// disconnect_garmin: ends any sync session (its link released under DEVICE_LOCK), then drops the
// connection within 5 s ("BLE disconnect timed out"); null, also when nothing is connected.
asio::awaitable<shell::CommandAnswer> disconnect_garmin(commands::BleContext& context);
// list_garmin_dives: the manifest entries of the watch's dive files, as garmin_start_sync lists them.
asio::awaitable<shell::CommandAnswer> list_garmin_dives(commands::BleContext& context, std::string address);
// download_garmin_dive: the dive pairs of the file at `record_address` (16 bytes: a FileSync file by
// its keys; 2 to 15: legacy file index; fewer: "record address too short for a Garmin file index");
// [] for a file that is not FIT. The sync session is neither read nor changed.
asio::awaitable<shell::CommandAnswer> download_garmin_dive(commands::BleContext& context, std::string address,
                                                           std::vector<std::uint8_t> record_address);
// scan_for_garmin: the watches advertising FE1F within `timeout_ms`, the last record per address,
// sorted by name byte by byte.
asio::awaitable<shell::CommandAnswer> scan_for_garmin(commands::BleContext& context, std::uint64_t timeout_ms);

// The commands with their arguments read from `call` before anything else runs.
asio::awaitable<shell::CommandAnswer> run_connect_garmin(commands::BleContext& context, const shell::Invocation& call);
asio::awaitable<shell::CommandAnswer> run_disconnect_garmin(commands::BleContext& context, const shell::Invocation& call);
asio::awaitable<shell::CommandAnswer> run_list_garmin_dives(commands::BleContext& context, const shell::Invocation& call);
asio::awaitable<shell::CommandAnswer> run_download_garmin_dive(commands::BleContext& context, const shell::Invocation& call);
asio::awaitable<shell::CommandAnswer> run_scan_for_garmin(commands::BleContext& context, const shell::Invocation& call);

// Registers the Garmin watch and sync commands on the process's Bluetooth context.
void register_garmin_commands(shell::Dispatcher& dispatcher);

}  // namespace benthorix::computers::garmin
