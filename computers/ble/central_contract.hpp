/*
 * Checks a central's scans, connections, subscriptions and time limits with GoogleTest on a
 * virtual clock that the cases move by hand. A case fills the world with peripherals, drives an
 * operation through `finish` or `start_discovery`, advances the clock and then looks at results
 * and time stamps. Time stamps are absolute clock readings, and some cases compare them with fixed
 * numbers, so a case needs a world whose clock still stands at zero. Lists and notifications reach
 * the cases through queues, and a queue that loses its last sender shows that the central has let
 * go of it.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "computers/ble/ble_central.hpp"
#include "computers/ble/channel.hpp"
#include "computers/ble/test_runtime.hpp"
#include "computers/ble/unbounded_queue.hpp"

// What every BleCentral must do, as a table of cases over any backend (tests only). A backend's
// test provides a ContractWorld and runs each case on a fresh one.
namespace benthorix::computers::ble::contract {

using namespace std::chrono_literals;

// Names what can be made to hang and has a bound. Discovery has no entry, so its cases cannot make
// it hang.
enum class Operation { Connect, Disconnect, Write, Subscribe, Unsubscribe };

// A backend under test: a world of peripherals it can fill and make misbehave, and one central.
class ContractWorld {
 public:
  virtual ~ContractWorld() = default;
  virtual testing::TestRuntime& runtime() = 0;
  virtual BleCentral& central() = 0;
  virtual void add_peripheral(std::string address, std::string name, std::vector<std::optional<std::int16_t>> rssi,
                              std::vector<std::string> services) = 0;
  // The connected peripheral sends a notification of `characteristic`.
  virtual void notify_from_peripheral(std::string characteristic, Bytes value) = 0;
  // From now on the operation hangs until the backend's bound for it.
  virtual void make_hang(Operation operation) = 0;
  // The cases allow 100 ms beyond this bound. It has to stay well below the 600 s of virtual time
  // after which `finish` gives up.
  virtual std::chrono::steady_clock::duration bound_of(Operation operation) = 0;
};

inline const std::string kService = "FE25C237-0ECE-443C-B0AA-E02033E7029D";
inline const std::string kCharacteristic = "27B7570B-359E-45A3-91BB-CF7E70049BD2";
inline const std::string kComputer = "AA:BB:CC:00:00:01";

// `at_ms` is the clock reading at the end of the operation, not its duration; a case that starts
// later subtracts its own start reading.
struct Timed {
  BleResult<> result;
  long long at_ms;
};

// Reads the clock in the coroutine itself, right after the operation ends, so `at_ms` does not
// depend on when the caller next looks at the outcome.
inline asio::awaitable<Timed> timed(testing::TestRuntime& rt, asio::awaitable<BleResult<>> operation) {
  auto result = co_await std::move(operation);
  co_return Timed{result, rt.elapsed_ms()};
}

// Runs an operation of the central to its end on the virtual clock.
inline Timed finish(ContractWorld& world, asio::awaitable<BleResult<>> operation) {
  auto& rt = world.runtime();
  auto outcome = rt.start(timed(rt, std::move(operation)));
  rt.run_ready();
  // At most 6000 steps of 100 ms, which is 600 s of virtual time. An operation that is done after
  // `run_ready` skips the loop and leaves the clock where it was.
  for (int step = 0; step < 6000 && !outcome->is_done(); ++step) rt.advance(100ms);
  EXPECT_TRUE(outcome->value.has_value()) << outcome->error.value_or("the operation did not end");
  // The failure is already recorded above; this stand-by result lets the case go on without
  // reading an empty optional, and its -1 is not a real time.
  return outcome->value.value_or(Timed{std::unexpected(BleError{"did not end"}), -1});
}

// `at_ms[i]` is the time at which `lists[i]` was received. `is_closed` turns true only after every
// queued list has been taken.
struct Lists {
  std::vector<DeviceList> lists;
  bool is_closed = false;
  std::vector<long long> at_ms;
};

// Owns the receiver, so the channel keeps its receiving end until the loop ends. `into` is a plain
// reference and must outlive the loop.
inline asio::awaitable<void> collect(testing::TestRuntime& rt, Receiver<DeviceList> receiver, Lists& into) {
  for (;;) {
    auto next = co_await receiver.receive();
    if (!next) break;
    into.lists.push_back(std::move(*next));
    into.at_ms.push_back(rt.elapsed_ms());
  }
  into.is_closed = true;
}

// The local channel's own sender goes away on return, which leaves the central's copies as the
// only ones that keep the channel open. The caller must hold the returned pointer while the
// channel is open, because the collector writes through a reference to it.
inline std::shared_ptr<Lists> start_discovery(ContractWorld& world, std::uint64_t duration_ms) {
  auto lists = std::make_shared<Lists>();
  auto channel = make_channel<DeviceList>(16);
  auto started = finish(world, world.central().discover(channel.sender, duration_ms, OneService{kService}, false));
  EXPECT_TRUE(started.result.has_value());
  world.runtime().start(collect(world.runtime(), std::move(channel.receiver), *lists));
  return lists;
}

// A subscription's handler that queues what it receives.
struct Subscriber {
  // Both this member and each handler made from it hold a producer, so the queue counts as having
  // producers until all of them are gone.
  UnboundedQueue<Bytes> queue = make_unbounded_queue<Bytes>();
  NotificationHandler handler() {
    return [producer = queue.producer](Bytes value) { producer.push(std::move(value)); };
  }
  // Empties the queue, so a second call returns only what has arrived since the first.
  std::vector<Bytes> received() {
    std::vector<Bytes> got;
    while (auto next = queue.receiver.try_receive()) got.push_back(*next);
    return got;
  }
};

// Adds the peripheral as well, so a case that reconnects calls `connect` directly. A failed ASSERT
// leaves only this helper, and the calling case still continues.
inline void connect_to_computer(ContractWorld& world) {
  world.add_peripheral(kComputer, "Perdix 2", {-60}, {kService});
  auto connected = finish(world, world.central().connect(kComputer));
  ASSERT_TRUE(connected.result.has_value()) << connected.result.error().text;
}

inline void scans_list_every_200_ms_and_close_after_the_last(ContractWorld& world) {
  world.add_peripheral(kComputer, "Perdix 2", {-60}, {kService});
  world.add_peripheral("AA:BB:CC:00:00:02", "Other", {-70}, {"0000180d-0000-1000-8000-00805f9b34fb"});
  auto lists = start_discovery(world, 5000);
  // One second more than the scan lasts, so the close after the last list is covered too.
  world.runtime().advance(6s);
  EXPECT_TRUE(lists->is_closed);
  // 5000 ms at one list per 200 ms gives 25 lists, the first at 200 and the last at 5000.
  ASSERT_EQ(lists->lists.size(), 25u);
  EXPECT_EQ(lists->at_ms.front(), 200);
  EXPECT_EQ(lists->at_ms.back(), 5000);
  for (const auto& list : lists->lists) {
    ASSERT_EQ(list.size(), 1u);  // the filter keeps the computer only
    EXPECT_EQ(list.front().address, kComputer);
  }
  // 199 ms holds no full 200 ms interval, so no list may come. The clock is not advanced after the
  // start, so the close must not wait for the 199 ms to pass.
  auto short_scan = start_discovery(world, 199);
  world.runtime().run_ready();
  EXPECT_TRUE(short_scan->is_closed);
  EXPECT_TRUE(short_scan->lists.empty());
}

inline void a_second_discovery_ends_the_first_ones_channel(ContractWorld& world) {
  world.add_peripheral(kComputer, "Perdix 2", {-60}, {kService});
  auto first = start_discovery(world, 5000);
  world.runtime().advance(1s);
  EXPECT_FALSE(first->is_closed);
  auto second = start_discovery(world, 5000);
  world.runtime().run_ready();
  // Starting the second scan must drop the first one's sender, well before its 5000 ms are over.
  EXPECT_TRUE(first->is_closed);
  EXPECT_FALSE(second->is_closed);
  EXPECT_TRUE(finish(world, world.central().stop_discovery()).result.has_value());
  world.runtime().run_ready();
  EXPECT_TRUE(second->is_closed);
  // Nothing is being scanned any more, and stopping must still succeed.
  EXPECT_TRUE(finish(world, world.central().stop_discovery()).result.has_value());
}

inline void a_connect_to_an_absent_device_fails_after_three_attempts_one_second_apart(ContractWorld& world) {
  auto connected = finish(world, world.central().connect("AA:BB:CC:00:00:09"));
  EXPECT_FALSE(connected.result.has_value());
  EXPECT_FALSE(connected.result.error().text.empty());
  // Attempts at 0, 1000 and 2000 ms: each fails at once, and no pause follows the third.
  EXPECT_EQ(connected.at_ms, 2000);
  EXPECT_FALSE(world.central().is_connected());
}

inline void a_connection_reports_its_device(ContractWorld& world) {
  EXPECT_FALSE(world.central().is_connected());
  EXPECT_FALSE(world.central().connected_device().has_value());
  connect_to_computer(world);
  EXPECT_TRUE(world.central().is_connected());
  auto device = world.central().connected_device();
  ASSERT_TRUE(device.has_value());
  EXPECT_EQ(device->address, kComputer);
  EXPECT_TRUE(finish(world, world.central().disconnect()).result.has_value());
  EXPECT_FALSE(world.central().is_connected());
}

inline void notifications_arrive_once_each_in_order_and_a_second_subscribe_closes_the_first(ContractWorld& world) {
  connect_to_computer(world);
  Subscriber first;
  ASSERT_TRUE(finish(world, world.central().subscribe(kCharacteristic, kService, first.handler())).result.has_value());
  { auto own = std::move(first.queue.producer); }  // only the central's copy is left
  // The first byte numbers the notifications, so a lost, repeated or swapped one shows up in the
  // comparison below.
  for (std::uint8_t n = 0; n < 20; ++n) world.notify_from_peripheral(kCharacteristic, Bytes{n, 0xC0});
  world.runtime().run_ready();
  const auto got = first.received();
  // Has to stop the case on a wrong count, since the loop below indexes `got` up to 19.
  ASSERT_EQ(got.size(), 20u);
  for (std::uint8_t n = 0; n < 20; ++n) EXPECT_EQ(got[n], (Bytes{n, 0xC0}));
  EXPECT_TRUE(first.queue.receiver.has_producers());
  Subscriber second;
  ASSERT_TRUE(finish(world, world.central().subscribe(kCharacteristic, kService, second.handler())).result.has_value());
  world.runtime().run_ready();
  EXPECT_FALSE(first.queue.receiver.has_producers());  // the earlier handler was dropped
  world.notify_from_peripheral(kCharacteristic, Bytes{0x41});
  world.runtime().run_ready();
  EXPECT_TRUE(first.received().empty());
  EXPECT_EQ(second.received(), (std::vector<Bytes>{{0x41}}));
}

inline void subscriptions_end_with_their_connection(ContractWorld& world) {
  connect_to_computer(world);
  Subscriber old_one;
  ASSERT_TRUE(finish(world, world.central().subscribe(kCharacteristic, kService, old_one.handler())).result.has_value());
  ASSERT_TRUE(finish(world, world.central().disconnect()).result.has_value());
  ASSERT_TRUE(finish(world, world.central().connect(kComputer)).result.has_value());
  Subscriber new_one;
  ASSERT_TRUE(finish(world, world.central().subscribe(kCharacteristic, kService, new_one.handler())).result.has_value());
  // Sent once after reconnecting: the new handler must get it exactly once, and a handler that
  // survived the disconnect would show it in `old_one`.
  world.notify_from_peripheral(kCharacteristic, Bytes{1, 2, 3});
  world.runtime().run_ready();
  EXPECT_EQ(new_one.received(), (std::vector<Bytes>{{1, 2, 3}}));
  EXPECT_TRUE(old_one.received().empty());
}

inline void hung_operations_fail_at_their_bound_and_the_flag_answers_meanwhile(ContractWorld& world) {
  world.add_peripheral(kComputer, "Perdix 2", {-60}, {kService});
  world.make_hang(Operation::Connect);
  auto& rt = world.runtime();
  // Started without `finish`, which would run the connect to its end and leave no moment to query
  // the central while it hangs.
  auto connecting = rt.start(timed(rt, world.central().connect(kComputer)));
  rt.advance(1s);
  EXPECT_FALSE(connecting->is_done());
  EXPECT_FALSE(world.central().is_connected());  // answers beside the hung connect
  EXPECT_FALSE(world.central().connected_device().has_value());
  const auto connect_bound = std::chrono::duration_cast<std::chrono::milliseconds>(world.bound_of(Operation::Connect));
  for (int step = 0; step < 6000 && !connecting->is_done(); ++step) rt.advance(100ms);
  ASSERT_TRUE(connecting->value.has_value());
  EXPECT_FALSE(connecting->value->result.has_value());
  // The connect began at 0 ms, so its end time is also its duration. The extra 100 ms is one step
  // of the loop above.
  EXPECT_LE(connecting->value->at_ms, connect_bound.count() + 100);
  struct Case {
    Operation operation;
    const char* name;
  };
  for (const Case& c : {Case{Operation::Disconnect, "disconnect"}, Case{Operation::Write, "write"},
                        Case{Operation::Subscribe, "subscribe"}, Case{Operation::Unsubscribe, "unsubscribe"}}) {
    SCOPED_TRACE(c.name);
    world.make_hang(c.operation);
    // The clock has moved on through the earlier operations, so the duration is measured from
    // here.
    const auto start_ms = rt.elapsed_ms();
    // The lambda is called at once and is no coroutine itself: it only passes on the central's
    // awaitable, so its captured references are not needed later. `default` stands for
    // Unsubscribe, the one remaining operation in the list.
    asio::awaitable<BleResult<>> operation = [&]() -> asio::awaitable<BleResult<>> {
      switch (c.operation) {
        case Operation::Disconnect:
          return world.central().disconnect();
        case Operation::Write:
          return world.central().write(kCharacteristic, kService, Bytes{0x37}, WriteKind::WithoutResponse);
        case Operation::Subscribe:
          return world.central().subscribe(kCharacteristic, kService, [](Bytes) {});
        default:
          return world.central().unsubscribe(kCharacteristic);
      }
    }();
    auto ended = finish(world, std::move(operation));
    EXPECT_FALSE(ended.result.has_value());
    const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(world.bound_of(c.operation)).count();
    EXPECT_LE(ended.at_ms - start_ms, bound + 100);
  }
}

struct ContractCase {
  const char* name;
  void (*run)(ContractWorld&);
};

// A case runs only if it is listed here, so a new function needs an entry as well.
inline constexpr ContractCase kContractCases[] = {
    {"scans list every 200 ms and close after the last", scans_list_every_200_ms_and_close_after_the_last},
    {"a second discovery ends the first one's channel", a_second_discovery_ends_the_first_ones_channel},
    {"an absent device fails after three attempts", a_connect_to_an_absent_device_fails_after_three_attempts_one_second_apart},
    {"a connection reports its device", a_connection_reports_its_device},
    {"notifications once each, in order; a second subscribe closes the first",
     notifications_arrive_once_each_in_order_and_a_second_subscribe_closes_the_first},
    {"subscriptions end with their connection", subscriptions_end_with_their_connection},
    {"hung operations fail at their bound", hung_operations_fail_at_their_bound_and_the_flag_answers_meanwhile},
};

}  // namespace benthorix::computers::ble::contract
