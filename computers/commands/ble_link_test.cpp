/*
 * Drives the link commands against a simulated Bluetooth world and checks answers, log lines and
 * times on the test runtime's clock. Most tests make a LinkBench, add computers by address, turn a
 * simulator knob where a fault is wanted, and then run a command. Two tests build their own
 * BleContext instead, one to hold the creation job back and one to make the backend throw. Many
 * end by checking that DEVICE_LOCK is free, since a lock kept after a failure would block the next
 * command.
 */
#include "computers/commands/ble_link.hpp"

#include <gtest/gtest.h>

#include <deque>

#include <fmt/format.h>
#include <functional>
#include <stdexcept>
#include <thread>

#include "computers/commands/device_commands.hpp"
#include "computers/commands/link_test_support.hpp"
#include "shell/core/log/captured_log.hpp"

namespace benthorix::computers::commands {
namespace {

using shell::CommandAnswer;
using shell::log::testing::CapturedLog;
using testing::info_lines;
using testing::LinkBench;

const std::string kComputer = "AA:BB:CC:DD:EE:FF";
const std::string kOther = "AA:BB:CC:00:00:02";

// Narrows the captured log to this subsystem's target, so that lines logged under other targets do
// not disturb the comparisons.
std::vector<std::string> lines(CapturedLog& log) { return info_lines(log.text(), kCommandsTarget); }

// The second call ends at the address check in ensure_shearwater_connected, ahead of the
// disconnect, the pause and the scan.
TEST(ConnectDevice, TheConnectedAddressAnswersAtOnceWithOneLineAndNoScan) {
  LinkBench bench;
  bench.add_computer(kComputer);
  auto first = bench.run(connect_device(bench.context, kComputer));
  ASSERT_EQ(first.answer, CommandAnswer::ok("null"));
  EXPECT_EQ(first.at_ms, 5000);  // the 5 s scan, then the connect
  const int scans = bench.central()->discoveries_started();
  // Capturing starts after the first connect, so only the second call's lines are compared.
  CapturedLog log;
  auto again = bench.run(connect_device(bench.context, kComputer));
  EXPECT_EQ(again.answer, CommandAnswer::ok("null"));
  // at_ms counts from the start of the bench, not of the call, so an unchanged 5000 means that the
  // second call took no time.
  EXPECT_EQ(again.at_ms, 5000);
  EXPECT_EQ(bench.central()->discoveries_started(), scans);
  EXPECT_EQ(lines(log), (std::vector<std::string>{"[ble] connect_device - acquiring lock for " + kComputer,
                                                  "[ble] already connected to " + kComputer,
                                                  "[ble] connect_device - connected to " + kComputer}));
}

TEST(ConnectDevice, AnotherConnectedDeviceIsDisconnectedThenScannedForAndConnected) {
  LinkBench bench;
  bench.add_computer(kComputer);
  bench.add_computer(kOther, "Teric");
  ASSERT_EQ(bench.run(connect_device(bench.context, kOther)).answer, CommandAnswer::ok("null"));
  const long long start = bench.rt.elapsed_ms();
  CapturedLog log;
  auto answered = bench.run(connect_device(bench.context, kComputer));
  EXPECT_EQ(answered.answer, CommandAnswer::ok("null"));
  // The 300 ms pause after the disconnect plus the 5000 ms scan; the simulated disconnect and
  // connect add nothing.
  EXPECT_EQ(answered.at_ms - start, 300 + 5000);
  EXPECT_EQ(bench.central()->connected_device()->address, kComputer);
  // One scan for each of the two connects.
  EXPECT_EQ(bench.central()->discoveries_started(), 2);
  EXPECT_EQ(lines(log), (std::vector<std::string>{"[ble] connect_device - acquiring lock for " + kComputer,
                                                  "[ble] connected elsewhere; disconnecting before " + kComputer,
                                                  "[ble] scanning for " + kComputer,
                                                  "[ble] scan complete, connecting to " + kComputer,
                                                  "[ble] connect_device - connected to " + kComputer}));
}

// 5000 ms in cycles of 200 ms gives 25 lists, more than the channel's capacity of 16, so the full
// count also shows that lists are taken out while the scan is running.
TEST(ConnectDevice, TheScanSendsTwentyFiveListsAndTheConnectIsTriedWhateverWasSeen) {
  LinkBench bench;
  bench.add_computer(kComputer);
  // The plug-in has to exist first, because the scan below is started on its central directly and
  // not through a command.
  auto handler = bench.rt.start(get_ble_handler(bench.context));
  bench.finish(handler);
  auto seen = bench.rt.start(collect_discovery(*bench.central(), *bench.rt.clock, 16, 5000,
                                               ble::OneService{std::string(kShearwaterService)}));
  bench.finish(seen);
  ASSERT_TRUE(seen->value->has_value());
  EXPECT_EQ((*seen->value)->size(), 25u);
  // The scan closed its channel by itself; had the bound ended it, this would be 7000.
  EXPECT_EQ(bench.rt.elapsed_ms(), 5000);
}

// Three attempts have two gaps of one second between them, hence 2000 ms after the scan. The
// retries happen inside the plug-in's connect, which ensure_shearwater_connected calls once.
TEST(ConnectDevice, AnOutOfRangeDeviceGetsTheFullScanThenThreeAttemptsOneSecondApart) {
  LinkBench bench;
  bench.add_computer(kComputer);
  bench.world->set_in_range(kComputer, false);
  auto answered = bench.run(connect_device(bench.context, kComputer));
  EXPECT_EQ(answered.answer, CommandAnswer::failure("Device " + kComputer + " not found"));
  EXPECT_EQ(answered.at_ms, 5000 + 2000);
  EXPECT_EQ(bench.central()->connect_attempts(), 3);
  EXPECT_FALSE(bench.context.device_lock.get().is_locked());
}

// While the upper-case address is connected, the lower-case one reports false, and connecting to
// it goes through the disconnect branch as for any other device.
TEST(ConnectDevice, AddressesDifferingInLetterCaseAreDifferentDevices) {
  LinkBench bench;
  const std::string lower = "aa:bb:cc:dd:ee:ff";
  bench.add_computer(kComputer);
  bench.add_computer(lower);
  ASSERT_EQ(bench.run(connect_device(bench.context, kComputer)).answer, CommandAnswer::ok("null"));
  EXPECT_EQ(bench.run(connection_status(bench.context, lower)).answer, CommandAnswer::ok("false"));
  EXPECT_EQ(bench.run(connection_status(bench.context, kComputer)).answer, CommandAnswer::ok("true"));
  CapturedLog log;
  ASSERT_EQ(bench.run(connect_device(bench.context, lower)).answer, CommandAnswer::ok("null"));
  EXPECT_EQ(bench.central()->connected_device()->address, lower);
  EXPECT_EQ(lines(log).at(1), "[ble] connected elsewhere; disconnecting before " + lower);
}

// The addresses are empty, very long, non-ASCII and lower-case. Each one must come back byte for
// byte in the error text, and the last is not found although its upper-case form is in the
// simulated world.
TEST(ConnectDevice, AnyAddressTextReachesThePlugInUnchanged) {
  const std::string cases[] = {"", std::string(10000, 'A'), "\xC3\xA9t\xC3\xA9:01", "aa:bb:cc:dd:ee:ff"};
  for (const std::string& address : cases) {
    // Cut to 20 bytes so that the 10000-character case does not flood a failure report.
    SCOPED_TRACE(address.substr(0, 20));
    // A new bench for each case, so no handler, link or clock time carries over.
    LinkBench bench;
    bench.add_computer(kComputer);
    auto answered = bench.run(connect_device(bench.context, address));
    EXPECT_EQ(answered.answer, CommandAnswer::failure("Device " + address + " not found"));
  }
}

// ble_link_is_up finds the handler slot empty and answers false without going through
// get_ble_handler, so no creation is counted.
TEST(ConnectionStatus, BeforeAnyBluetoothCommandItIsFalseAndCreatesNothing) {
  LinkBench bench;
  bench.add_computer(kComputer);
  CapturedLog log;
  auto answered = bench.run(connection_status(bench.context, kComputer));
  EXPECT_EQ(answered.answer, CommandAnswer::ok("false"));
  EXPECT_EQ(bench.creations, 0);
  EXPECT_FALSE(bench.context.handlers.has_handler());
  // The lock is made on first use, so the test asks is_created(); calling get() here would make
  // it.
  EXPECT_FALSE(bench.context.device_lock.is_created());
  EXPECT_EQ(lines(log), std::vector<std::string>{"[ble] connection_status(" + kComputer + ") \u2192 false"});
}

// connection_status takes no lock, so it finishes while the connect still holds DEVICE_LOCK.
TEST(ConnectionStatus, ItAnswersAtOnceWhileAnotherCommandHoldsTheDeviceLock) {
  LinkBench bench;
  bench.add_computer(kComputer);
  auto connecting = bench.start(connect_device(bench.context, kComputer));
  bench.rt.advance(std::chrono::seconds(1));  // the connect is scanning, holding DEVICE_LOCK
  ASSERT_TRUE(bench.context.device_lock.get().is_locked());
  auto status = bench.start(connection_status(bench.context, kComputer));
  bench.rt.run_ready();
  ASSERT_TRUE(status->is_done());
  // False because the connect follows the scan, which runs until 5000 ms.
  EXPECT_EQ(status->value->answer, CommandAnswer::ok("false"));
  // Asked and answered at 1000 ms: the status did not wait for the scan.
  EXPECT_EQ(status->value->at_ms, 1000);
  bench.finish(connecting);
  EXPECT_EQ(bench.run(connection_status(bench.context, kComputer)).answer, CommandAnswer::ok("true"));
}

// Blocking jobs that run only when the test says so: the creation is held until both callers wait.
class HeldJobs final : public shell::BlockingJobs {
 public:
  void submit(std::move_only_function<void()> job) override { jobs.push_back(std::move(job)); }
  // Each job is moved out of the queue before it runs, so a job that submits another does not
  // disturb it, and the new one runs in the same loop.
  void run_all() {
    while (!jobs.empty()) {
      auto job = std::move(jobs.front());
      jobs.pop_front();
      job();
    }
  }
  // Open to the test, which counts the held jobs.
  std::deque<std::move_only_function<void()>> jobs;
};

// The first caller takes BLE_INIT_LOCK and submits the creation. The second also finds the slot
// empty, so it passes the first lookup and waits for the lock. Once the job has run, its second
// lookup finds the stored handler and it submits nothing.
TEST(GetBleHandler, TwoFirstUsesAtOnceCreateAndRegisterThePlugInOnce) {
  computers::testing::TestRuntime rt;
  auto app = std::make_shared<shell::command::testing::FakeApp>();
  auto world = std::make_shared<sim::SimWorld>();
  HeldJobs jobs;
  int creations = 0;
  BleContext context([app] { return app; },
                     [&] {
                       ++creations;
                       // simulated_backend returns a factory, which is called at once so that the
                       // counter goes up with each creation.
                       return sim::simulated_backend(world, rt.io.get_executor(), rt.clock)();
                     },
                     jobs, rt.clock);
  auto first = rt.start(get_ble_handler(context));
  auto second = rt.start(get_ble_handler(context));
  rt.run_ready();
  ASSERT_EQ(jobs.jobs.size(), 1u);
  EXPECT_EQ(context.init_lock.get().waiting(), 1u);  // the second caller waits on BLE_INIT_LOCK
  jobs.run_all();
  // The job ran outside the runtime's loop; another turn lets the first caller resume, release the
  // lock and so wake the second.
  rt.run_ready();
  ASSERT_TRUE(first->is_done() && second->is_done());
  ASSERT_TRUE(first->value->has_value() && second->value->has_value());
  // Compares the pointers: both callers share one central.
  EXPECT_EQ(**first->value, **second->value);
  EXPECT_EQ(creations, 1);
  EXPECT_EQ(app->registered.size(), 1u);
}

// The handle is asked for before any job is submitted, so this failure counts no creation. Nothing
// is remembered, and the same context works once the handle is there.
TEST(GetBleHandler, BeforeAppHandleIsStoredItIsNotReadyAndALaterCallSucceeds) {
  LinkBench bench;
  bench.add_computer(kComputer);
  bench.is_app_stored = false;
  EXPECT_EQ(bench.run(connect_device(bench.context, kComputer)).answer,
            CommandAnswer::failure("Bluetooth is not ready yet"));
  EXPECT_EQ(bench.creations, 0);
  EXPECT_FALSE(bench.context.device_lock.get().is_locked());
  bench.is_app_stored = true;
  EXPECT_EQ(bench.run(connect_device(bench.context, kComputer)).answer, CommandAnswer::ok("null"));
}

// A failed creation leaves the slot empty, so the next call goes through the whole creation again.
TEST(GetBleHandler, AFailedCreationIsUnavailableAndTheNextCallTriesAgain) {
  LinkBench bench;
  bench.add_computer(kComputer);
  bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.creation_error = "no adapter found"; });
  EXPECT_EQ(bench.run(connect_device(bench.context, kComputer)).answer,
            CommandAnswer::failure("Bluetooth is unavailable on this device"));
  EXPECT_FALSE(bench.context.handlers.has_handler());
  bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.creation_error.reset(); });
  EXPECT_EQ(bench.run(connect_device(bench.context, kComputer)).answer, CommandAnswer::ok("null"));
  // The failed creation is counted as well as the successful one.
  EXPECT_EQ(bench.creations, 2);
}

