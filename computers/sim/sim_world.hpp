#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "computers/ble/ble_central.hpp"

// A world of simulated Bluetooth LE peripherals, for the simulated central. The vendor simulators
// plug in here through Gatt; nothing in this folder includes a platform header.
namespace benthorix::computers::sim {

// What a peripheral may do on its link while connected.
class PeripheralLink {
 public:
  virtual ~PeripheralLink() = default;
  // Sends a notification of `characteristic`, after `delay` on the clock counted from the one
  // before it: notifications leave in the order they were sent. One that finds no subscription
  // when it leaves is lost, as over the air.
  virtual void notify(std::string characteristic, ble::Bytes value,
                      std::chrono::steady_clock::duration delay = std::chrono::steady_clock::duration::zero()) = 0;
};

// The GATT behaviour of a peripheral. A failure answers the host's operation with its text.
class Gatt {
 public:
  virtual ~Gatt() = default;
  virtual void on_connect(PeripheralLink&) {}
  virtual void on_disconnect() {}
  virtual ble::BleResult<> on_write(const std::string& characteristic, const std::string& service,
                                    const ble::Bytes& value, PeripheralLink& link) {
    (void)characteristic;
    (void)service;
    (void)value;
    (void)link;
    return {};
  }
  virtual ble::BleResult<> on_subscribe(const std::string& characteristic, const std::string& service) {
    (void)characteristic;
    (void)service;
    return {};
  }
  virtual ble::BleResult<> on_unsubscribe(const std::string& characteristic) {
    (void)characteristic;
    return {};
  }
};

struct Peripheral {
  std::string address;
  std::string name;  // any bytes, possibly empty
  // The signal strength of scan cycle i is rssi_by_cycle[min(i, size - 1)]; empty means none.
  std::vector<std::optional<std::int16_t>> rssi_by_cycle;
  std::vector<std::string> services;
  std::shared_ptr<Gatt> gatt = std::make_shared<Gatt>();
  bool is_in_range = true;
};

// How one operation of the central misbehaves.
struct Misbehaviour {
  std::optional<std::string> fails_with;  // answers at once with this text
  bool hangs = false;                     // answers only at its bound, with its time-out text
};

// The simulated central's bounds: a hung operation fails with its time-out text once its bound
// has passed.
struct SimBounds {
  std::chrono::steady_clock::duration connect = std::chrono::seconds(20);
  std::chrono::steady_clock::duration disconnect = std::chrono::seconds(10);
  std::chrono::steady_clock::duration write = std::chrono::seconds(5);
  std::chrono::steady_clock::duration subscribe = std::chrono::seconds(5);
  std::chrono::steady_clock::duration unsubscribe = std::chrono::seconds(5);
};

// The knobs of the simulated central.
struct SimKnobs {
  std::optional<std::string> creation_error;      // creating the plug-in fails
  std::optional<std::string> registration_error;  // registering it with the application fails
  std::optional<std::string> discovery_error;     // a discovery cannot start
  bool scan_never_closes = false;                 // the scan keeps its sender after its last cycle
  int failing_connect_attempts = 0;               // the first k connect attempts fail
  Misbehaviour connect, disconnect, write, subscribe, unsubscribe;
};

// The peripherals and knobs, shared by the test (or the demonstration) and the central; changes
// apply from the next operation or scan cycle.
class SimWorld {
 public:
  void add(Peripheral peripheral) {
    const std::lock_guard lock(mutex_);
    peripherals_[peripheral.address] = std::move(peripheral);
  }
  void set_in_range(const std::string& address, bool is_in_range) {
    const std::lock_guard lock(mutex_);
    if (auto found = peripherals_.find(address); found != peripherals_.end()) found->second.is_in_range = is_in_range;
  }
  std::optional<Peripheral> find(const std::string& address) const {
    const std::lock_guard lock(mutex_);
    const auto found = peripherals_.find(address);
    return found == peripherals_.end() ? std::nullopt : std::optional(found->second);
  }
  std::vector<Peripheral> peripherals() const {
    const std::lock_guard lock(mutex_);
    std::vector<Peripheral> all;
    for (const auto& [address, peripheral] : peripherals_) all.push_back(peripheral);
    return all;
  }
  SimKnobs knobs() const {
    const std::lock_guard lock(mutex_);
    return knobs_;
  }
  template <class Change>
  void change_knobs(Change change) {
    const std::lock_guard lock(mutex_);
    change(knobs_);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Peripheral> peripherals_;
  SimKnobs knobs_;
};

}  // namespace benthorix::computers::sim
