/*
 * Carries out single Bluetooth operations on a Garmin watch and turns each outcome into an answer
 * that holds JSON text or an error message. A dispatched call enters through a small adapter that
 * adds the process-wide context, goes to a run_ function that decodes the arguments, and ends in
 * the coroutine that does the work. Those coroutines take the device lock before they use the
 * connection and keep it until they return, so two operations queue instead of mixing their
 * traffic. Listing and downloading follow the same order: connect, handshake, transfer, release
 * the link, and only then look at the transfer's result.
 */
#include "computers/garmin/garmin_commands.hpp"

#include <optional>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "computers/ble/deadline.hpp"
#include "computers/commands/ble_link.hpp"
#include "computers/commands/scan.hpp"
#include "computers/garmin/dive_records.hpp"
#include "computers/garmin/fit_dives.hpp"
#include "computers/garmin/garmin_link.hpp"
#include "computers/garmin/garmin_manifest.hpp"
#include "computers/garmin/protocol/watch_files.hpp"
#include "computers/garmin/sync_commands.hpp"
#include "engine/core/json_writer.hpp"
#include "engine/input/value_readers.hpp"
#include "shell/core/dispatch/command_args.hpp"
#include "shell/core/log/logger.hpp"

namespace benthorix::computers::garmin {

using namespace std::chrono_literals;
using shell::CommandAnswer;

namespace {

void log_line(std::string_view message) { shell::log::log_info(kGarminCommandsTarget, message); }

// Reads eight bytes from `at`, lowest byte first: 01 02 followed by six zeros gives 1 + 2 * 256 =
// 513. There is no bounds check, so the caller must make sure that `at` + 8 does not pass the end.
std::uint64_t little_endian(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint64_t value = 0;
  // Each byte is widened to 64 bits before the shift. Left as an int, a shift by 32 or more would
  // be undefined.
  for (std::size_t i = 0; i < 8; ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
  return value;
}

// The FileSync file with both keys, from the paged listing alone (no dive selection, no legacy
// fallback), within 60 s.
asio::awaitable<protocol::LinkResult<WatchFileEntry>> find_listed_file(commands::BleContext& context,
                                                                       protocol::WatchLink& link, std::uint64_t key_a,
                                                                       std::uint64_t key_b) {
  auto listing = protocol::filesync_list_pages(link, 60s);
  // The deadline spans the whole listing, however many pages it takes.
  auto bounded = ble::with_deadline(*context.clock, ble::Deadline::after(*context.clock, 60s), std::move(listing));
  auto listed = co_await std::move(bounded);
  // Two results are nested. The outer one is empty when the deadline ran out; the inner one holds
  // the listing's own error or its entries.
  if (!listed) co_return std::unexpected(std::string("FileSync listing timed out"));
  if (!*listed) co_return std::unexpected(std::move(listed->error()));
  for (FileSyncEntry& entry : **listed) {
    // Both keys have to match, and the first match wins. The entry can be moved out because the
    // list is dropped on return.
    if (entry.key_a == key_a && entry.key_b == key_b) co_return WatchFileEntry(std::move(entry));
  }
  co_return std::unexpected(std::string("That dive is no longer listed on the device"));
}

// The file a record address names, and its bytes within 330 s.
asio::awaitable<protocol::LinkResult<protocol::Bytes>> fetch_addressed_file(commands::BleContext& context,
                                                                            protocol::WatchLink& link,
                                                                            const std::vector<std::uint8_t>& address) {
  // Filled by either address form below; the remaining case returns, so the dereference at the
  // download always finds a value.
  std::optional<WatchFileEntry> file;
  // The longer form is tested first because 16 bytes would also pass the check for 2. Bytes 0 to 7
  // are key_a, bytes 8 to 15 are key_b, and later bytes are ignored.
  if (address.size() >= 16) {
    auto finding = find_listed_file(context, link, little_endian(address, 0), little_endian(address, 8));
    auto found = co_await std::move(finding);
    if (!found) co_return std::unexpected(std::move(found.error()));
    file = std::move(*found);
  } else if (address.size() >= 2) {
    LegacyDirectoryEntry legacy;
    // Low byte first: {7, 0} gives 7 and {1, 2} gives 1 + 512 = 513. Bytes after the second are
    // not read.
    legacy.file_index = static_cast<std::uint16_t>(address[0] | (address[1] << 8));
    // No listing is read for this form, so there is no entry to copy these two values from; they
    // are the same for every legacy address.
    legacy.data_type = 128;
    legacy.sub_type = 4;
    file = legacy;
  } else {
    co_return std::unexpected(std::string("record address too short for a Garmin file index"));
  }
  auto downloading = protocol::filesync_download(link, *file);
  // This clock starts only now, so the time spent finding the file does not count against it. A
  // keyed download may use up to 60 s for the listing and then 330 s here.
  auto bounded = ble::with_deadline(*context.clock, ble::Deadline::after(*context.clock, kDownloadLimit), std::move(downloading));
  auto downloaded = co_await std::move(bounded);
  if (!downloaded) co_return std::unexpected(std::string("Dive download timed out"));
  // Past the timeout check, the download's own bytes or error go to the caller unchanged.
  co_return std::move(*downloaded);
}

// The dive pairs of downloaded content, or [] with a warning when it is not FIT.
CommandAnswer addressed_file_pairs(const std::vector<std::uint8_t>& address, const protocol::Bytes& content) {
  // A FIT header carries the text ".FIT" at offsets 8 to 11. The size test comes first so that
  // shorter content is never indexed.
  const bool is_fit = content.size() >= 12 && content[8] == '.' && content[9] == 'F' && content[10] == 'I' && content[11] == 'T';
  if (!is_fit) {
    shell::log::log_warn(kGarminCommandsTarget, fmt::format("[garmin] downloaded file is not a FIT dive ({} B)", content.size()));
    // Content that is not FIT counts as a success without dives, while FIT content that cannot be
    // parsed is a failure below. Callers can tell the two apart.
    return CommandAnswer::ok("[]");
  }
  auto parsed = parse_fit_dives(content);
  if (!parsed) return CommandAnswer::failure(std::move(parsed.error()));
  // Needs at least two address bytes, which holds because fetching fails for anything shorter.
  // With a 16-byte address this is the low 16 bits of key_a.
  const auto file_index = static_cast<std::uint16_t>(address[0] | (address[1] << 8));
  nlohmann::json pairs = fit_dive_to_pair(*parsed, file_index);
  // Works on `pairs` in place, so it has to run before they are written out. Legacy addresses have
  // no keys and skip it.
  if (address.size() >= 16) garmin_manifest_entries(pairs, little_endian(address, 0), little_endian(address, 8));
  return CommandAnswer::ok(engine::core::write_json(pairs));
}

}  // namespace

asio::awaitable<CommandAnswer> connect_garmin(commands::BleContext& context, std::string address) {
  log_line(fmt::format("[garmin] connect_garmin - {}", address));
  auto locking = context.device_lock.get().lock();
  // The guard lives until the coroutine ends, so every return path gives the lock back.
  auto device_lock = co_await std::move(locking);
  auto connecting = ensure_garmin_connected(context, address);
  auto connected = co_await std::move(connecting);
  if (!connected) co_return CommandAnswer::failure(std::move(connected.error()));
  // The answer is JSON text, so "null" stands for success without a value.
  co_return CommandAnswer::ok("null");
}

asio::awaitable<CommandAnswer> disconnect_garmin(commands::BleContext& context) {
  log_line("[garmin] disconnect_garmin");
  // GARMIN_SYNC alone, let go before DEVICE_LOCK is asked for; the link is released under
  // DEVICE_LOCK, so it never cuts into a command that is using the watch.
  auto taking = take_garmin_sync_session(context.garmin_sync);
  auto ended = co_await std::move(taking);
  auto locking = context.device_lock.get().lock();
  auto device_lock = co_await std::move(locking);
  // The release runs before the disconnect below because it still talks to the watch. Without a
  // session there is nothing to release.
  if (ended) {
    auto releasing = release_ended_garmin_session(context, std::move(*ended));
    co_await std::move(releasing);
  }
  auto looking_up = commands::get_ble_handler(context);
  auto handler = co_await std::move(looking_up);
  if (!handler) co_return CommandAnswer::failure(std::move(handler.error()));
  // Held as a shared pointer so that the central stays alive across the waits that follow.
  std::shared_ptr<ble::BleCentral> central = std::move(*handler);
  // The watch may have dropped the link itself, or none was ever made. Both count as success, so
  // the command can be repeated without harm.
  if (!central->is_connected()) co_return CommandAnswer::ok("null");
  auto disconnecting = central->disconnect();
  auto bounded = ble::with_deadline(*context.clock, ble::Deadline::after(*context.clock, commands::kDisconnectLimit),
                                    std::move(disconnecting));
  auto disconnected = co_await std::move(bounded);
  if (!disconnected) co_return CommandAnswer::failure("BLE disconnect timed out");
  if (!*disconnected) co_return CommandAnswer::failure(std::move(disconnected->error().text));
  co_return CommandAnswer::ok("null");
}

asio::awaitable<CommandAnswer> list_garmin_dives(commands::BleContext& context, std::string address) {
  log_line(fmt::format("[garmin] list_garmin_dives - {}", address));
  auto locking = context.device_lock.get().lock();
  auto device_lock = co_await std::move(locking);
  auto connecting = ensure_garmin_connected(context, address);
  auto connected = co_await std::move(connecting);
  if (!connected) co_return CommandAnswer::failure(std::move(connected.error()));
  // Until this succeeds there is no link object to release, which is why the earlier returns skip
  // the release.
  auto shaking = garmin_handshake(context, "Garmin handshake timed out");
  auto link = co_await std::move(shaking);
  if (!link) co_return CommandAnswer::failure(std::move(link.error()));
  auto listing = list_files_in_time(context, *link);
  auto files = co_await std::move(listing);
  // Released before `files` is checked, so a failed listing gives the link back too. The outcome
  // of the release is discarded and cannot hide the listing's error. The Bluetooth connection
  // itself stays up.
  auto releasing = release_garmin_link(context, *link);
  (void)co_await std::move(releasing);
  if (!files) co_return CommandAnswer::failure(std::move(files.error()));
  co_return CommandAnswer::ok(engine::core::write_json(listing_manifest(*files)));
}

asio::awaitable<CommandAnswer> download_garmin_dive(commands::BleContext& context, std::string address,
                                                    std::vector<std::uint8_t> record_address) {
  log_line(fmt::format("[garmin] download_garmin_dive - {} addr={} bytes", address, record_address.size()));
  auto locking = context.device_lock.get().lock();
  auto device_lock = co_await std::move(locking);
  auto connecting = ensure_garmin_connected(context, address);
  auto connected = co_await std::move(connecting);
  if (!connected) co_return CommandAnswer::failure(std::move(connected.error()));
  auto shaking = garmin_handshake(context, "Garmin handshake timed out");
  auto link = co_await std::move(shaking);
  if (!link) co_return CommandAnswer::failure(std::move(link.error()));
  auto fetching = fetch_addressed_file(context, *link, record_address);
  auto content = co_await std::move(fetching);
  // Released before decoding, whatever the outcome of finding and downloading.
  auto releasing = release_garmin_link(context, *link);
  (void)co_await std::move(releasing);
  if (!content) co_return CommandAnswer::failure(std::move(content.error()));
  // Reached only when a file was fetched, which means the address had at least two bytes.
  co_return addressed_file_pairs(record_address, *content);
}

// Does not connect to a watch, but holds the device lock for the full scan, so other commands wait
// up to `timeout_ms`.
asio::awaitable<CommandAnswer> scan_for_garmin(commands::BleContext& context, std::uint64_t timeout_ms) {
  log_line(fmt::format("[garmin] scan_for_garmin - timeout={}ms", timeout_ms));
  auto locking = context.device_lock.get().lock();
  auto device_lock = co_await std::move(locking);
  auto looking_up = commands::get_ble_handler(context);
  auto handler = co_await std::move(looking_up);
  if (!handler) co_return CommandAnswer::failure(std::move(handler.error()));
  ble::ScanFilter filter = ble::OneService{std::string(commands::kGarminService)};
  auto scanning = commands::collect_discovery(**handler, *context.clock, 100, timeout_ms, std::move(filter));
  auto lists = co_await std::move(scanning);
  if (!lists) co_return CommandAnswer::failure(std::move(lists.error()));
  // Repeated sightings are folded into one record per address, so the count logged next is of
  // devices, not of advertisements.
  const auto found = commands::found_by_address(*lists, false, false);
  log_line(fmt::format("[garmin] scan_for_garmin - found {} device(s)", found.size()));
  co_return CommandAnswer::ok(commands::write_found_devices(found));
}

// The body starts only when the coroutine is awaited, and `call` is a reference, so the caller
// must keep it alive until the arguments have been read.
asio::awaitable<CommandAnswer> run_connect_garmin(commands::BleContext& context, const shell::Invocation& call) {
  auto address = shell::read_arg(call, "address", engine::input::read_string);
  if (!address) co_return CommandAnswer::failure(std::move(address.error()));
  auto running = connect_garmin(context, std::move(*address));
  co_return co_await std::move(running);
}

asio::awaitable<CommandAnswer> run_disconnect_garmin(commands::BleContext& context, const shell::Invocation& call) {
  (void)call;  // no arguments
  auto running = disconnect_garmin(context);
  co_return co_await std::move(running);
}

asio::awaitable<CommandAnswer> run_list_garmin_dives(commands::BleContext& context, const shell::Invocation& call) {
  auto address = shell::read_arg(call, "address", engine::input::read_string);
  if (!address) co_return CommandAnswer::failure(std::move(address.error()));
  auto running = list_garmin_dives(context, std::move(*address));
  co_return co_await std::move(running);
}

asio::awaitable<CommandAnswer> run_download_garmin_dive(commands::BleContext& context, const shell::Invocation& call) {
  auto address = shell::read_arg(call, "address", engine::input::read_string);
  if (!address) co_return CommandAnswer::failure(std::move(address.error()));
  // Read after the address, so when both are bad the error names the address.
  auto record_address = shell::read_arg(call, "recordAddress", engine::input::read_list<engine::input::read_u8>);
  if (!record_address) co_return CommandAnswer::failure(std::move(record_address.error()));
  auto running = download_garmin_dive(context, std::move(*address), std::move(*record_address));
  co_return co_await std::move(running);
}

asio::awaitable<CommandAnswer> run_scan_for_garmin(commands::BleContext& context, const shell::Invocation& call) {
  auto timeout = shell::read_arg(call, "timeoutMs", engine::input::read_u64);
  if (!timeout) co_return CommandAnswer::failure(std::move(timeout.error()));
  // An empty result means the timeout is accepted. Asked before the scan starts, so a refused call
  // never waits for the device lock.
  if (auto refused = commands::refuse_scan_timeout(*timeout)) co_return CommandAnswer::failure(std::move(*refused));
  auto running = scan_for_garmin(context, *timeout);
  co_return co_await std::move(running);
}

namespace {

// These adapters are not coroutines: they hand on the awaitable of the run_ function. The context
// is bound only here, which lets other callers of the run_ functions pass their own.
asio::awaitable<CommandAnswer> connect_garmin_command(const shell::Invocation& call) {
  return run_connect_garmin(commands::process_ble_context(), call);
}
asio::awaitable<CommandAnswer> disconnect_garmin_command(const shell::Invocation& call) {
  return run_disconnect_garmin(commands::process_ble_context(), call);
}
asio::awaitable<CommandAnswer> list_garmin_dives_command(const shell::Invocation& call) {
  return run_list_garmin_dives(commands::process_ble_context(), call);
}
asio::awaitable<CommandAnswer> download_garmin_dive_command(const shell::Invocation& call) {
  return run_download_garmin_dive(commands::process_ble_context(), call);
}
asio::awaitable<CommandAnswer> scan_for_garmin_command(const shell::Invocation& call) {
  return run_scan_for_garmin(commands::process_ble_context(), call);
}

}  // namespace

void register_garmin_commands(shell::Dispatcher& dispatcher) {
  // The strings are the names callers dispatch by, so changing one breaks its callers.
  dispatcher.add_async("scan_for_garmin", scan_for_garmin_command);
  dispatcher.add_async("connect_garmin", connect_garmin_command);
  dispatcher.add_async("disconnect_garmin", disconnect_garmin_command);
  dispatcher.add_async("list_garmin_dives", list_garmin_dives_command);
  dispatcher.add_async("download_garmin_dive", download_garmin_dive_command);
  register_garmin_sync_commands(dispatcher);
}

}  // namespace benthorix::computers::garmin