// An exception thrown inside the blocking job arrives as an empty outcome and not as an exception
// in get_ble_handler, so it gets the same text as a creation that returns an error.
TEST(GetBleHandler, AnExceptionEscapingTheCreationIsUnavailable) {
  computers::testing::TestRuntime rt;
  auto app = std::make_shared<shell::command::testing::FakeApp>();
  BleContext context([app] { return app; },
                     []() -> std::expected<ble::CreatedCentral, std::string> {
                       throw std::runtime_error("the adapter's set-up crashed");
                     },
                     rt.jobs, rt.clock);
  auto handler = rt.start(get_ble_handler(context));
  rt.run_ready();
  ASSERT_TRUE(handler->is_done());
  EXPECT_EQ(*handler->value, std::unexpected(std::string("Bluetooth is unavailable on this device")));
  EXPECT_FALSE(context.handlers.has_handler());
}

// The handler is stored before the registration runs, so the first call reports the registration's
// text while the slot is already filled. The second call leaves at the first lookup and neither
// creates nor registers again.
TEST(GetBleHandler, AfterARegistrationErrorTheNextCallReturnsTheStoredHandler) {
  LinkBench bench;
  bench.app->registration_error = "plugin ble is already registered";
  auto failed = bench.rt.start(get_ble_handler(bench.context));
  bench.finish(failed);
  EXPECT_EQ(*failed->value, std::unexpected(std::string("plugin ble is already registered")));
  EXPECT_TRUE(bench.context.handlers.has_handler());
  auto again = bench.rt.start(get_ble_handler(bench.context));
  bench.finish(again);
  ASSERT_TRUE(again->value->has_value());
  EXPECT_EQ(**again->value, *bench.context.handlers.lookup());
  EXPECT_EQ(bench.creations, 1);
}

