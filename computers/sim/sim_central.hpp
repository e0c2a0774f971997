#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "computers/ble/background_task.hpp"
#include "computers/ble/ble_central.hpp"
#include "computers/sim/sim_world.hpp"
#include "shell/core/clock/clock.hpp"
#include "shell/core/runtime/asio.hpp"

namespace benthorix::computers::sim {

// A Bluetooth LE central over a world of simulated peripherals, on the clock and executor it is
// given: scans, notifications and timers run as tasks there, so a test drives all of it from one
// io_context and the virtual clock.
class SimCentral final : public ble::BleCentral, public std::enable_shared_from_this<SimCentral> {
 public:
  static std::shared_ptr<SimCentral> make(std::shared_ptr<SimWorld> world, asio::any_io_executor executor,
                                          std::shared_ptr<shell::Clock> clock, SimBounds bounds = {});

  bool is_connected() override;
  ble::BleResult<ble::DeviceRecord> connected_device() override;
  asio::awaitable<ble::BleResult<>> discover(std::optional<ble::Sender<ble::DeviceList>> sender,
                                             std::uint64_t duration_ms, ble::ScanFilter filter,
                                             bool allow_ibeacons) override;
  asio::awaitable<ble::BleResult<>> stop_discovery() override;
  asio::awaitable<ble::BleResult<>> connect(std::string address) override;
  asio::awaitable<ble::BleResult<>> disconnect() override;
  asio::awaitable<ble::BleResult<>> write(std::string characteristic, std::string service, ble::Bytes value,
                                          ble::WriteKind kind) override;
  asio::awaitable<ble::BleResult<>> subscribe(std::string characteristic, std::string service,
                                              ble::NotificationHandler handler) override;
  asio::awaitable<ble::BleResult<>> unsubscribe(std::string characteristic) override;

  // The link drops by itself (the device went out of range or was switched off).
  void drop_link();

  // What the test reads back.
  int connect_attempts() const;
  int discoveries_started() const;
  std::shared_ptr<SimWorld> world() const { return world_; }

  SimCentral(std::shared_ptr<SimWorld> world, asio::any_io_executor executor, std::shared_ptr<shell::Clock> clock,
             SimBounds bounds);

 private:
  class Link;
  struct Connection {
    std::uint64_t id;
    Peripheral peripheral;
    std::shared_ptr<Link> link;
    ble::BackgroundTask outbox;
    std::map<std::string, ble::NotificationHandler> subscriptions;  // by canonical characteristic
  };

  // A hung operation: waits for its bound, then fails with its time-out text.
  asio::awaitable<ble::BleResult<>> hang(std::chrono::steady_clock::duration bound, std::string text);
  // Connects to `peripheral`, replacing any other connection.
  void establish(const Peripheral& peripheral);
  // Ends the current connection, if any; the caller tells the peripheral.
  std::optional<Connection> take_connection();
  void deliver(std::uint64_t connection, const std::string& characteristic, ble::Bytes value);
  ble::DeviceList listed(const ble::ScanFilter& filter, std::size_t cycle);

  std::shared_ptr<SimWorld> world_;
  asio::any_io_executor executor_;
  std::shared_ptr<shell::Clock> clock_;
  SimBounds bounds_;

  mutable std::mutex mutex_;
  std::optional<Connection> connection_;
  std::uint64_t next_connection_ = 1;
  int connect_attempts_ = 0;
  int failed_attempts_ = 0;
  int discoveries_ = 0;
  ble::BackgroundTask scan_;
};

}  // namespace benthorix::computers::sim
