/*
 * Checks the scan commands on the simulated world: what they list and in which order, how long
 * they take, what they log, and how they share DEVICE_LOCK and GARMIN_SYNC with a Garmin sync.
 * Tests that need a bench build their own, so no state passes from one to the next. The lock tests
 * start a second coroutine beside the scan and let the virtual clock decide who runs when. Because
 * time is virtual, durations can be compared exactly.
 */
#include "computers/commands/scan.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "computers/commands/ble_link.hpp"
#include "computers/commands/device_commands.hpp"
#include "computers/commands/link_test_support.hpp"
#include "computers/garmin/sync_commands.hpp"
#include "computers/sim/demo_world.hpp"
#include "computers/sim/garmin_watch.hpp"
#include "shell/core/log/captured_log.hpp"

namespace benthorix::computers::commands {
namespace {

using namespace std::chrono_literals;
using shell::CommandAnswer;
using shell::log::testing::CapturedLog;
using testing::info_lines;
using testing::LinkBench;

// Written out here, so a changed service constant in the scan code would show up as missing
// devices.
const std::string kShearwater = "FE25C237-0ECE-443C-B0AA-E02033E7029D";

// rssi holds the values of successive scan cycles; nullopt stands for a report without an RSSI.
sim::Peripheral device(std::string address, std::string name, std::vector<std::optional<std::int16_t>> rssi,
                       std::string service = kShearwater) {
  return sim::Peripheral{.address = std::move(address), .name = std::move(name), .rssi_by_cycle = std::move(rssi),
                         .services = {std::move(service)}};
}

// Four dive computers and one other device. The names exercise the sorting (one is empty, one
// starts with a small letter), and "FE1F" is the short form of the Garmin service UUID.
struct ScanBench : LinkBench {
  ScanBench() {
    add_peripheral(device("AA:00:00:00:00:01", "Teric", {-60}));
    add_peripheral(device("AA:00:00:00:00:02", "descent", {-70, -65, -50}, "FE1F"));
    add_peripheral(device("AA:00:00:00:00:03", "Perdix 2", {std::nullopt}));
    add_peripheral(device("AA:00:00:00:00:04", "", {-80}));
    add_peripheral(device("AA:00:00:00:00:05", "Other", {-40}, "180D"));  // no dive computer service
  }
};

TEST(VendorForName, FoldsOnlyAsciiCapitals) {
  // The prefix must be complete and at the start: "garmi" and "descen" are one letter short, and
  // "Teric garmin" has it at the end. The bytes C3 89 are a capital E with an accent in UTF-8,
  // which must not fold to "e".
  const std::pair<const char*, const char*> cases[] = {
      {"Perdix", "shearwater"}, {"Descent 42", "garmin"},     {"GARMIN", "garmin"},    {"Garmin Descent", "garmin"},
      {"garmi", "shearwater"},  {"descen", "shearwater"},      {"D\xC3\x89SCENT", "shearwater"}, {"", "shearwater"},
      {"descentx", "garmin"},   {"Teric garmin", "shearwater"},
  };
  for (const auto& [name, vendor] : cases) EXPECT_EQ(vendor_for_name(name), vendor) << name;
}

TEST(ScanAllComputers, ListsBothVendorsSortedByNameWithTheFirstRssi) {
  ScanBench bench;
  CapturedLog log;
  const auto answered = bench.run(scan_all_computers(bench.context, 5000));
  // The whole time goes to the scan; taking the locks and making the handler cost no virtual time.
  EXPECT_EQ(answered.at_ms, 5000);
  // The empty name sorts first and "descent" last, as 'd' (0x64) follows 'T' (0x54). Its RSSI is
  // -70, the first of its three values, and the device with service 180D is left out.
  EXPECT_EQ(answered.answer,
            CommandAnswer::ok(R"([{"address":"AA:00:00:00:00:04","name":"","rssi":-80,"vendor":"shearwater"},)"
                              R"({"address":"AA:00:00:00:00:03","name":"Perdix 2","rssi":null,"vendor":"shearwater"},)"
                              R"({"address":"AA:00:00:00:00:01","name":"Teric","rssi":-60,"vendor":"shearwater"},)"
                              R"({"address":"AA:00:00:00:00:02","name":"descent","rssi":-70,"vendor":"garmin"}])"));
  EXPECT_EQ(info_lines(log.text(), kComputersTarget),
            (std::vector<std::string>{"[computers] scan_all_computers - timeout=5000ms",
                                      "[computers] scan_all_computers - 4 device(s)"}));
}

TEST(ScanForComputers, ShearwaterOnlyWithTheLastRssi) {
  ScanBench bench;
  // Three different values tell the last record from the first: -92 is expected, not -90.
  bench.add_peripheral(device("AA:00:00:00:00:06", "Perdix", {-90, -91, -92}));
  CapturedLog log;
  const auto answered = bench.run(scan_for_computers(bench.context, 1000));
  EXPECT_EQ(answered.at_ms, 1000);
  EXPECT_EQ(answered.answer,
            CommandAnswer::ok(R"([{"address":"AA:00:00:00:00:04","name":"","rssi":-80},)"
                              R"({"address":"AA:00:00:00:00:06","name":"Perdix","rssi":-92},)"
                              R"({"address":"AA:00:00:00:00:03","name":"Perdix 2","rssi":null},)"
                              R"({"address":"AA:00:00:00:00:01","name":"Teric","rssi":-60}])"));
  // The count is made up of the bench's three Shearwater computers and the one added above; the
  // Garmin watch is not among them.
  EXPECT_EQ(info_lines(log.text(), kCommandsTarget),
            (std::vector<std::string>{"[ble] scan_for_computers - timeout=1000ms", "[ble] scan_for_computers - found 4 device(s)"}));
}

TEST(ScanAllComputers, ShortTimeoutsRunNoCycleAndAnswerAnEmptyListAtOnce) {
  // Neither value leaves room for a discovery cycle, and the command does not wait out the
  // remainder: 199 ms still ends at 0.
  for (const std::uint64_t timeout : {0ULL, 199ULL}) {
    ScanBench bench;
    const auto answered = bench.run(scan_all_computers(bench.context, timeout));
    EXPECT_EQ(answered.answer, CommandAnswer::ok("[]"));
    EXPECT_EQ(answered.at_ms, 0);
    EXPECT_TRUE(bench.context.handlers.has_handler());  // after the lock and handler steps
  }
}

TEST(ScanAllComputers, ANameThatIsNotUtf8StillGivesValidJson) {
  LinkBench bench;
  // Neither 0xFF nor 0xFE can occur in UTF-8. Each is replaced by U+FFFD, the bytes EF BF BD, so
  // two bad bytes give two replacement characters.
  bench.add_peripheral(device("AA:00:00:00:00:07", "\xFF\xFE", {-1}));
  const auto answered = bench.run(scan_all_computers(bench.context, 400));
  ASSERT_TRUE(answered.answer.is_ok);
  const auto parsed = nlohmann::json::parse(answered.answer.payload);
  EXPECT_EQ(parsed[0]["name"], "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Opens a Garmin sync with a simulated watch added to the bench's world; the watch records when
// its link is released.
std::shared_ptr<sim::SimGarminWatch> open_garmin_sync(LinkBench& bench) {
  // Shared with the simulated world, so a test can read the watch's events after the sync has
  // ended.
  auto watch = std::make_shared<sim::SimGarminWatch>(sim::demo_watch_script());
  bench.add_peripheral(sim::Peripheral{.address = "C4:55:00:00:00:42", .name = "Descent 42", .rssi_by_cycle = {-50},
                                       .services = {"FE1F"}, .gatt = watch});
  // EXPECT_ rather than ASSERT_, which can only be used in a function returning void.
  EXPECT_TRUE(bench.run(garmin::garmin_start_sync(bench.context, "C4:55:00:00:00:42", {})).answer.is_ok);
  return watch;
}

// Takes "unsubscribe" among the watch's events as the sign that the link was released.
bool was_released(const sim::SimGarminWatch& watch) {
  const auto events = watch.events();
  return std::find(events.begin(), events.end(), "unsubscribe") != events.end();
}

// The lock lives in the coroutine frame, so it is let go when the sleep ends and the coroutine
// returns.
asio::awaitable<void> hold_device_lock(BleContext& context, shell::Clock& clock, std::chrono::milliseconds length) {
  auto locking = context.device_lock.get().lock();
  auto lock = co_await std::move(locking);
  auto waiting = clock.sleep_for(length);
  co_await std::move(waiting);
}

TEST(ScanAllComputers, AnEndedSyncIsReleasedOnlyOnceDeviceLockIsTaken) {
  ScanBench bench;
  const auto watch = open_garmin_sync(bench);
  auto holder = bench.rt.start(hold_device_lock(bench.context, *bench.rt.clock, 3s));
  // Lets the holder take DEVICE_LOCK before the scan is started, so that the scan has to wait for
  // it.
  bench.rt.run_ready();
  auto scan = bench.start(scan_all_computers(bench.context, 1000));
  // Stops 10 ms before the holder's 3 s are over, when the scan is still waiting for DEVICE_LOCK.
  bench.rt.advance(2990ms);
  EXPECT_FALSE(was_released(*watch));  // not while the holder has DEVICE_LOCK
  // The session has already left the context, since it is taken out before the wait; only its
  // release is still to come.
  EXPECT_FALSE(bench.context.garmin_sync.session.has_value());
  bench.finish(scan);
  EXPECT_TRUE(holder->is_done());
  EXPECT_TRUE(was_released(*watch));
  EXPECT_TRUE(scan->value->answer.is_ok);
}

TEST(ScanAllComputers, AnEndedSyncDisconnectsTheConnectedDeviceWithinFiveSeconds) {
  ScanBench bench;
  open_garmin_sync(bench);
  // Now nothing but the deadline can end the disconnect.
  bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.disconnect.hangs = true; });
  // Opening the sync may have used virtual time, so the scan is measured from here.
  const long long start = bench.rt.elapsed_ms();
  const auto hung = bench.run(scan_all_computers(bench.context, 1000));
  EXPECT_TRUE(hung.answer.is_ok);
  // The abandoned disconnect costs 5000 ms, then the scan runs its full 1000 ms.
  EXPECT_EQ(hung.at_ms - start, 5000 + 1000);
  // The second round covers a disconnect that works, after which the link must really be down.
  bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.disconnect.hangs = false; });
  open_garmin_sync(bench);
  EXPECT_TRUE(bench.run(scan_all_computers(bench.context, 1000)).answer.is_ok);
  EXPECT_FALSE(bench.central()->is_connected());
}

