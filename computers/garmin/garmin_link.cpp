/*
 * Connects to one watch, runs the handshake and the listing on it under deadlines, turns a listing
 * into manifest JSON and lets the link go again. garmin_handshake needs the connection that
 * ensure_garmin_connected leaves; the WatchLink it returns is passed on to list_files_in_time and
 * at the end to release_garmin_link. Failures travel as text: a passed deadline is given its
 * wording here, while a step's own result goes through unchanged.
 */
#include "computers/garmin/garmin_link.hpp"

#include <utility>

#include <fmt/format.h>

#include "computers/ble/deadline.hpp"
#include "computers/commands/ble_link.hpp"
#include "computers/commands/scan.hpp"
#include "computers/garmin/dive_records.hpp"
#include "computers/garmin/protocol/gfdi_message.hpp"
#include "computers/garmin/protocol/watch_files.hpp"
#include "shell/core/log/logger.hpp"

namespace benthorix::computers::garmin {

using namespace std::chrono_literals;

asio::awaitable<GarminResult> ensure_garmin_connected(commands::BleContext& context, const std::string& address) {
  auto looking_up = commands::get_ble_handler(context);
  auto handler = co_await std::move(looking_up);
  if (!handler) co_return std::unexpected(std::move(handler.error()));
  std::shared_ptr<ble::BleCentral> central = std::move(*handler);
  if (central->is_connected()) {
    // Being connected does not say to which device, so the address is checked before the link is
    // reused.
    if (commands::ble_link_is_up(context, address)) co_return GarminResult{};
    shell::log::log_info(kGarminCommandsTarget, fmt::format("[garmin] connected elsewhere; disconnecting before {}", address));
    auto disconnecting = central->disconnect();
    // The wait is bounded and its result dropped: whether the disconnect succeeds, fails or runs
    // out of time, the pause and the scan still follow.
    auto bounded = ble::with_deadline(*context.clock, ble::Deadline::after(*context.clock, commands::kDisconnectLimit),
                                      std::move(disconnecting));
    (void)co_await std::move(bounded);
    auto settling = context.clock->sleep_for(300ms);
    co_await std::move(settling);
  }
  ble::ScanFilter filter = ble::OneService{std::string(commands::kGarminService)};
  auto scanning = commands::collect_discovery(*central, *context.clock, 16, 5000, std::move(filter));
  auto seen = co_await std::move(scanning);
  // Only a failed scan stops here. What was seen is not examined, so connect is tried in any case
  // and its error reaches the caller.
  if (!seen) co_return std::unexpected(std::move(seen.error()));
  auto connecting = central->connect(address);
  auto connected = co_await std::move(connecting);
  if (!connected) co_return std::unexpected(std::move(connected.error().text));
  co_return GarminResult{};
}

asio::awaitable<protocol::LinkResult<protocol::WatchLink>> garmin_handshake(commands::BleContext& context,
                                                                            std::string_view timeout_text) {
  // The handshake asks the context's handler itself and fails with its text.
  auto shaking = protocol::gfdi_handshake(context);
  auto bounded = ble::with_deadline(*context.clock, ble::Deadline::after(*context.clock, kHandshakeLimit), std::move(shaking));
  auto shaken = co_await std::move(bounded);
  // The outer result fails when the deadline passes; the inner one holds the link or the
  // handshake's own text and is moved on as it is.
  if (!shaken) co_return std::unexpected(std::string(timeout_text));
  co_return std::move(*shaken);
}

nlohmann::json listing_manifest(const std::vector<WatchFileEntry>& files) {
  nlohmann::json manifest = nlohmann::json::array();
  const std::size_t n = files.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (const auto* listed = std::get_if<FileSyncEntry>(&files[i])) {
      // Of three files the first gets number 3 and the last 1. Legacy files in the list count
      // towards n and the position too.
      manifest.push_back(records::manifest_entry_sorted_json(manifest_entry_from_listing(*listed, static_cast<std::uint32_t>(n - i))));
    } else {
      manifest.push_back(records::manifest_entry_sorted_json(manifest_entry_from_record(std::get<LegacyDirectoryEntry>(files[i]))));
    }
  }
  return manifest;
}

asio::awaitable<protocol::LinkResult<std::vector<WatchFileEntry>>> list_files_in_time(commands::BleContext& context,
                                                                                      protocol::WatchLink& link) {
  auto listing = protocol::list_watch_files(link);
  auto bounded = ble::with_deadline(*context.clock, ble::Deadline::after(*context.clock, kListingLimit), std::move(listing));
  auto listed = co_await std::move(bounded);
  if (!listed) co_return std::unexpected(std::string("Dive listing timed out"));
  co_return std::move(*listed);
}

asio::awaitable<GarminResult> release_garmin_link(commands::BleContext& context, protocol::WatchLink& link) {
  const protocol::Bytes payload = {0x00, 0x00};
  // The notice goes out before the unsubscribe, while the watch's notifications are still
  // subscribed.
  auto noticing = protocol::send_gfdi_message(link, protocol::GfdiMessageKind::Message5030, 5030, payload);
  (void)co_await std::move(noticing);
  auto looking_up = commands::get_ble_handler(context);
  auto handler = co_await std::move(looking_up);
  if (!handler) co_return std::unexpected(std::move(handler.error()));
  auto unsubscribing = (*handler)->unsubscribe(std::string(protocol::kWatchNotify));
  auto unsubscribed = co_await std::move(unsubscribing);
  if (!unsubscribed) co_return std::unexpected(std::move(unsubscribed.error().text));
  co_return GarminResult{};
}

// Taking the session by value keeps it in this coroutine's frame, so the reference to its link
// stays valid until the release has finished.
asio::awaitable<void> release_ended_garmin_session(commands::BleContext& context, GarminSyncSession session) {
  auto releasing = release_garmin_link(context, session.link);
  (void)co_await std::move(releasing);
}

}  // namespace benthorix::computers::garmin
