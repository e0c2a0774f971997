#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "computers/sim/sim_world.hpp"

// A fake BlueZ for tests (test-only): it owns org.bluez on a private bus and exports one adapter
// and, over the simulated peripherals of a world, their Device1, GattService1 and
// GattCharacteristic1 objects, so that the real frames cross D-Bus. It follows BlueZ's D-Bus API
// documents adapter-api.txt, device-api.txt and gatt-api.txt, and records every call.
namespace benthorix::computers::bluez::fake {

// Which characteristics a peripheral's GATT service has, by service UUID; a peripheral gets the
// services it advertises that this table names.
using GattTable = std::map<std::string, std::vector<std::string>>;

enum class NotifyPath {
  Acquire,  // AcquireNotify hands over a socket, one datagram per notification
  Start,    // StartNotify, then PropertiesChanged of Value
};

// Methods that can be made never to answer.
enum class Method { Connect, Disconnect, WriteValue, Subscribe, StopNotify };

class FakeBluez {
 public:
  // Connects to `bus_address`, owns org.bluez and exports the world's peripherals in range. Throws
  // when the bus cannot be reached or the name is taken.
  FakeBluez(const std::string& bus_address, std::shared_ptr<sim::SimWorld> world, GattTable gatt,
            NotifyPath notify_path, std::size_t mtu = 23);
  ~FakeBluez();
  FakeBluez(const FakeBluez&) = delete;
  FakeBluez& operator=(const FakeBluez&) = delete;

  // The calls so far, in order: "Connect 02:B7:4E:00:00:01", "WriteValue <uuid> 01 00 FF",
  // "AcquireNotify <uuid>", "NotifyClosed <uuid>", "StartNotify <uuid>", "StopNotify <uuid>",
  // "Disconnect <address>", "StartDiscovery", "StopDiscovery", "SetDiscoveryFilter".
  std::vector<std::string> calls() const;
  // Exports one more peripheral (BlueZ found it), with InterfacesAdded.
  void add(sim::Peripheral peripheral);
  // From now on `method` is never answered.
  void make_hang(Method method);
  // The connected peripheral sends a notification now; returns once it has left the fake.
  void notify(const std::string& characteristic, ble::Bytes value);
  // The link drops: BlueZ reports the device disconnected.
  void drop_link();

  class State;

 private:
  std::unique_ptr<State> state_;
};

// The text of `bytes` as the call record writes it: upper-case hex pairs, one space apart.
std::string hex_text(const ble::Bytes& bytes);

}  // namespace benthorix::computers::bluez::fake
