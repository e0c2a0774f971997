/*
 * Plays the host's Bluetooth adapter against simulated peripherals, with knobs in the world that
 * make an operation hang or fail. At most one connection exists at a time; it owns the link a
 * peripheral notifies through, the outbox task that delivers those notifications, and the
 * subscribed handlers. A write goes straight to the peripheral's Gatt, while answers come back
 * through the queue, the outbox and deliver(). `mutex_` guards the connection and the counters,
 * and is released before a Gatt or a handler is called, since either may call back into the
 * central.
 */
#include "computers/sim/sim_central.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "computers/ble/unbounded_queue.hpp"
#include "computers/ble/uuid.hpp"

namespace benthorix::computers::sim {

using namespace std::chrono_literals;
using ble::BleError;
using ble::BleResult;

namespace {

// The delay starts when the outbox takes the entry up, not when it was queued: two entries queued
// together with 1 s each arrive after 1 s and 2 s.
struct Pending {
  std::string characteristic;
  ble::Bytes value;
  std::chrono::steady_clock::duration delay;
};

BleResult<> fail(std::string text) { return std::unexpected(BleError{std::move(text)}); }

BleError not_connected() { return BleError{"No device is connected"}; }

}  // namespace

// The peripheral's side of one connection: its notifications queue up for the outbox task.
class SimCentral::Link final : public PeripheralLink {
 public:
  explicit Link(ble::Producer<Pending> outbox) : outbox_(std::move(outbox)) {}
  // Only queues the value, so no notification handler runs inside the peripheral's call.
  void notify(std::string characteristic, ble::Bytes value, std::chrono::steady_clock::duration delay) override {
    outbox_.push(Pending{std::move(characteristic), std::move(value), delay});
  }

