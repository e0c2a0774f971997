#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "computers/ble/ble_central.hpp"
#include "computers/commands/ble_context.hpp"
#include "shell/core/dispatch/invocation.hpp"
#include "shell/core/runtime/asio.hpp"

// Scanning for dive computers of both vendors.
namespace benthorix::computers::commands {

inline constexpr std::string_view kComputersTarget = "benthorix_lib::computers::commands";
inline constexpr std::string_view kGarminService = "0000FE1F-0000-1000-8000-00805F9B34FB";
// The longest scan accepted: a scan holds the Bluetooth link for its whole length.
inline constexpr std::uint64_t kMaxScanMs = 60000;

// "garmin" for a name that, with A-Z folded, begins "descent" or "garmin"; else "shearwater".
std::string_view vendor_for_name(std::string_view name);

struct FoundComputer {
  std::string address;
  std::string name;
  std::optional<std::int16_t> rssi;
  std::string vendor;  // empty for a FoundDevice
};

// The answer texts: FoundComputer keys address, name, rssi, vendor; FoundDevice without vendor.
std::string write_found_computers(const std::vector<FoundComputer>& found);
std::string write_found_devices(const std::vector<FoundComputer>& found);

// The records of a scan's lists, one per address (the first or the last reported), sorted by name
// byte by byte; stable, so equal names keep the order in which their addresses first came.
std::vector<FoundComputer> found_by_address(const std::vector<ble::DeviceList>& lists, bool keeps_first, bool with_vendor);

// The timeoutMs check made before any log line or lock; nothing when it is acceptable.
std::optional<std::string> refuse_scan_timeout(std::uint64_t timeout_ms);

// scan_all_computers: ends an open Garmin sync (released under DEVICE_LOCK), then one scan for
// both vendors; the first record per address, sorted by name.
asio::awaitable<shell::CommandAnswer> scan_all_computers(BleContext& context, std::uint64_t timeout_ms);
// scan_for_computers: Shearwater computers only; the last record per address, sorted by name.
asio::awaitable<shell::CommandAnswer> scan_for_computers(BleContext& context, std::uint64_t timeout_ms);

}  // namespace benthorix::computers::commands