TEST(ScanAllComputers, WithoutASyncAConnectedComputerStaysConnected) {
  ScanBench bench;
  // A plain connection opens no Garmin session, so the scan has nothing to end and skips its
  // disconnect.
  ASSERT_EQ(bench.run(connect_device(bench.context, "AA:00:00:00:00:01")).answer, CommandAnswer::ok("null"));
  EXPECT_TRUE(bench.run(scan_all_computers(bench.context, 1000)).answer.is_ok);
  EXPECT_TRUE(ble_link_is_up(bench.context, "AA:00:00:00:00:01"));
}

// Takes DEVICE_LOCK and, still holding it, asks for GARMIN_SYNC. The pause gives the scan time to
// pass through GARMIN_SYNC and queue for DEVICE_LOCK; if the scan kept the first lock while
// queueing, each would wait for the other.
asio::awaitable<void> lock_then_wait_for_sync(BleContext& context, shell::Clock& clock) {
  auto locking = context.device_lock.get().lock();
  auto lock = co_await std::move(locking);
  auto pausing = clock.sleep_for(100ms);
  co_await std::move(pausing);
  auto syncing = context.garmin_sync.mutex.get().lock();
  auto sync = co_await std::move(syncing);
}

TEST(ScanAllComputers, ATaskHoldingDeviceLockThenWaitingForGarminSyncDoesNotDeadlock) {
  ScanBench bench;
  open_garmin_sync(bench);
  auto other = bench.rt.start(lock_then_wait_for_sync(bench.context, *bench.rt.clock));
  auto scan = bench.start(scan_all_computers(bench.context, 1000));
  // A deadlock would show as a failed assertion after 30 virtual seconds, not as a test that
  // hangs.
  bench.finish(scan, std::chrono::seconds(30));
  EXPECT_TRUE(other->is_done());
  EXPECT_TRUE(scan->value->answer.is_ok);
}

