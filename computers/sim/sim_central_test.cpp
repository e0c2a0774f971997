/*
 * Runs the simulated central through the shared contract cases, then through tests of its own
 * knobs, scan cycles and notification timing. The fixture joins a test runtime, a world of
 * peripherals and the central built on both. A test changes the world, starts an operation on the
 * central, and moves the runtime's clock before it checks the answer. Peripherals answer through a
 * recording handler that the test can also reach, so both ends of the link can be driven.
 */
#include "computers/sim/sim_central.hpp"

#include <gtest/gtest.h>

#include <map>

#include "computers/ble/central_contract.hpp"
#include "computers/ble/test_runtime.hpp"

namespace benthorix::computers::sim {
namespace {

using namespace std::chrono_literals;
using ble::contract::finish;
using ble::contract::Operation;
using testing::TestRuntime;

// A peripheral whose link the test can speak through.
class RecordingGatt final : public Gatt {
 public:
  // The link is borrowed, not owned: it is held from connect to disconnect, and `link()` gives
  // null outside that time.
  void on_connect(PeripheralLink& link) override { link_ = &link; }
  void on_disconnect() override { link_ = nullptr; }
  ble::BleResult<> on_write(const std::string& characteristic, const std::string&, const ble::Bytes& value,
                            PeripheralLink&) override {
    // A refused write is answered with the given text and leaves no entry in `writes`.
    if (refuse_writes) return std::unexpected(ble::BleError{*refuse_writes});
    writes.emplace_back(characteristic, value);
    return {};
  }
  PeripheralLink* link() const { return link_; }

  std::optional<std::string> refuse_writes;
  std::vector<std::pair<std::string, ble::Bytes>> writes;

 private:
  PeripheralLink* link_ = nullptr;
};

// Adapts the simulated central to the interface that the contract cases drive, and keeps each
// peripheral's handler by address so a test can speak for the device.
class SimContractWorld final : public ble::contract::ContractWorld {
 public:
  TestRuntime& runtime() override { return rt; }
  ble::BleCentral& central() override { return *sim; }
  void add_peripheral(std::string address, std::string name, std::vector<std::optional<std::int16_t>> rssi,
                      std::vector<std::string> services) override {
    auto gatt = std::make_shared<RecordingGatt>();
    // The map shares ownership of the handler with the world's peripheral. The entry must be made
    // before `address` is moved from below.
    gatts[address] = gatt;
    world->add(Peripheral{.address = std::move(address),
                          .name = std::move(name),
                          .rssi_by_cycle = std::move(rssi),
                          .services = std::move(services),
                          .gatt = gatt});
  }
  void notify_from_peripheral(std::string characteristic, ble::Bytes value) override {
    auto device = sim->connected_device();
    // In a helper that returns void, ASSERT leaves only this function; the test that called it
    // carries on with a failure recorded.
    ASSERT_TRUE(device.has_value());
    PeripheralLink* link = gatts.at(device->address)->link();
    ASSERT_NE(link, nullptr);
    link->notify(std::move(characteristic), std::move(value));
  }
  void make_hang(Operation operation) override {
    // The change runs while the world's mutex is held, and that mutex is not recursive, so the
    // callback must not call the world again.
    world->change_knobs([&](SimKnobs& knobs) { misbehaviour(knobs, operation).hangs = true; });
  }
  std::chrono::steady_clock::duration bound_of(Operation operation) override {
    // The central below is made without bounds being passed, so the defaults are reported here,
    // for example 20 s for a connect.
    const SimBounds bounds;
    switch (operation) {
      case Operation::Connect:
        return bounds.connect;
      case Operation::Disconnect:
        return bounds.disconnect;
      case Operation::Write:
        return bounds.write;
      case Operation::Subscribe:
        return bounds.subscribe;
      case Operation::Unsubscribe:
        return bounds.unsubscribe;
    }
    return {};
  }
  static Misbehaviour& misbehaviour(SimKnobs& knobs, Operation operation) {
    switch (operation) {
      case Operation::Connect:
        return knobs.connect;
      case Operation::Disconnect:
        return knobs.disconnect;
      case Operation::Write:
        return knobs.write;
      case Operation::Subscribe:
        return knobs.subscribe;
      // Leaving the switch here lets the last return serve this case and also give a reference for
      // a value outside the enum.
      case Operation::Unsubscribe:
        break;
    }
    return knobs.unsubscribe;
  }

