/*
 * Answers the two scan commands: each takes the device lock, gets the BLE handler, collects
 * discovery lists for the given time, reduces them to one record per address and writes them as
 * JSON. The scan for both vendors first ends an open Garmin sync and drops a link that is still
 * connected after it. The other scan leaves syncs alone, looks for one service and keeps the last
 * record instead of the first. A missing handler or a failed scan becomes the command's failure
 * answer.
 */
#include "computers/commands/scan.hpp"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "computers/ble/deadline.hpp"
#include "computers/commands/ble_link.hpp"
#include "computers/garmin/garmin_link.hpp"
#include "engine/core/json_writer.hpp"
#include "shell/core/log/logger.hpp"

namespace benthorix::computers::commands {
namespace {

using shell::CommandAnswer;

FoundComputer found_of(const ble::DeviceRecord& record, bool with_vendor) {
  return FoundComputer{record.address, record.name, record.rssi,
                       with_vendor ? std::string(vendor_for_name(record.name)) : std::string()};
}

// Byte-wise by name; stable, so equal names keep the order in which their addresses first came.
void sort_by_name(std::vector<FoundComputer>& found) {
  std::stable_sort(found.begin(), found.end(), [](const FoundComputer& a, const FoundComputer& b) {
    // Compared as unsigned bytes because char may be signed: "\xC3" must sort after "z". Capitals
    // come before small letters, so "Teric" precedes "descent".
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
  });
}

// The records of all lists by address: the first one kept, or the last one.
std::vector<FoundComputer> merge(const std::vector<ble::DeviceList>& lists, bool keeps_first, bool with_vendor) {
  std::vector<FoundComputer> found;
  std::unordered_map<std::string, std::size_t> index;
  for (const ble::DeviceList& list : lists) {
    for (const ble::DeviceRecord& record : list) {
      // The next free position is stored only for a new address. With the lists {A -70} and {A
      // -65, B -60}, A gets 0 and B gets 1; A stays at -70 when the first is kept and becomes -65
      // otherwise.
      const auto [at, is_new] = index.try_emplace(record.address, found.size());
      if (is_new) {
        found.push_back(found_of(record, with_vendor));
      } else if (!keeps_first) {
        // Overwritten in place, so the order of first appearance survives for the stable sort.
        found[at->second] = found_of(record, with_vendor);
      }
    }
  }
  sort_by_name(found);
  return found;
}

std::string write_found(const std::vector<FoundComputer>& found, bool with_vendor) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const FoundComputer& device : found) {
    nlohmann::ordered_json object;
    object["address"] = device.address;
    object["name"] = device.name;
    // An unknown RSSI is written as null, so the key is there either way.
    object["rssi"] = device.rssi ? nlohmann::ordered_json(*device.rssi) : nlohmann::ordered_json(nullptr);
    if (with_vendor) object["vendor"] = device.vendor;
    array.push_back(std::move(object));
  }
  return engine::core::write_json(array);
}

}  // namespace

std::string_view vendor_for_name(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    // Folded by hand, since tolower depends on the locale; bytes above 127 pass unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (folded.starts_with("descent") || folded.starts_with("garmin")) return "garmin";
  return "shearwater";
}

std::vector<FoundComputer> found_by_address(const std::vector<ble::DeviceList>& lists, bool keeps_first, bool with_vendor) {
  return merge(lists, keeps_first, with_vendor);
}

std::string write_found_computers(const std::vector<FoundComputer>& found) { return write_found(found, true); }
std::string write_found_devices(const std::vector<FoundComputer>& found) { return write_found(found, false); }

std::optional<std::string> refuse_scan_timeout(std::uint64_t timeout_ms) {
  // The limit itself passes. The two scan coroutines below do not call this, so whoever starts
  // them must ask first.
  if (timeout_ms <= kMaxScanMs) return std::nullopt;
  return "timeoutMs must be at most 60000 (a scan holds the Bluetooth link for its whole length)";
}

asio::awaitable<CommandAnswer> scan_all_computers(BleContext& context, std::uint64_t timeout_ms) {
  shell::log::log_info(kComputersTarget, fmt::format("[computers] scan_all_computers - timeout={}ms", timeout_ms));
  // GARMIN_SYNC alone, let go before DEVICE_LOCK is asked for: never both at once.
  auto taking = garmin::take_garmin_sync_session(context.garmin_sync);
  // Takes the session out of the context, or gives nothing when no sync was open. Holding both
  // locks here could deadlock with a task that has DEVICE_LOCK and waits for GARMIN_SYNC.
  auto ended = co_await std::move(taking);
  auto locking = context.device_lock.get().lock();
  // Held until the coroutine returns, so the release, the disconnect and the scan all run under
  // DEVICE_LOCK.
  auto lock = co_await std::move(locking);
  if (ended) {
    auto releasing = garmin::release_ended_garmin_session(context, std::move(*ended));
    co_await std::move(releasing);
  }
  auto looking_up = get_ble_handler(context);
  auto handler = co_await std::move(looking_up);
  if (!handler) co_return CommandAnswer::failure(std::move(handler.error()));
  std::shared_ptr<ble::BleCentral> central = std::move(*handler);
  // Without an ended sync a connected computer is left connected during the scan.
  if (ended && central->is_connected()) {
    auto disconnecting = central->disconnect();
    // A disconnect that hangs is given up after kDisconnectLimit. Its result is dropped, so the
    // scan goes ahead either way.
    auto bounded = ble::with_deadline(*context.clock, ble::Deadline::after(*context.clock, kDisconnectLimit),
                                      std::move(disconnecting));
    (void)co_await std::move(bounded);
  }
  ble::ScanFilter filter = ble::AnyOf{{std::string(kShearwaterService), std::string(kGarminService)}};
  auto scanning = collect_discovery(*central, *context.clock, 100, timeout_ms, std::move(filter));
  auto lists = co_await std::move(scanning);
  if (!lists) co_return CommandAnswer::failure(std::move(lists.error()));
  // Keeps the first record: RSSI values of -70, -65 and -50 for one address are listed as -70.
  const auto found = merge(*lists, true, true);
  shell::log::log_info(kComputersTarget, fmt::format("[computers] scan_all_computers - {} device(s)", found.size()));
  co_return CommandAnswer::ok(write_found_computers(found));
}

asio::awaitable<CommandAnswer> scan_for_computers(BleContext& context, std::uint64_t timeout_ms) {
  shell::log::log_info(kCommandsTarget, fmt::format("[ble] scan_for_computers - timeout={}ms", timeout_ms));
  auto locking = context.device_lock.get().lock();
  auto lock = co_await std::move(locking);
  auto looking_up = get_ble_handler(context);
  auto handler = co_await std::move(looking_up);
  if (!handler) co_return CommandAnswer::failure(std::move(handler.error()));
  ble::ScanFilter filter = ble::OneService{std::string(kShearwaterService)};
  // The first star opens the result, the second the shared pointer; handler stays in the coroutine
  // frame, so the central outlives the scan.
  auto scanning = collect_discovery(**handler, *context.clock, 100, timeout_ms, std::move(filter));
  auto lists = co_await std::move(scanning);
  if (!lists) co_return CommandAnswer::failure(std::move(lists.error()));
  // Keeps the last record and leaves the vendor empty: -90, -91 and -92 are listed as -92.
  const auto found = merge(*lists, false, false);
  shell::log::log_info(kCommandsTarget, fmt::format("[ble] scan_for_computers - found {} device(s)", found.size()));
  co_return CommandAnswer::ok(write_found_devices(found));
}

}  // namespace benthorix::computers::commands