TEST(ScanCommands, TimeoutMsIsReadAndBoundedBeforeAnyLogLineOrLock) {
  struct Case {
    nlohmann::json timeout;
    std::string message;
  };
  const Case cases[] = {
      {60001, "timeoutMs must be at most 60000 (a scan holds the Bluetooth link for its whole length)"},
      {-1, "invalid args `timeoutMs` for command `scan_all_computers`: invalid value: integer `-1`, expected u64"},
      {2.5, "invalid args `timeoutMs` for command `scan_all_computers`: invalid type: floating point `2.5`, expected u64"},
      {"5000", "invalid args `timeoutMs` for command `scan_all_computers`: invalid type: string \"5000\", expected u64"},
  };
  for (const Case& c : cases) {
    // A new bench for each case, so a device lock made by an earlier case cannot hide the result.
    LinkBench bench;
    CapturedLog log;
    const auto call = LinkBench::call("scan_all_computers", {{"timeoutMs", c.timeout}});
    EXPECT_EQ(bench.run(run_scan_all_computers(bench.context, call)).answer, CommandAnswer::failure(c.message));
    EXPECT_EQ(log.text(), "");
    // With no lock created, the refusal must have come before the scan asked for it.
    EXPECT_FALSE(bench.context.device_lock.is_created());
  }
  LinkBench bench;
  const auto call = LinkBench::call("scan_for_computers", {{"timeoutMs", 60001}});
  EXPECT_EQ(bench.run(run_scan_for_computers(bench.context, call)).answer,
            CommandAnswer::failure("timeoutMs must be at most 60000 (a scan holds the Bluetooth link for its whole length)"));
  // The largest accepted value, which runs a whole virtual minute and so stays within run()'s
  // limit of five.
  const auto longest = LinkBench::call("scan_for_computers", {{"timeoutMs", 60000}});
  EXPECT_TRUE(bench.run(run_scan_for_computers(bench.context, longest)).answer.is_ok);
}

}  // namespace
}  // namespace benthorix::computers::commands