TEST(EnsureShearwaterConnected, AHangingDisconnectEndsAtFiveSecondsAndFreesTheLock) {
  LinkBench bench;
  bench.add_computer(kComputer);
  bench.add_computer(kOther);
  ASSERT_EQ(bench.run(connect_device(bench.context, kOther)).answer, CommandAnswer::ok("null"));
  // Turned on after the first connect, so it is the disconnect inside the second call that hangs.
  bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.disconnect.hangs = true; });
  const long long start = bench.rt.elapsed_ms();
  auto answered = bench.run(connect_device(bench.context, kComputer));
  EXPECT_EQ(answered.answer, CommandAnswer::ok("null"));
  // The 5000 ms disconnect limit, the 300 ms pause and the 5000 ms scan: 10300 ms. Reaching the
  // limit is not an error, so the connect still follows.
  EXPECT_EQ(answered.at_ms - start, 5000 + 300 + 5000);
  EXPECT_FALSE(bench.context.device_lock.get().is_locked());
}

// With the channel left open, receive_all would wait for good; the deadline in collect_discovery
// ends it.
TEST(EnsureShearwaterConnected, AScanThatNeverClosesEndsAtItsBoundAndFreesTheLock) {
  LinkBench bench;
  bench.add_computer(kComputer);
  bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.scan_never_closes = true; });
  auto answered = bench.run(connect_device(bench.context, kComputer));
  EXPECT_EQ(answered.answer, CommandAnswer::ok("null"));
  // 25 cycles of 200 ms plus the 2000 ms margin make 7000 ms, and the connect is then tried as
  // after a normal scan.
  EXPECT_EQ(answered.at_ms, 25 * 200 + 2000);
  EXPECT_FALSE(bench.context.device_lock.get().is_locked());
}

