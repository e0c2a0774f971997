#pragma once

#include <string>
#include <vector>

#include "computers/commands/ble_context.hpp"
#include "shell/core/dispatch/dispatcher.hpp"
#include "shell/core/dispatch/invocation.hpp"
#include "shell/core/runtime/asio.hpp"

// The Garmin sync in three steps: start (connect, handshake, list, open the session), one download
// per call, finish.
namespace benthorix::computers::garmin {

// garmin_start_sync: {"manifest", "remaining"}: every listed file's manifest entry and the number of
// files queued (those whose manifest id is not in `skip_ids`, exact text). Replaces any session.
asio::awaitable<shell::CommandAnswer> garmin_start_sync(commands::BleContext& context, std::string address,
                                                        std::vector<std::string> skip_ids);
// garmin_download_next: {"manifestId", "pairs"} of the next queued file, null when none is left, or
// "No active Garmin sync". A failed download is retried once after a reconnect and handshake.
asio::awaitable<shell::CommandAnswer> garmin_download_next(commands::BleContext& context);
// garmin_finish_sync: ends the session, releasing its link; null, never an error.
asio::awaitable<shell::CommandAnswer> garmin_finish_sync(commands::BleContext& context);

// The commands with their arguments read from `call` before anything else runs.
asio::awaitable<shell::CommandAnswer> run_garmin_start_sync(commands::BleContext& context, const shell::Invocation& call);
asio::awaitable<shell::CommandAnswer> run_garmin_download_next(commands::BleContext& context, const shell::Invocation& call);
asio::awaitable<shell::CommandAnswer> run_garmin_finish_sync(commands::BleContext& context, const shell::Invocation& call);

// Registers the three sync commands on the process's Bluetooth context.
void register_garmin_sync_commands(shell::Dispatcher& dispatcher);

}  // namespace benthorix::computers::garmin
