#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "computers/commands/ble_context.hpp"
#include "computers/garmin/garmin_sync.hpp"
#include "computers/garmin/protocol/watch_link.hpp"
#include "shell/core/runtime/asio.hpp"

// What every Garmin command shares: the link to one watch, brought up, handshaken and released.
namespace benthorix::computers::garmin {

inline constexpr std::string_view kGarminCommandsTarget = "benthorix_lib::garmin::commands";

// The deadlines of the watch steps, each fixed when its step starts.
inline constexpr std::chrono::seconds kHandshakeLimit{30};
inline constexpr std::chrono::seconds kListingLimit{120};
inline constexpr std::chrono::seconds kDownloadLimit{330};

using GarminResult = std::expected<void, std::string>;

// Brings up the connection to the watch at `address`: nothing when it is the connected device;
// otherwise another device is disconnected (within 5 s) and after 300 ms a 5000 ms scan for the
// FE1F service lets the adapter see the watch, which is then connected. Fails with the handler's or
// the plug-in's text. The caller holds DEVICE_LOCK.
asio::awaitable<GarminResult> ensure_garmin_connected(commands::BleContext& context, const std::string& address);

// The GFDI handshake over the connected watch within 30 s; fails with `timeout_text` past it, or
// with the handler's or the handshake's text.
asio::awaitable<protocol::LinkResult<protocol::WatchLink>> garmin_handshake(commands::BleContext& context,
                                                                            std::string_view timeout_text);

// `list_watch_files` within 120 s; fails with "Dive listing timed out" past it, or the listing's text.
asio::awaitable<protocol::LinkResult<std::vector<WatchFileEntry>>> list_files_in_time(commands::BleContext& context,
                                                                                      protocol::WatchLink& link);
// One manifest entry per listed file, in order: a FileSync file at position i of n gets dive number
// n - i; a legacy file its record's entry. Keys in byte order.
nlohmann::json listing_manifest(const std::vector<WatchFileEntry>& files);

// Tells the watch the host is done (`Message5030` 00 00, its failure ignored), then stops its
// notifications. Fails with the handler's or the unsubscribe's text; every caller ignores it.
asio::awaitable<GarminResult> release_garmin_link(commands::BleContext& context, protocol::WatchLink& link);

// Releases an ended session's watch link, ignoring the outcome, and drops the session. The caller
// holds DEVICE_LOCK, so the release never cuts into a command that uses the watch.
asio::awaitable<void> release_ended_garmin_session(commands::BleContext& context, GarminSyncSession session);

}  // namespace benthorix::computers::garmin
