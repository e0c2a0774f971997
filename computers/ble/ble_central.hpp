#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "computers/ble/bytes.hpp"
#include "computers/ble/channel.hpp"
#include "shell/core/runtime/asio.hpp"

// The Bluetooth LE central that the device protocols see: exactly what they use of it. One
// implementation speaks to BlueZ, one to a world of simulated peripherals.
namespace benthorix::computers::ble {

// A failure of the central, with the text the user sees, unchanged.
struct BleError {
  std::string text;
  bool operator==(const BleError&) const = default;
};

template <class T = void>
using BleResult = std::expected<T, BleError>;

// What a scan reports of a device. Names and data are the device's own bytes, never interpreted.
struct DeviceRecord {
  std::string address;  // as the backend writes it; compared byte for byte
  std::string name;     // possibly empty, possibly not UTF-8
  std::optional<std::int16_t> rssi;
  bool is_connected = false;
  bool is_bonded = false;
  std::map<std::uint16_t, Bytes> manufacturer_data;  // by company identifier
  std::map<std::string, Bytes> service_data;         // by service UUID
  std::vector<std::string> services;                 // advertised service UUIDs
  bool operator==(const DeviceRecord&) const = default;
};

using DeviceList = std::vector<DeviceRecord>;

// Scan filters, matched against a record's `services` (UUIDs in canonical form, any letter case).
struct OneService {
  std::string uuid;
};
struct AnyOf {
  std::vector<std::string> uuids;
};
using ScanFilter = std::variant<OneService, AnyOf>;

// Whether `record` passes `filter`.
bool passes(const ScanFilter& filter, const DeviceRecord& record);

enum class WriteKind { WithResponse, WithoutResponse };

// Receives each notification of a subscribed characteristic, once, in arrival order. It must
// never block.
using NotificationHandler = std::function<void(Bytes)>;

// Every operation returns within a bound of its backend's own, or fails with a time-out text, so
// that no holder of the device lock waits for ever on it.
class BleCentral {
 public:
  virtual ~BleCentral() = default;

  // Whether a device is connected now, read from the central's own state; answers at once, beside
  // any other operation (a hung connect included).
  virtual bool is_connected() = 0;
  // The connected device's record, or an error when none is connected; answers at once as above.
  virtual BleResult<DeviceRecord> connected_device() = 0;

  // Starts a scan and returns at once (or fails to start). It first stops the scan of an earlier
  // discovery, dropping that one's sender. The scan then runs duration_ms / 200 cycles; each waits
  // 200 ms and sends the full list of known devices that pass `filter`. At the end the scan drops
  // `sender`, which closes the channel. `allow_ibeacons` is always false here.
  virtual asio::awaitable<BleResult<>> discover(std::optional<Sender<DeviceList>> sender, std::uint64_t duration_ms,
                                                ScanFilter filter, bool allow_ibeacons) = 0;
  // Stops the current scan and drops its sender; nothing to stop is no error.
  virtual asio::awaitable<BleResult<>> stop_discovery() = 0;

  // Connects and discovers the device's services, in up to three attempts one second apart.
  virtual asio::awaitable<BleResult<>> connect(std::string address) = 0;
  virtual asio::awaitable<BleResult<>> disconnect() = 0;

  // Writes the whole value in one call.
  virtual asio::awaitable<BleResult<>> write(std::string characteristic, std::string service, Bytes value,
                                             WriteKind kind) = 0;
  // Sends each later notification of the characteristic to `handler`. Subscribing again on the
  // same connection replaces the handler (the earlier one is dropped). Subscriptions belong to the
  // connection and end with it.
  virtual asio::awaitable<BleResult<>> subscribe(std::string characteristic, std::string service,
                                                 NotificationHandler handler) = 0;
  virtual asio::awaitable<BleResult<>> unsubscribe(std::string characteristic) = 0;
};

}  // namespace benthorix::computers::ble
