/*
 * Drives the real BlueZ central against a fake BlueZ on a bus of its own, over both ways of
 * receiving notifications: the AcquireNotify socket and the StartNotify signals. A GattWorld ties
 * together the bus, the fake, the runtime and the central; connect() adds a peripheral and links
 * to it, and run() carries a coroutine to its end on the virtual clock. The fake works on its own
 * thread in real time, so tests call settle(), or poll with short sleeps, before they look at what
 * has arrived.
 */
#include <gtest/gtest.h>

#include "computers/ble/bluez/bluez_central.hpp"
#include "computers/ble/bluez/fake/fake_bluez.hpp"
#include "computers/ble/bluez/test_bus.hpp"
#include "computers/ble/central_contract.hpp"
#include "computers/ble/test_runtime.hpp"

namespace benthorix::computers::bluez {
namespace {

using namespace std::chrono_literals;
using ble::contract::finish;
using ble::contract::kCharacteristic;
using ble::contract::kComputer;
using ble::contract::kService;
using ble::contract::Operation;
using ble::contract::Subscriber;
using computers::testing::TestRuntime;
using fake::FakeBluez;
using fake::NotifyPath;
using testing::TestBus;

// One service with one characteristic, the pair that the tests subscribe and write to.
const fake::GattTable kGatt = {{kService, {kCharacteristic}}};

// Options that make an unanswered call fail after 1 s instead of holding the test up. The hold
// keeps the virtual clock still while a D-Bus call is in flight, so that virtual timers do not run
// out during a real wait. The lambda owns a share of the clock and can outlive the caller's
// reference.
BluezOptions short_bounds(const TestBus& bus, const std::shared_ptr<shell::testing::VirtualClock>& clock) {
  BluezOptions options;
  options.bus_address = bus.address();
  options.call_bound = 1s;
  options.connect_bound = 1s;
  options.resolve_bound = 1s;
  options.hold_while_calling = [clock] { return std::make_shared<shell::testing::VirtualClock::Hold>(clock->hold()); };
  return options;
}

// A peripheral that answers each write with the notifications the test set, or records it.
class AnsweringGatt final : public sim::Gatt {
 public:
  void on_connect(sim::PeripheralLink& link) override { link_ = &link; }
  void on_disconnect() override { link_ = nullptr; }
  ble::BleResult<> on_write(const std::string& characteristic, const std::string&, const ble::Bytes&,
                            sim::PeripheralLink& link) override {
    // The fake queues these and sends them from a later turn of its loop, so the reply to the
    // write leaves before the first answer.
    for (const auto& answer : answers) link.notify(characteristic, answer);
    return {};
  }
  sim::PeripheralLink* link() const { return link_; }
  // Filled before connecting, since on_write reads it on the fake's thread.
  std::vector<ble::Bytes> answers;

