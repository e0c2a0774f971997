/*
 * Serves the three commands of a Garmin sync: start connects and lists the watch's files, download
 * fetches the next wanted one, and finish ends the session. Between calls the address, the link
 * and the queue of pending files live in the context's session slot, behind its own mutex, while
 * the device lock keeps work on the device to one command at a time. A start has to succeed before
 * a download can. Start and download both take the device lock before the session mutex, and that
 * order must stay the same to rule out a deadlock.
 */
#include "computers/garmin/sync_commands.hpp"

#include <unordered_set>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "computers/ble/deadline.hpp"
#include "computers/garmin/dive_records.hpp"
#include "computers/garmin/garmin_link.hpp"
#include "computers/garmin/garmin_manifest.hpp"
#include "computers/garmin/listed_file.hpp"
#include "computers/garmin/protocol/watch_files.hpp"
#include "engine/core/json_writer.hpp"
#include "engine/input/value_readers.hpp"
#include "shell/core/dispatch/command_args.hpp"
#include "shell/core/log/logger.hpp"

namespace benthorix::computers::garmin {

using shell::CommandAnswer;

namespace {

asio::awaitable<protocol::LinkResult<std::vector<nlohmann::json>>> download_in_time(commands::BleContext& context,
                                                                                    protocol::WatchLink& link,
                                                                                    const WatchFileEntry& file) {
  auto downloading = download_listed_file(link, file);
  // One deadline covers the whole file, not each wait within it.
  auto bounded = ble::with_deadline(*context.clock, ble::Deadline::after(*context.clock, kDownloadLimit), std::move(downloading));
  auto downloaded = co_await std::move(bounded);
  // Two results are nested: the outer one fails when the deadline passes, and the inner one,
  // returned below, carries the download's own error or its records.
  if (!downloaded) co_return std::unexpected(std::string("Dive download timed out"));
  co_return std::move(*downloaded);
}

std::string write_batch(const std::string& manifest_id, std::vector<nlohmann::json> pairs) {
  nlohmann::json batch;
  batch["manifestId"] = manifest_id;
  batch["pairs"] = nlohmann::json(std::move(pairs));
  // Readers can rely on an array: a file without pairs gives [] and not null.
  if (!batch["pairs"].is_array()) batch["pairs"] = nlohmann::json::array();
  return engine::core::write_json(batch);
}

}  // namespace

asio::awaitable<CommandAnswer> garmin_start_sync(commands::BleContext& context, std::string address,
                                                 std::vector<std::string> skip_ids) {
  shell::log::log_info(kGarminCommandsTarget,
                       fmt::format("[garmin] garmin_start_sync - {} ({} cached)", address, skip_ids.size()));
  auto locking = context.device_lock.get().lock();
  // Held until the command returns, so no other holder of the device lock can interleave with the
  // connection, the handshake or the listing.
  auto device_lock = co_await std::move(locking);
  auto connecting = ensure_garmin_connected(context, address);
  auto connected = co_await std::move(connecting);
  if (!connected) co_return CommandAnswer::failure(std::move(connected.error()));
  auto shaking = garmin_handshake(context, "Garmin handshake timed out");
  auto link = co_await std::move(shaking);
  if (!link) co_return CommandAnswer::failure(std::move(link.error()));
  // A failed listing drops the new link without a release and leaves any earlier session alone.
  auto listing = list_files_in_time(context, *link);
  auto files = co_await std::move(listing);
  if (!files) co_return CommandAnswer::failure(std::move(files.error()));

  nlohmann::json result;
  // The manifest is built from the full listing, skipped files included, while "remaining" counts
  // only those still to fetch: five files with two of them skipped leave 3.
  result["manifest"] = listing_manifest(*files);
  // Repeated ids collapse here, and ids the watch does not list have no effect.
  const std::unordered_set<std::string> skipped(skip_ids.begin(), skip_ids.end());
  std::deque<WatchFileEntry> pending;
  for (const WatchFileEntry& file : *files) {
    if (!skipped.contains(listed_file_id(file))) pending.push_back(file);
  }
  // Must be read before the queue is moved into the session further down.
  result["remaining"] = static_cast<std::uint64_t>(pending.size());

  // An earlier session is dropped without a release: its watch was disconnected above or has been
  // re-registered by this handshake, so a release now would only reach the new link.
  {
    auto syncing = context.garmin_sync.mutex.get().lock();
    auto sync_lock = co_await std::move(syncing);
    // Replaces any earlier session as a whole. Address, link and queue are moved, so none of them
    // may be used after this.
    context.garmin_sync.session.emplace(GarminSyncSession{std::move(address), std::move(*link), std::move(pending)});
  }
  co_return CommandAnswer::ok(engine::core::write_json(result));
}

asio::awaitable<CommandAnswer> garmin_download_next(commands::BleContext& context) {
  auto locking = context.device_lock.get().lock();
  auto device_lock = co_await std::move(locking);
  auto syncing = context.garmin_sync.mutex.get().lock();
  // Held through the download and the retry, because session refers into the slot and a replaced
  // or taken session would leave it dangling.
  auto sync_lock = co_await std::move(syncing);
  auto& slot = context.garmin_sync.session;
  if (!slot) co_return CommandAnswer::failure("No active Garmin sync");
  GarminSyncSession& session = *slot;
  // The session stays in place, so further calls give the same "null" until it is finished or
  // replaced.
  if (session.pending.empty()) co_return CommandAnswer::ok("null");
  // Taken for good: whatever the answer, the queue is one file shorter.
  const WatchFileEntry file = std::move(session.pending.front());
  session.pending.pop_front();
  // The same id that start compares with skipIds, so a caller can hand it back later to skip this
  // file.
  const std::string manifest_id = listed_file_id(file);

  auto first_try = download_in_time(context, session.link, file);
  auto first = co_await std::move(first_try);
  if (first) co_return CommandAnswer::ok(write_batch(manifest_id, std::move(*first)));
  shell::log::log_warn(kGarminCommandsTarget,
                       fmt::format("[garmin] download failed ({}); reconnecting and retrying", first.error()));
  // Any failure, timeout included, gets one retry on a fresh connection. If reconnecting or the
  // new handshake fails, the session keeps its old link and the next call moves on to the
  // following file.
  auto connecting = ensure_garmin_connected(context, session.address);
  auto connected = co_await std::move(connecting);
  if (!connected) co_return CommandAnswer::failure(std::move(connected.error()));
  auto shaking = garmin_handshake(context, "Garmin reconnect handshake timed out");
  auto link = co_await std::move(shaking);
  if (!link) co_return CommandAnswer::failure(std::move(link.error()));
  // Stored before the retry, so later downloads use the new link too, even when this file fails
  // again. The old link's handle and queue belong to the previous registration and subscription.
  session.link = std::move(*link);
  auto second_try = download_in_time(context, session.link, file);
  auto second = co_await std::move(second_try);
  // The caller sees the second error; the first is only in the log.
  if (!second) co_return CommandAnswer::failure(std::move(second.error()));
  co_return CommandAnswer::ok(write_batch(manifest_id, std::move(*second)));
}

asio::awaitable<CommandAnswer> garmin_finish_sync(commands::BleContext& context) {
  shell::log::log_info(kGarminCommandsTarget, "[garmin] garmin_finish_sync");
  // GARMIN_SYNC alone, let go before DEVICE_LOCK is asked for.
  auto taking = take_garmin_sync_session(context.garmin_sync);
  auto ended = co_await std::move(taking);
  // Without a session there is nothing to release and the command still succeeds, so finishing
  // twice is no error.
  if (ended) {
    auto locking = context.device_lock.get().lock();
    auto device_lock = co_await std::move(locking);
    auto releasing = release_ended_garmin_session(context, std::move(*ended));
    co_await std::move(releasing);
  }
  co_return CommandAnswer::ok("null");
}

asio::awaitable<CommandAnswer> run_garmin_start_sync(commands::BleContext& context, const shell::Invocation& call) {
  // Both arguments are read before anything touches the device. If both are bad, the address error
  // is the one reported.
  auto address = shell::read_arg(call, "address", engine::input::read_string);
  if (!address) co_return CommandAnswer::failure(std::move(address.error()));
  auto skip_ids = shell::read_arg(call, "skipIds", engine::input::read_list<engine::input::read_string>);
  if (!skip_ids) co_return CommandAnswer::failure(std::move(skip_ids.error()));
  auto running = garmin_start_sync(context, std::move(*address), std::move(*skip_ids));
  co_return co_await std::move(running);
}

asio::awaitable<CommandAnswer> run_garmin_download_next(commands::BleContext& context, const shell::Invocation& call) {
  (void)call;  // no arguments
  auto running = garmin_download_next(context);
  co_return co_await std::move(running);
}

asio::awaitable<CommandAnswer> run_garmin_finish_sync(commands::BleContext& context, const shell::Invocation& call) {
  (void)call;  // no arguments
  auto running = garmin_finish_sync(context);
  co_return co_await std::move(running);
}

namespace {

// Not a coroutine itself: it returns the inner awaitable, which reads the arguments once it runs,
// so the caller must keep the invocation alive until then.
asio::awaitable<CommandAnswer> start_sync_command(const shell::Invocation& call) {
  return run_garmin_start_sync(commands::process_ble_context(), call);
}
asio::awaitable<CommandAnswer> download_next_command(const shell::Invocation& call) {
  return run_garmin_download_next(commands::process_ble_context(), call);
}
asio::awaitable<CommandAnswer> finish_sync_command(const shell::Invocation& call) {
  return run_garmin_finish_sync(commands::process_ble_context(), call);
}

}  // namespace

// Binds the commands to the process-wide context; the run_ functions take the context as a
// parameter and so work with another one.
void register_garmin_sync_commands(shell::Dispatcher& dispatcher) {
  dispatcher.add_async("garmin_start_sync", start_sync_command);
  dispatcher.add_async("garmin_download_next", download_next_command);
  dispatcher.add_async("garmin_finish_sync", finish_sync_command);
}

}  // namespace benthorix::computers::garmin
