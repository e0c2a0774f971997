/*
 * Carries out three user commands: read the manifest, download a dive, and disconnect. Each takes
 * the device lock first and holds it until its coroutine ends, so their exchanges cannot
 * interleave on the one link. The two reads then ensure a connection, open a session, run the
 * transfer under a total time limit, close the session whatever the outcome, and only then turn
 * the result into an answer. Errors travel as text and become a failed CommandAnswer at the end.
 */
#include "computers/shearwater/shearwater_commands.hpp"

#include <fmt/format.h>

#include "computers/ble/deadline.hpp"
#include "computers/commands/ble_link.hpp"
#include "computers/shearwater/err_text.hpp"
#include "computers/shearwater/manifest_entry.hpp"
#include "computers/shearwater/dive_log.hpp"
#include "computers/shearwater/protocol/dive_transfer.hpp"
#include "computers/shearwater/protocol/manifest_transfer.hpp"
#include "engine/core/json_writer.hpp"
#include "shell/core/log/logger.hpp"

namespace benthorix::computers::shearwater {
namespace {

using namespace std::chrono_literals;
using shell::CommandAnswer;

// These limits cover the whole read. They come on top of the limits on single waits, which a slow
// but steady computer would never reach.
constexpr auto kManifestLimit = 40s;
constexpr auto kDiveLimit = 120s;

void log_line(std::string_view message) { shell::log::log_info(commands::kCommandsTarget, message); }

// Fetches and parses in one coroutine, so that a single deadline covers both. Entries keep the
// order in which the blocks delivered them.
asio::awaitable<SessionResult<std::vector<ManifestEntry>>> read_manifest(commands::BleContext& context,
                                                                        const ShearwaterSession& session) {
  auto fetching = fetch_manifest(context, session);
  auto raw = co_await std::move(fetching);
  if (!raw) co_return std::unexpected(std::move(raw.error()));
  std::vector<ManifestEntry> entries;
  entries.reserve(raw->size());
  for (const RawManifestEntry& entry : *raw) entries.push_back(parse_manifest_entry(entry));
  co_return entries;
}

// The transfer and the assembly, both under the 120 s limit.
asio::awaitable<SessionResult<nlohmann::json>> read_dive(commands::BleContext& context, const ShearwaterSession& session,
                                                        std::array<std::uint8_t, 4> record_address) {
  auto fetching = fetch_dive_log(context, session, record_address);
  auto fetched = co_await std::move(fetching);
  if (!fetched) co_return std::unexpected(std::move(fetched.error()));
  // Reaching the last block number is not treated as an error: the records received are still
  // assembled and returned, and only the log tells that the dive may be cut short.
  if (fetched->stopped_at_last_block) {
    shell::log::log_warn(commands::kCommandsTarget,
                         "[ble] download_dive - stopped after block 255 without a final record; the log may be incomplete");
  }
  co_return assemble_dive_log(fetched->records);
}

}  // namespace

asio::awaitable<CommandAnswer> get_manifest(commands::BleContext& context, std::string address) {
  log_line(fmt::format("[ble] get_manifest - acquiring lock for {}", address));
  auto locking = context.device_lock.get().lock();
  // The lock lives in this local until the coroutine returns, on the early failures too. It must
  // be taken before the connection is checked, or another command could change the link in
  // between.
  auto lock = co_await std::move(locking);
  auto linking = commands::ensure_shearwater_connected(context, address);
  if (auto linked = co_await std::move(linking); !linked) co_return CommandAnswer::failure(std::move(linked.error()));
  log_line("[ble] get_manifest - connected, opening session");
  auto opening = open_shearwater_session(context);
  auto session = co_await std::move(opening);
  // No close is needed on this path, because no session was opened.
  if (!session) co_return CommandAnswer::failure(std::move(session.error()));

  auto reading = read_manifest(context, *session);
  // The clock starts here, after the lock, the connection and the session's settle time, so
  // waiting for another command does not use up the 40 s.
  auto bounded = ble::with_deadline(*context.clock, ble::Deadline::after(*context.clock, kManifestLimit),
                                    std::move(reading));
  auto outcome = co_await std::move(bounded);
  // Two layers are merged into one: the outer result tells whether the deadline was met, the inner
  // one whether the read worked. A time-out becomes an ordinary error text, so the code below has
  // one case to handle.
  SessionResult<std::vector<ManifestEntry>> entries =
      outcome ? std::move(*outcome) : std::unexpected(std::string("Manifest download timed out after 40 s"));
  // Runs after success, failure and time-out alike, so the subscription does not outlive the
  // command. Its own result is ignored, to keep the outcome of the read as the answer.
  auto closing = close_shearwater_session(context);
  (void)co_await std::move(closing);
  const std::size_t count = entries ? entries->size() : 0;
  // Logged before the error is moved into the answer below; the other way round, the log would
  // read a moved-from string.
  log_line(fmt::format("[ble] get_manifest - done: {} entries (err={})", count,
                       err_text(entries ? std::nullopt : std::optional(entries.error()))));
  if (!entries) co_return CommandAnswer::failure(std::move(entries.error()));
  co_return CommandAnswer::ok(write_manifest(*entries));
}

// Follows the same steps as get_manifest, with a length check on the record address added and a
// 120 s limit.
asio::awaitable<CommandAnswer> download_dive(commands::BleContext& context, std::string address,
                                             std::vector<std::uint8_t> record_address) {
  log_line(fmt::format("[ble] download_dive - acquiring lock for {}", address));
  auto locking = context.device_lock.get().lock();
  auto lock = co_await std::move(locking);
  auto linking = commands::ensure_shearwater_connected(context, address);
  if (auto linked = co_await std::move(linking); !linked) co_return CommandAnswer::failure(std::move(linked.error()));
  log_line("[ble] download_dive - connected, opening session");
  // Checked after connecting but before the session is opened, so a bad address returns with
  // nothing to close. The indexing below relies on exactly four bytes.
  if (record_address.size() != 4) co_return CommandAnswer::failure("Address must be exactly 4 bytes");
  const std::array<std::uint8_t, 4> address_bytes = {record_address[0], record_address[1], record_address[2],
                                                     record_address[3]};
  auto opening = open_shearwater_session(context);
  auto session = co_await std::move(opening);
  if (!session) co_return CommandAnswer::failure(std::move(session.error()));

  auto reading = read_dive(context, *session, address_bytes);
  // The limit covers assembly as well as transfer, since read_dive does both. If it expires, the
  // records received so far are not returned.
  auto bounded = ble::with_deadline(*context.clock, ble::Deadline::after(*context.clock, kDiveLimit), std::move(reading));
  auto outcome = co_await std::move(bounded);
  SessionResult<nlohmann::json> log =
      outcome ? std::move(*outcome) : std::unexpected(std::string("Dive download timed out after 120 s"));
  auto closing = close_shearwater_session(context);
  (void)co_await std::move(closing);
  log_line(fmt::format("[ble] download_dive - done (err={})", err_text(log ? std::nullopt : std::optional(log.error()))));
  if (!log) co_return CommandAnswer::failure(std::move(log.error()));
  co_return CommandAnswer::ok(engine::core::write_json(*log));
}

// Says goodbye to the computer, ends the subscription and drops the link, in that order, because
// the first two steps need the link still up. Being disconnected already counts as success. Only a
// failed lookup or a failed or late disconnect makes the command fail.
asio::awaitable<CommandAnswer> disconnect_computer(commands::BleContext& context) {
  log_line("[ble] disconnect_computer - acquiring lock");
  auto locking = context.device_lock.get().lock();
  auto lock = co_await std::move(locking);
  auto looking_up = commands::get_ble_handler(context);
  auto handler = co_await std::move(looking_up);
  if (!handler) co_return CommandAnswer::failure(std::move(handler.error()));
  // Keeps a shared reference, so the handler stays alive across all the awaits below.
  std::shared_ptr<ble::BleCentral> central = std::move(*handler);
  if (!central->is_connected()) {
    log_line("[ble] disconnect_computer - already disconnected");
    co_return CommandAnswer::ok("null");
  }
  // Leaves a Shearwater computer idle; harmless to any other device, so the outcomes are ignored.
  constexpr std::uint8_t kClose[] = {0x2E, 0x90, 0x20, 0x00};
  // Written directly rather than through send_shearwater_command, so this frame is not logged as a
  // SEND line.
  auto writing = central->write(std::string(kCharacteristic), std::string(kService), encode_shearwater_frame(kClose),
                                ble::WriteKind::WithoutResponse);
  (void)co_await std::move(writing);
  // The write asks for no response, so nothing signals its completion; the pause leaves time for
  // it before the link goes down.
  auto pausing = context.clock->sleep_for(200ms);
  co_await std::move(pausing);
  auto unsubscribing = central->unsubscribe(std::string(kCharacteristic));
  (void)co_await std::move(unsubscribing);
  log_line("[ble] disconnect_computer - calling handler.disconnect()");
  auto disconnecting = central->disconnect();
  auto bounded = ble::with_deadline(*context.clock, ble::Deadline::after(*context.clock, commands::kDisconnectLimit),
                                    std::move(disconnecting));
  auto outcome = co_await std::move(bounded);
  std::optional<std::string> error;
  // An empty outer outcome means the limit ran out, and an empty inner one means the disconnect
  // itself was refused. With neither, error stays empty and the command succeeds.
  if (!outcome) {
    error = "BLE disconnect timed out";
  } else if (!*outcome) {
    error = std::move(outcome->error().text);
  }
  log_line(fmt::format("[ble] disconnect_computer - done: {}", err_text(error)));
  // Pauses even after a failure, and with the lock still held, so the next command cannot start
  // connecting until the 300 ms are over.
  auto settling = context.clock->sleep_for(300ms);
  co_await std::move(settling);
  if (error) co_return CommandAnswer::failure(std::move(*error));
  co_return CommandAnswer::ok("null");
}

}  // namespace benthorix::computers::shearwater