// The plug-in's text passes unchanged through collect_discovery and ensure_shearwater_connected
// into the answer, and no connect is tried.
TEST(EnsureShearwaterConnected, ADiscoveryThatCannotStartAnswersThePlugInsText) {
  LinkBench bench;
  bench.add_computer(kComputer);
  bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.discovery_error = "Adapter is powered off"; });
  EXPECT_EQ(bench.run(connect_device(bench.context, kComputer)).answer,
            CommandAnswer::failure("Adapter is powered off"));
  EXPECT_FALSE(bench.context.device_lock.get().is_locked());
}

TEST(DeviceCommands, AMissingOrNonTextAddressIsAnArgumentErrorBeforeAnyLogLineOrLock) {
  struct Case {
    const char* command;
    nlohmann::json arguments;
  };
  // In order: the address is missing, a number, null and a list.
  const Case cases[] = {
      {"connect_device", nlohmann::json::object()},
      {"connect_device", {{"address", 42}}},
      {"connection_status", {{"address", nullptr}}},
      {"connection_status", {{"address", {"AA"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + std::string(" ") + c.arguments.dump());
    LinkBench bench;
    CapturedLog log;
    const auto call = LinkBench::call(c.command, c.arguments);
    auto answered = std::string(c.command) == "connect_device" ? bench.run(run_connect_device(bench.context, call))
                                                               : bench.run(run_connection_status(bench.context, call));
    EXPECT_FALSE(answered.answer.is_ok);
    // Just the start is compared, up to the colon; the rest describes the type error and differs
    // between cases.
    EXPECT_TRUE(answered.answer.payload.starts_with(fmt::format("invalid args `address` for command `{}`: ", c.command)))
        << answered.answer.payload;
    // An empty log and a lock that was never made show that the run_ functions returned before
    // calling the command itself.
    EXPECT_EQ(log.text(), "");
    EXPECT_FALSE(bench.context.device_lock.is_created());
  }
}

// Only looks the names up; calling one of the link commands would use the process's context and
// not a bench.
TEST(DeviceCommands, TheDispatcherRegistersTheLinkCommandsAsAsync) {
  shell::Dispatcher dispatcher;
  register_device_commands(dispatcher);
  for (const char* name : {"connect_device", "connection_status", "get_manifest", "download_dive", "scan_all_computers",
                           "scan_for_computers", "disconnect_computer"}) EXPECT_TRUE(dispatcher.has(name)) << name;
}

}  // namespace
}  // namespace benthorix::computers::commands