 private:
  sim::PeripheralLink* link_ = nullptr;
};

// Members are built in the order they are declared: the fake needs the bus address and the world,
// and the central, made last in the constructor body, needs the bus, the clock and a BlueZ that
// already owns its name. Destruction runs the other way, so this struct lets go of the central
// before the fake and the bus end.
struct GattWorld {
  explicit GattWorld(NotifyPath path, std::size_t mtu = 23)
      : bus(TestBus::Bluez::None), fake(bus.address(), world, kGatt, path, mtu) {
    auto made = make_bluez_central(rt.io.get_executor(), rt.clock, short_bounds(bus, rt.clock));
    if (!made) throw std::runtime_error(made.error());
    bluez = *made;
  }
  TestBus bus;
  std::shared_ptr<sim::SimWorld> world = std::make_shared<sim::SimWorld>();
  FakeBluez fake;
  TestRuntime rt;
  std::shared_ptr<BluezCentral> bluez;
};

// The central's whole contract with BlueZ played by the fake, its timers on the virtual clock.
class FakeContractWorld final : public ble::contract::ContractWorld {
 public:
  explicit FakeContractWorld(NotifyPath path) : inner(path) {}
  TestRuntime& runtime() override { return inner.rt; }
  ble::BleCentral& central() override { return *inner.bluez; }
  void add_peripheral(std::string address, std::string name, std::vector<std::optional<std::int16_t>> rssi,
                      std::vector<std::string> services) override {
    // The fake announces the new objects with signals; settle() then gives the central its turn to
    // take them in before the contract case goes on.
    inner.fake.add(sim::Peripheral{.address = std::move(address),
                                   .name = std::move(name),
                                   .rssi_by_cycle = std::move(rssi),
                                   .services = std::move(services)});
    inner.bluez->settle();
  }
  void notify_from_peripheral(std::string characteristic, ble::Bytes value) override {
    inner.fake.notify(characteristic, std::move(value));
    inner.bluez->settle();
  }
  void make_hang(Operation operation) override {
    switch (operation) {
      case Operation::Connect:
        return inner.fake.make_hang(fake::Method::Connect);
      case Operation::Disconnect:
        return inner.fake.make_hang(fake::Method::Disconnect);
      case Operation::Write:
        return inner.fake.make_hang(fake::Method::WriteValue);
      // One switch covers both AcquireNotify and StartNotify in the fake, so this works on either
      // path.
      case Operation::Subscribe:
        return inner.fake.make_hang(fake::Method::Subscribe);
      // It bears on the StartNotify path: with AcquireNotify the central unsubscribes by closing
      // its descriptor, and there is no call to leave unanswered.
      case Operation::Unsubscribe:
        return inner.fake.make_hang(fake::Method::StopNotify);
    }
  }
  // On the virtual clock a call that BlueZ never answers takes no time: the clock stands still
  // while it waits. Only a connect's pauses between attempts count.
  std::chrono::steady_clock::duration bound_of(Operation operation) override {
    return operation == Operation::Connect ? 62s : 10s;
  }
  GattWorld inner;
};

TEST(BluezGatt, KeepsTheCentralsWholeContractOnBothNotificationPaths) {
  for (const NotifyPath path : {NotifyPath::Acquire, NotifyPath::Start}) {
    for (const auto& c : ble::contract::kContractCases) {
      SCOPED_TRACE(std::string(c.name) + (path == NotifyPath::Acquire ? " (AcquireNotify)" : " (StartNotify)"));
      // A fresh world for each case, because a hang once set in the fake stays set and added
      // peripherals stay exported.
      FakeContractWorld world(path);
      c.run(world);
    }
  }
}

// Adds the computer with the given behaviour and connects to it. ASSERT_TRUE needs a function that
// returns void, and its failure ends this helper, not the test that called it.
void connect(GattWorld& w, std::shared_ptr<sim::Gatt> gatt) {
  w.fake.add(sim::Peripheral{.address = kComputer, .name = "Perdix 2", .rssi_by_cycle = {-60}, .services = {kService},
                             .gatt = std::move(gatt)});
  w.bluez->settle();
  auto& central = *w.bluez;
  // finish() works on a ContractWorld, so this view lends it the runtime and the central of `w`.
  // The peripheral hooks stay empty because the peripheral has been added already.
  struct View final : ble::contract::ContractWorld {
    GattWorld& w;
    explicit View(GattWorld& world) : w(world) {}
    TestRuntime& runtime() override { return w.rt; }
    ble::BleCentral& central() override { return *w.bluez; }
    void add_peripheral(std::string, std::string, std::vector<std::optional<std::int16_t>>, std::vector<std::string>) override {}
    void notify_from_peripheral(std::string, ble::Bytes) override {}
    void make_hang(Operation) override {}
    std::chrono::steady_clock::duration bound_of(Operation) override { return 10s; }
  } view(w);
  ASSERT_TRUE(finish(view, central.connect(kComputer)).result.has_value());
}

// Starts the operation and moves the virtual clock in 100 ms steps until it is done, for at most
// 600 steps, which is 60 s of virtual time. An operation without a value by then fails the test
// and comes back as the error "did not end", so the caller can still look at a result.
template <class Operation>
ble::BleResult<> run(GattWorld& w, Operation operation) {
  auto outcome = w.rt.start(std::move(operation));
  w.rt.run_ready();
  for (int step = 0; step < 600 && !outcome->is_done(); ++step) w.rt.advance(100ms);
  EXPECT_TRUE(outcome->value.has_value());
  return outcome->value.value_or(std::unexpected(ble::BleError{"did not end"}));
}

TEST(BluezGatt, AReplyCutIntoManySmallNotificationsArrivesWholeAndInOrder) {
  for (const NotifyPath path : {NotifyPath::Acquire, NotifyPath::Start}) {
    SCOPED_TRACE(path == NotifyPath::Acquire ? "AcquireNotify" : "StartNotify");
    GattWorld w(path);
    auto gatt = std::make_shared<AnsweringGatt>();
    // Lengths run from 1 to 20 bytes and start over: n = 0 gives 1 byte, n = 19 gives 20, n = 20
    // gives 1 again. Each byte holds n, so a lost, merged or swapped notification shows up in the
    // comparison.
    for (std::uint8_t n = 0; n < 60; ++n) gatt->answers.push_back(ble::Bytes(1 + n % 20, n));
    connect(w, gatt);
    Subscriber subscriber;
    // The subscription comes before the write, because the fake drops a value for a characteristic
    // that nobody has subscribed to.
    ASSERT_TRUE(run(w, w.bluez->subscribe(kCharacteristic, kService, subscriber.handler())).has_value());
    ASSERT_TRUE(run(w, w.bluez->write(kCharacteristic, kService, {0x01, 0x00, 0xFF}, ble::WriteKind::WithoutResponse))
                    .has_value());
    // The fake sends them from its own thread; wait for the last, then for the central to pass it on.
    std::vector<ble::Bytes> got;
    // Up to 200 rounds of 10 ms, about 2 s of real time, gathering what each round brings.
    for (int waited = 0; waited < 200 && got.size() < 60; ++waited) {
      std::this_thread::sleep_for(10ms);
      w.bluez->settle();
      for (auto& value : subscriber.received()) got.push_back(std::move(value));
    }
    EXPECT_EQ(got, gatt->answers);
    const auto calls = w.fake.calls();
    // The fake writes the bytes in hexadecimal with spaces between them, so 0x01, 0x00, 0xFF reads
    // "01 00 FF".
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "WriteValue " + std::string(kCharacteristic) + " 01 00 FF"),
              calls.end());
  }
}