  TestRuntime rt;
  std::shared_ptr<SimWorld> world = std::make_shared<SimWorld>();
  // Members are initialised in the order they are declared, so `world` and `rt` must stay above
  // this line, which uses both.
  std::shared_ptr<SimCentral> sim = SimCentral::make(world, rt.io.get_executor(), rt.clock);
  std::map<std::string, std::shared_ptr<RecordingGatt>> gatts;
};

TEST(SimCentral, MeetsTheCentralContract) {
  for (const auto& contract_case : ble::contract::kContractCases) {
    SCOPED_TRACE(contract_case.name);
    // Each case gets a new world, so no knob, connection or clock reading carries over from the
    // case before.
    SimContractWorld world;
    contract_case.run(world);
  }
}

TEST(SimCentral, TheFirstKConnectsFailAndLaterAttemptsSucceed) {
  struct Case {
    int failing;
    bool is_connected;
    long long at_ms;
    int attempts;
  };
  // With two failures the third attempt succeeds at 2000 ms, so the waits between the three
  // attempts add up to 2 s. With three failures the connect gives up at the same 2000 ms: no
  // fourth attempt is made and no wait follows the last one.
  for (const Case& c : {Case{0, true, 0, 1}, Case{2, true, 2000, 3}, Case{3, false, 2000, 3}}) {
    SCOPED_TRACE(c.failing);
    SimContractWorld w;
    w.add_peripheral(ble::contract::kComputer, "Perdix 2", {-60}, {ble::contract::kService});
    w.world->change_knobs([&](SimKnobs& knobs) { knobs.failing_connect_attempts = c.failing; });
    auto connected = finish(w, w.sim->connect(ble::contract::kComputer));
    EXPECT_EQ(connected.result.has_value(), c.is_connected);
    EXPECT_EQ(connected.at_ms, c.at_ms);
    EXPECT_EQ(w.sim->connect_attempts(), c.attempts);
  }
}

TEST(SimCentral, KnobsMakeOperationsFailWithTheirTexts) {
  SimContractWorld w;
  w.add_peripheral(ble::contract::kComputer, "Perdix 2", {-60}, {ble::contract::kService});
  w.world->change_knobs([](SimKnobs& knobs) { knobs.discovery_error = "Bluetooth adapter is off"; });
  auto channel = ble::make_channel<ble::DeviceList>(4);
  auto refused = finish(w, w.sim->discover(channel.sender, 5000, ble::OneService{ble::contract::kService}, false));
  EXPECT_EQ(refused.result, std::unexpected(ble::BleError{"Bluetooth adapter is off"}));
  ble::contract::connect_to_computer(w);
  // The handler must be looked up after connecting. `connect_to_computer` adds the computer
  // itself, as tests that never call `add_peripheral` show, and that replaces the map's earlier
  // entry.
  w.gatts.at(ble::contract::kComputer)->refuse_writes = "Write not permitted";
  auto written = finish(w, w.sim->write("27b7570b-359e-45a3-91bb-cf7e70049bd2", ble::contract::kService,
                                        ble::Bytes{1}, ble::WriteKind::WithoutResponse));
  EXPECT_EQ(written.result, std::unexpected(ble::BleError{"Write not permitted"}));
  w.world->change_knobs([](SimKnobs& knobs) { knobs.subscribe.fails_with = "Notify refused"; });
  auto subscribed = finish(w, w.sim->subscribe(ble::contract::kCharacteristic, ble::contract::kService, [](ble::Bytes) {}));
  EXPECT_EQ(subscribed.result, std::unexpected(ble::BleError{"Notify refused"}));
}

TEST(SimCentral, AScanThatNeverClosesKeepsItsChannelOpenUntilStopped) {
  SimContractWorld w;
  w.add_peripheral(ble::contract::kComputer, "Perdix 2", {-60}, {ble::contract::kService});
  w.world->change_knobs([](SimKnobs& knobs) { knobs.scan_never_closes = true; });
  auto lists = ble::contract::start_discovery(w, 1000);
  w.rt.advance(60s);
  // A scan length of 1000 gives five lists and one of 800 gives four in the next test, so one list
  // comes per 200. After 60 s there are still only five: the scan has ended its cycles although
  // its channel is open.
  EXPECT_EQ(lists->lists.size(), 5u);
  EXPECT_FALSE(lists->is_closed);
  EXPECT_TRUE(finish(w, w.sim->stop_discovery()).result.has_value());
  // Gives handlers that are ready their turn before the channel is checked for its closing.
  w.rt.run_ready();
  EXPECT_TRUE(lists->is_closed);
}

TEST(SimCentral, ScansReportEachCyclesSignalOutOfRangeDevicesNotAtAllAndNamesAsGiven) {
  SimContractWorld w;
  // Neither byte can occur in UTF-8, so the name comes through whole only if nobody decodes or
  // repairs it on the way. The explicit length takes exactly these two bytes.
  const std::string odd_name("\xFF\xFE", 2);
  // Three readings serve four cycles: cycle 3 reads index min(3, 2) = 2, so the missing signal is
  // reported twice.
  w.add_peripheral(ble::contract::kComputer, odd_name, {-80, -70, std::nullopt}, {ble::contract::kService});
  w.add_peripheral("AA:BB:CC:00:00:05", "Teric", {-50}, {"fe25c237-0ece-443c-b0aa-e02033e7029d"});
  w.world->set_in_range("AA:BB:CC:00:00:05", false);
  auto lists = ble::contract::start_discovery(w, 800);
  w.rt.advance(1s);
  ASSERT_EQ(lists->lists.size(), 4u);
  std::vector<std::optional<std::int16_t>> rssi;
  for (const auto& list : lists->lists) {
    // Checked before `front()`, which needs a list that is not empty. The size of one also shows
    // that the device out of range is left out.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().name, odd_name);
    rssi.push_back(list.front().rssi);
  }
  EXPECT_EQ(rssi, (std::vector<std::optional<std::int16_t>>{-80, -70, std::nullopt, std::nullopt}));
  // The device is still in the world but out of range, and a connect answers as if it were
  // unknown.
  auto absent = finish(w, w.sim->connect("AA:BB:CC:00:00:05"));
  EXPECT_EQ(absent.result, std::unexpected(ble::BleError{"Device AA:BB:CC:00:00:05 not found"}));
}

TEST(SimCentral, ALinkThatDropsByItselfEndsItsSubscriptions) {
  SimContractWorld w;
  ble::contract::connect_to_computer(w);
  ble::contract::Subscriber subscriber;
  ASSERT_TRUE(finish(w, w.sim->subscribe(ble::contract::kCharacteristic, ble::contract::kService, subscriber.handler()))
                  .result.has_value());
  { auto own = std::move(subscriber.queue.producer); }
  w.sim->drop_link();
  w.rt.run_ready();
  EXPECT_FALSE(w.sim->is_connected());
  // The test has given up its own producer above, so one left here could only belong to the
  // subscribed handler. None left means that dropping the link released the handler, without any
  // unsubscribe.
  EXPECT_FALSE(subscriber.queue.receiver.has_producers());
}

TEST(SimCentral, NotificationsWithDelaysLeaveInOrderOnTheClock) {
  SimContractWorld w;
  ble::contract::connect_to_computer(w);
  ble::contract::Subscriber subscriber;
  ASSERT_TRUE(finish(w, w.sim->subscribe(ble::contract::kCharacteristic, ble::contract::kService, subscriber.handler()))
                  .result.has_value());
  PeripheralLink* link = w.gatts.at(ble::contract::kComputer)->link();
  // Each delay counts from the notification before it, so the three leave at 3 s, 3 s and 4 s. The
  // second has no delay of its own but may not overtake the first.
  link->notify(ble::contract::kCharacteristic, {1}, 3s);
  link->notify(ble::contract::kCharacteristic, {2});
  link->notify(ble::contract::kCharacteristic, {3}, 1s);
  w.rt.advance(2999ms);
  EXPECT_TRUE(subscriber.received().empty());
  w.rt.advance(1ms);
  EXPECT_EQ(subscriber.received(), (std::vector<ble::Bytes>{{1}, {2}}));
  w.rt.advance(1s);
  // `received()` hands over only what came since the last call, so the first two values are not
  // repeated.
  EXPECT_EQ(subscriber.received(), (std::vector<ble::Bytes>{{3}}));
}

}  // namespace
}  // namespace benthorix::computers::sim