 private:
  ble::Producer<Pending> outbox_;
};

namespace {

// Delivers a connection's notifications in order, each after its delay; ends with the connection.
asio::awaitable<void> run_outbox(std::weak_ptr<SimCentral> central, std::shared_ptr<shell::Clock> clock,
                                 ble::QueueReceiver<Pending> queue, std::uint64_t connection,
                                 void (SimCentral::*deliver)(std::uint64_t, const std::string&, ble::Bytes)) {
  for (;;) {
    auto next = co_await queue.receive();
    // An empty result means the queue has ended, which happens once the link holding its producer
    // is gone.
    if (!next) co_return;
    if (next->delay > std::chrono::steady_clock::duration::zero()) co_await clock->sleep_for(next->delay);
    // The central is locked only after the wait and released at the end of each round, so a long
    // delay does not keep it alive.
    auto alive = central.lock();
    if (!alive) co_return;
    ((*alive).*deliver)(connection, next->characteristic, std::move(next->value));
  }
}

}  // namespace

// The central must be owned by a shared_ptr: weak_from_this() would otherwise be empty, and the
// scan and outbox tasks would quit at their first lock().
std::shared_ptr<SimCentral> SimCentral::make(std::shared_ptr<SimWorld> world, asio::any_io_executor executor,
                                             std::shared_ptr<shell::Clock> clock, SimBounds bounds) {
  return std::make_shared<SimCentral>(std::move(world), std::move(executor), std::move(clock), bounds);
}

SimCentral::SimCentral(std::shared_ptr<SimWorld> world, asio::any_io_executor executor,
                       std::shared_ptr<shell::Clock> clock, SimBounds bounds)
    : world_(std::move(world)), executor_(std::move(executor)), clock_(std::move(clock)), bounds_(bounds) {}

bool SimCentral::is_connected() {
  const std::lock_guard lock(mutex_);
  return connection_.has_value();
}

BleResult<ble::DeviceRecord> SimCentral::connected_device() {
  const std::lock_guard lock(mutex_);
  if (!connection_) return std::unexpected(not_connected());
  // This is the copy taken when the connection was made, so later changes to the world do not show
  // here. No scan cycle applies, so the last signal strength is reported.
  const Peripheral& peripheral = connection_->peripheral;
  ble::DeviceRecord record;
  record.address = peripheral.address;
  record.name = peripheral.name;
  if (!peripheral.rssi_by_cycle.empty()) record.rssi = peripheral.rssi_by_cycle.back();
  record.is_connected = true;
  record.services = peripheral.services;
  return record;
}

ble::DeviceList SimCentral::listed(const ble::ScanFilter& filter, std::size_t cycle) {
  // The address is copied out so that the lock is not held while the world is read and the filter
  // runs.
  std::optional<std::string> connected;
  {
    const std::lock_guard lock(mutex_);
    if (connection_) connected = connection_->peripheral.address;
  }
  ble::DeviceList list;
  for (const Peripheral& peripheral : world_->peripherals()) {
    if (!peripheral.is_in_range) continue;
    ble::DeviceRecord record;
    record.address = peripheral.address;
    record.name = peripheral.name;
    record.is_connected = connected == peripheral.address;
    record.services = peripheral.services;
    if (!peripheral.rssi_by_cycle.empty()) {
      // The last value repeats once the list runs out: {-70, -60} gives -70, -60, -60 for cycles
      // 0, 1 and 2.
      record.rssi = peripheral.rssi_by_cycle[std::min(cycle, peripheral.rssi_by_cycle.size() - 1)];
    }
    if (ble::passes(filter, record)) list.push_back(std::move(record));
  }
  return list;
}

namespace {

// One discovery: a list every 200 ms for `cycles` cycles, then the sender is dropped (unless the
// scan is told never to close).
asio::awaitable<void> run_scan(std::weak_ptr<SimCentral> central, std::shared_ptr<shell::Clock> clock,
                               std::optional<ble::Sender<ble::DeviceList>> sender, std::uint64_t cycles,
                               ble::ScanFilter filter, bool never_closes,
                               ble::DeviceList (SimCentral::*listed)(const ble::ScanFilter&, std::size_t)) {
  for (std::uint64_t cycle = 0; cycle < cycles; ++cycle) {
    // The wait comes first, so the first list appears after 200 ms.
    co_await clock->sleep_for(200ms);
    auto alive = central.lock();
    if (!alive) co_return;
    auto list = ((*alive).*listed)(filter, static_cast<std::size_t>(cycle));
    // Sending may wait for the receiver, and a strong reference held across it would keep the
    // central alive.
    alive.reset();
    // Without a sender the scan still runs through its cycles.
    if (!sender) continue;
    const bool accepted = co_await sender->send(std::move(list));
    // A refused list means nobody is receiving any more, so the remaining cycles are skipped.
    if (!accepted) break;
  }
  // `sender` lives in the coroutine's frame, so waiting here is what keeps the channel open.
  if (never_closes) co_await ble::wait_until_stopped();
}

}  // namespace

asio::awaitable<BleResult<>> SimCentral::discover(std::optional<ble::Sender<ble::DeviceList>> sender,
                                                  std::uint64_t duration_ms, ble::ScanFilter filter,
                                                  bool allow_ibeacons) {
  (void)allow_ibeacons;
  // The previous scan ends even when the knob below makes this call fail.
  scan_.stop();
  const SimKnobs knobs = world_->knobs();
  if (knobs.discovery_error) co_return fail(*knobs.discovery_error);
  {
    const std::lock_guard lock(mutex_);
    ++discoveries_;
  }
  // The division rounds down: 500 ms gives two lists, and less than 200 ms gives none. Passing the
  // private `listed` as a pointer lets the free coroutine call it.
  auto scan = run_scan(weak_from_this(), clock_, std::move(sender), duration_ms / 200, std::move(filter),
                       knobs.scan_never_closes, &SimCentral::listed);
  scan_ = ble::BackgroundTask::start(executor_, std::move(scan));
  co_return BleResult<>{};
}

asio::awaitable<BleResult<>> SimCentral::stop_discovery() {
  scan_.stop();
  co_return BleResult<>{};
}

asio::awaitable<BleResult<>> SimCentral::hang(std::chrono::steady_clock::duration bound, std::string text) {
  co_await clock_->sleep_for(bound);
  co_return fail(std::move(text));
}

asio::awaitable<BleResult<>> SimCentral::connect(std::string address) {
  const SimKnobs knobs = world_->knobs();
  // Both knobs act before any attempt is made, so connect_attempts() does not move.
  if (knobs.connect.hangs) co_return co_await hang(bounds_.connect, "Connect timed out");
  if (knobs.connect.fails_with) co_return fail(*knobs.connect.fails_with);
  {
    const std::lock_guard lock(mutex_);
    // Connecting again to the same device succeeds at once and keeps its subscriptions. With
    // another address the old connection stays until establish() replaces it, so a failed connect
    // leaves it in place.
    if (connection_ && connection_->peripheral.address == address) co_return BleResult<>{};
  }
  BleResult<> attempt;
  for (int tried = 0; tried < 3; ++tried) {
    // Three failed tries take 2 s, as there is no wait before the first or after the last.
    if (tried > 0) co_await clock_->sleep_for(1s);
    bool refused = false;
    {
      const std::lock_guard lock(mutex_);
      ++connect_attempts_;
      // failed_attempts_ is not reset between calls. With the knob at 4, the first connect fails
      // three times, and the second fails once and then succeeds after 1 s.
      if (failed_attempts_ < world_->knobs().failing_connect_attempts) {
        ++failed_attempts_;
        refused = true;
      }
    }
    // The lookup is repeated on each try, so a device that comes into range during the wait can
    // still be reached.
    const auto peripheral = world_->find(address);
    if (refused) {
      attempt = fail(fmt::format("Connection to {} failed", address));
      continue;
    }
    if (!peripheral || !peripheral->is_in_range) {
      attempt = fail(fmt::format("Device {} not found", address));
      continue;
    }
    establish(*peripheral);
    co_return BleResult<>{};
  }
  co_return attempt;
}

void SimCentral::establish(const Peripheral& peripheral) {
  auto outbox = ble::make_unbounded_queue<Pending>();
  auto link = std::make_shared<Link>(std::move(outbox.producer));
  // Declared outside the lock so that the old connection, with its task and handlers, is destroyed
  // after the mutex is released.
  std::optional<Connection> replaced;
  {
    const std::lock_guard lock(mutex_);
    replaced = std::exchange(connection_, std::nullopt);
    const std::uint64_t id = next_connection_++;
    // The task carries this connection's id, which deliver() compares with the current one.
    auto delivering = run_outbox(weak_from_this(), clock_, std::move(outbox.receiver), id, &SimCentral::deliver);
    connection_.emplace(Connection{id, peripheral, link, ble::BackgroundTask::start(executor_, std::move(delivering)), {}});
  }
  // The old peripheral is told first. On a reconnect to the same Gatt, the reverse order would end
  // with on_disconnect and undo the new link.
  if (replaced) replaced->peripheral.gatt->on_disconnect();
  peripheral.gatt->on_connect(*link);
}

std::optional<SimCentral::Connection> SimCentral::take_connection() {
  const std::lock_guard lock(mutex_);
  return std::exchange(connection_, std::nullopt);
}

asio::awaitable<BleResult<>> SimCentral::disconnect() {
  const SimKnobs knobs = world_->knobs();
  // A hanging or failing disconnect leaves the connection up.
  if (knobs.disconnect.hangs) co_return co_await hang(bounds_.disconnect, "Disconnect timed out");
  if (knobs.disconnect.fails_with) co_return fail(*knobs.disconnect.fails_with);
  auto ended = take_connection();
  if (!ended) co_return std::unexpected(not_connected());
  // `ended` still owns the link during this call; the link and the outbox task go away when it
  // leaves scope.
  ended->peripheral.gatt->on_disconnect();
  co_return BleResult<>{};
}

void SimCentral::drop_link() {
  // No knob applies here, and dropping without a connection does nothing.
  if (auto ended = take_connection()) ended->peripheral.gatt->on_disconnect();
}

asio::awaitable<BleResult<>> SimCentral::write(std::string characteristic, std::string service, ble::Bytes value,
                                               ble::WriteKind kind) {
  (void)kind;
  const SimKnobs knobs = world_->knobs();
  if (knobs.write.hangs) co_return co_await hang(bounds_.write, "Write timed out");
  if (knobs.write.fails_with) co_return fail(*knobs.write.fails_with);
  std::shared_ptr<Gatt> gatt;
  std::shared_ptr<Link> link;
  {
    const std::lock_guard lock(mutex_);
    if (!connection_) co_return std::unexpected(not_connected());
    // Shared copies keep the peripheral and its link alive through on_write, even if the
    // connection ends meanwhile.
    gatt = connection_->peripheral.gatt;
    link = connection_->link;
  }
  co_return gatt->on_write(characteristic, service, value, *link);
}

asio::awaitable<BleResult<>> SimCentral::subscribe(std::string characteristic, std::string service,
                                                   ble::NotificationHandler handler) {
  const SimKnobs knobs = world_->knobs();
  if (knobs.subscribe.hangs) co_return co_await hang(bounds_.subscribe, "Subscribe timed out");
  if (knobs.subscribe.fails_with) co_return fail(*knobs.subscribe.fails_with);
  std::shared_ptr<Gatt> gatt;
  {
    const std::lock_guard lock(mutex_);
    if (!connection_) co_return std::unexpected(not_connected());
    gatt = connection_->peripheral.gatt;
  }
  auto accepted = gatt->on_subscribe(characteristic, service);
  if (!accepted) co_return accepted;
  ble::NotificationHandler replaced;
  {
    const std::lock_guard lock(mutex_);
    // on_subscribe ran without the lock, so the link may have dropped since the first check.
    if (!connection_) co_return std::unexpected(not_connected());
    // The canonical form makes different spellings of one UUID share a slot; a second subscription
    // replaces the first handler.
    auto& slot = connection_->subscriptions[ble::canonical_uuid(characteristic)];
    replaced = std::exchange(slot, std::move(handler));
  }
  co_return BleResult<>{};  // `replaced` is dropped here, outside the lock
}

asio::awaitable<BleResult<>> SimCentral::unsubscribe(std::string characteristic) {
  const SimKnobs knobs = world_->knobs();
  if (knobs.unsubscribe.hangs) co_return co_await hang(bounds_.unsubscribe, "Unsubscribe timed out");
  if (knobs.unsubscribe.fails_with) co_return fail(*knobs.unsubscribe.fails_with);
  std::shared_ptr<Gatt> gatt;
  {
    const std::lock_guard lock(mutex_);
    if (!connection_) co_return std::unexpected(not_connected());
    gatt = connection_->peripheral.gatt;
  }
  auto accepted = gatt->on_unsubscribe(characteristic);
  // If the peripheral refuses, the handler stays subscribed.
  if (!accepted) co_return accepted;
  // Like `replaced` in subscribe(), this lets the handler be destroyed outside the lock. A
  // characteristic with no subscription still counts as success.
  ble::NotificationHandler removed;
  {
    const std::lock_guard lock(mutex_);
    if (connection_) {
      if (auto found = connection_->subscriptions.find(ble::canonical_uuid(characteristic));
          found != connection_->subscriptions.end()) {
        removed = std::move(found->second);
        connection_->subscriptions.erase(found);
      }
    }
  }
  co_return BleResult<>{};
}

void SimCentral::deliver(std::uint64_t connection, const std::string& characteristic, ble::Bytes value) {
  ble::NotificationHandler handler;
  {
    const std::lock_guard lock(mutex_);
    // Drops a notification left over from an earlier connection, even one to the same device.
    if (!connection_ || connection_->id != connection) return;
    const auto found = connection_->subscriptions.find(ble::canonical_uuid(characteristic));
    if (found == connection_->subscriptions.end()) return;
    // A copy is called, so the handler can unsubscribe itself without destroying the function that
    // is running.
    handler = found->second;
  }
  handler(std::move(value));
}

// Counts single tries, so one connect() that fails throughout adds three.
int SimCentral::connect_attempts() const {
  const std::lock_guard lock(mutex_);
  return connect_attempts_;
}

// Leaves out the discoveries refused by discovery_error.
int SimCentral::discoveries_started() const {
  const std::lock_guard lock(mutex_);
  return discoveries_;
}

}  // namespace benthorix::computers::sim