TEST(BluezGatt, ADatagramLongerThanTheMtuIsDroppedNeverOverRead) {
  // 23 is the size the fake reports in its AcquireNotify answer, and so the longest value the
  // central has to accept.
  GattWorld w(NotifyPath::Acquire, 23);
  connect(w, std::make_shared<AnsweringGatt>());
  Subscriber subscriber;
  ASSERT_TRUE(run(w, w.bluez->subscribe(kCharacteristic, kService, subscriber.handler())).has_value());
  // 23 bytes just fit, 24 are one too many, and the single byte after them shows that the
  // subscription goes on once the long one is dropped. Each call returns after the fake has sent
  // the value, so the order is fixed.
  w.fake.notify(kCharacteristic, ble::Bytes(23, 0x11));
  w.fake.notify(kCharacteristic, ble::Bytes(24, 0x22));
  w.fake.notify(kCharacteristic, ble::Bytes{0x33});
  w.bluez->settle();
  EXPECT_EQ(subscriber.received(), (std::vector<ble::Bytes>{ble::Bytes(23, 0x11), ble::Bytes{0x33}}));
}

TEST(BluezGatt, AMissingCharacteristicOrAWriteThatNeverAnswersFailsClearly) {
  GattWorld w(NotifyPath::Acquire);
  connect(w, std::make_shared<AnsweringGatt>());
  // Neither this characteristic nor its service is in kGatt, so the fake has no object for it.
  const std::string watch_characteristic = "6a4e2822-667b-11e3-949a-0800200c9a66";
  auto missing = run(w, w.bluez->write(watch_characteristic, "6a4e2401-667b-11e3-949a-0800200c9a66", {0x01},
                                       ble::WriteKind::WithoutResponse));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text, "Characteristic " + watch_characteristic + " not found on the connected device");
  w.fake.make_hang(fake::Method::WriteValue);
  // Real time, not the virtual clock: that one is held during the call, while the 1 s bound on the
  // D-Bus call really passes.
  const auto started = std::chrono::steady_clock::now();
  // Even a write without response waits for BlueZ to answer the WriteValue call, so a silent BlueZ
  // ends it with a timeout.
  auto hung = run(w, w.bluez->write(kCharacteristic, kService, {0x01}, ble::WriteKind::WithoutResponse));
  ASSERT_FALSE(hung.has_value());
  EXPECT_EQ(hung.error().text, "Writing to " + std::string(kCharacteristic) + " timed out");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(BluezGatt, ADroppedLinkEndsTheSubscriptionsAndASubscribeAfterReconnectStartsAnew) {
  for (const NotifyPath path : {NotifyPath::Acquire, NotifyPath::Start}) {
    SCOPED_TRACE(path == NotifyPath::Acquire ? "AcquireNotify" : "StartNotify");
    GattWorld w(path);
    connect(w, std::make_shared<AnsweringGatt>());
    Subscriber first;
    ASSERT_TRUE(run(w, w.bluez->subscribe(kCharacteristic, kService, first.handler())).has_value());
    // The fake closes its end of the socket or stops notifying, then signals that the device is no
    // longer connected.
    w.fake.drop_link();
    w.bluez->settle();
    EXPECT_FALSE(w.bluez->is_connected());
    ASSERT_TRUE(run(w, w.bluez->connect(kComputer)).has_value());
    Subscriber second;
    ASSERT_TRUE(run(w, w.bluez->subscribe(kCharacteristic, kService, second.handler())).has_value());
    w.fake.notify(kCharacteristic, {0x07});
    w.bluez->settle();
    EXPECT_EQ(second.received(), (std::vector<ble::Bytes>{{0x07}}));
    // The first handler must not come back to life with the new subscription to the same
    // characteristic.
    EXPECT_TRUE(first.received().empty());
    const auto calls = w.fake.calls();
    const std::string subscribe =
        (path == NotifyPath::Acquire ? "AcquireNotify " : "StartNotify ") + std::string(kCharacteristic);
    // One call for each subscriber: after the reconnect the central has to ask BlueZ again rather
    // than count on the old subscription.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), subscribe), 2);
    ASSERT_TRUE(run(w, w.bluez->unsubscribe(kCharacteristic)).has_value());
    const std::string ended = (path == NotifyPath::Acquire ? "NotifyClosed " : "StopNotify ") + std::string(kCharacteristic);
    // The fake sees a closed descriptor on its own thread.
    for (int waited = 0; waited < 200 && w.fake.calls().back() != ended; ++waited) std::this_thread::sleep_for(10ms);
    // The dropped link left no such entry, since the fake does not record the subscriptions it
    // closes itself; this one comes from the unsubscribe.
    EXPECT_EQ(w.fake.calls().back(), ended);
  }
}

}  // namespace
}  // namespace benthorix::computers::bluez
