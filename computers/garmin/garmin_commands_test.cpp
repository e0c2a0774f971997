/*
 * Runs the Garmin commands against a simulated watch and checks the answers, the log lines and the
 * order of the Bluetooth events. Nearly all tests build their own bench, whose clock the test
 * moves forward itself, so limits of minutes or hours cost no real time and can be compared to the
 * millisecond. Faults are injected by changing the knobs or the script of the simulated world
 * between steps. The last test instead goes through the dispatcher and the process-wide context,
 * and waits in real time.
 */
#include "computers/garmin/garmin_commands.hpp"

#include <algorithm>
#include <cstdlib>
#include <future>

#include <gtest/gtest.h>

#include "computers/commands/ble_link.hpp"
#include "computers/commands/device_commands.hpp"
#include "computers/garmin/garmin_link.hpp"
#include "computers/garmin/garmin_test_bench.hpp"
#include "computers/garmin/sync_commands.hpp"
#include "computers/sim/demo_watch_files.hpp"
#include "shell/core/command/app_handle_cell.hpp"
#include "shell/core/log/captured_log.hpp"

namespace benthorix::computers::garmin {
namespace {

using namespace std::chrono_literals;
using commands::testing::info_lines;
using commands::testing::log_messages;
using commands::testing::LogMessage;
using shell::CommandAnswer;
using shell::log::testing::CapturedLog;
using testing::GarminBench;
using testing::kWatch;
using testing::parsed;

// Takes the address bytes from a manifest entry as they are, the way a caller passes a listed dive
// back to the download command.
std::vector<std::uint8_t> address_of(const nlohmann::json& entry) {
  return entry["record_address_start"].get<std::vector<std::uint8_t>>();
}

// Drives the command to its end on the bench and keeps only the answer, dropping the time at which
// it came.
CommandAnswer download(GarminBench& bench, std::vector<std::uint8_t> record_address) {
  return bench.run(download_garmin_dive(bench.context, kWatch, std::move(record_address))).answer;
}

// std::count returns a signed number; the cast lets the tests compare it with unsigned literals.
std::size_t count_of(const std::vector<std::string>& events, const std::string& event) {
  return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
}

// Counts over the watch's whole life, not since a given moment. A test that wants only the new
// requests has to take the count first and compare with it.
std::size_t listing_requests(const sim::SimGarminWatch& watch) {
  std::size_t n = 0;
  for (const auto& write : watch.writes()) n += write.id == 5043 ? 1 : 0;
  return n;
}

// Runs the single listing first and a sync start second on the same watch, then compares the two
// manifests.
TEST(ListGarminDives, ListsTheSameEntriesAsTheSyncStartAndReleasesTheLink) {
  GarminBench bench;
  CapturedLog log;
  const auto listed = bench.run(list_garmin_dives(bench.context, kWatch)).answer;
  // Checked before the sync starts, because that would add events of its own. The last two events
  // are the release of the link.
  EXPECT_EQ(bench.events_since(bench.event_count() - 2), (std::vector<std::string>{"gfdi 5030", "unsubscribe"}));
  const auto started = parsed(bench.run(garmin_start_sync(bench.context, kWatch, {})).answer);
  EXPECT_EQ(parsed(listed), started["manifest"]);
  EXPECT_EQ(info_lines(log.text(), kGarminCommandsTarget)[0], "[garmin] list_garmin_dives - C4:55:00:00:00:42");
  EXPECT_TRUE(commands::ble_link_is_up(bench.context, kWatch));  // the connection stays up
}

// Takes the pairs of one file from a sync, then asks for the same file by address and expects
// identical JSON.
TEST(DownloadGarminDive, SixteenAddressBytesGiveThePairsTheSyncGivesForThatFile) {
  GarminBench bench;
  const auto started = parsed(bench.run(garmin_start_sync(bench.context, kWatch, {})).answer);
  // This batch belongs to the first manifest entry, so the next one belongs to manifest[1], whose
  // address is used below.
  ASSERT_TRUE(bench.run(garmin_download_next(bench.context)).answer.is_ok);  // the file that is not FIT
  const auto batch = parsed(bench.run(garmin_download_next(bench.context)).answer);
  ASSERT_FALSE(batch["pairs"].empty());
  // The session is closed first, so the single downloads below run without a sync in progress.
  ASSERT_TRUE(bench.run(garmin_finish_sync(bench.context)).answer.is_ok);
  auto address = address_of(started["manifest"][1]);
  ASSERT_EQ(address.size(), 16u);
  CapturedLog log;
  EXPECT_EQ(parsed(download(bench, address)), batch["pairs"]);
  // 16 + 3 = 19 bytes, which is also the length the second log line must report.
  address.insert(address.end(), {9, 9, 9});
  EXPECT_EQ(parsed(download(bench, address)), batch["pairs"]);  // further bytes are ignored
  EXPECT_EQ(info_lines(log.text(), kGarminCommandsTarget)[1],
            "[garmin] download_garmin_dive - C4:55:00:00:00:42 addr=19 bytes");
}

// The same legacy file is asked for with four bytes and with two. Only the first two count, so
// both rounds must give the same id.
TEST(DownloadGarminDive, TwoToFifteenBytesNameALegacyFileWhichIsDownloadedWithoutAListing) {
  auto script = sim::demo_watch_script();
  // Puts a file under legacy index 7, the number that the addresses {7, 0, 0, 0} and {7, 0} decode
  // to.
  script.legacy.files[7] = sim::demo_watch_fit("two_lap_multi_gas");
  GarminBench bench(script);
  for (const std::vector<std::uint8_t>& address : {std::vector<std::uint8_t>{7, 0, 0, 0}, std::vector<std::uint8_t>{7, 0}}) {
    // The bench is shared by both rounds, so the transfer request is counted from here on.
    const std::size_t before = bench.event_count();
    const auto pairs = parsed(download(bench, address));
    ASSERT_FALSE(pairs.empty());
    EXPECT_EQ(pairs[0]["manifest"]["id"], "garmin-7-0");
    // The record address comes back as four bytes even when the request carried only two.
    EXPECT_EQ(pairs[0]["manifest"]["record_address_start"], (nlohmann::json{7, 0, 0, 0}));
    // Zero over the watch's whole life proves that neither round listed anything.
    EXPECT_EQ(listing_requests(*bench.watch), 0u);
    EXPECT_EQ(count_of(bench.events_since(before), "gfdi 5002"), 1u);  // the legacy transfer's request
  }
}

// Covers one byte and none at all. The length is judged only after the link is up, so the release
// has to happen on this failure too.
TEST(DownloadGarminDive, TooShortAnAddressIsRefusedAfterTheHandshakeAndTheLinkIsStillReleased) {
  for (const std::vector<std::uint8_t>& address : {std::vector<std::uint8_t>{7}, std::vector<std::uint8_t>{}}) {
    // A new bench for each address keeps the subscribe count at one per download.
    GarminBench bench;
    EXPECT_EQ(download(bench, address), CommandAnswer::failure("record address too short for a Garmin file index"));
    const auto events = bench.watch->events();
    EXPECT_EQ(count_of(events, "subscribe"), 1u);
    // Stops the test before the next line steps two back from the end of too short a list.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ((std::vector<std::string>(events.end() - 2, events.end())), (std::vector<std::string>{"gfdi 5030", "unsubscribe"}));
  }
}

TEST(DownloadGarminDive, AFileNoLongerListedAndAFileThatIsNotFit) {
  GarminBench bench;
  const auto manifest = parsed(bench.run(list_garmin_dives(bench.context, kWatch)).answer);
  CapturedLog log;
  // The first listed file has no FIT header, so the answer is an empty list and a success. The
  // reason shows only in the warning.
  EXPECT_EQ(download(bench, address_of(manifest[0])), CommandAnswer::ok("[]"));
  EXPECT_EQ(log_messages(log.text(), kGarminCommandsTarget).back(),
            (LogMessage{"WARN", "[garmin] downloaded file is not a FIT dive (3200 B)"}));
  // The newest file, listed first, is deleted from the watch.
  bench.watch->change_script([](sim::GarminWatchScript& script) { script.listing->entries.pop_back(); });
  // Taken after the first download, so the events checked below come from the second one alone.
  const std::size_t before = bench.event_count();
  // The script keeps the newest entry last while the manifest lists it first, so the entry removed
  // with pop_back is manifest[0]. Its address is still well formed but matches nothing.
  EXPECT_EQ(download(bench, address_of(manifest[0])), CommandAnswer::failure("That dive is no longer listed on the device"));
  const auto events = bench.events_since(before);
  EXPECT_EQ((std::vector<std::string>(events.end() - 2, events.end())), (std::vector<std::string>{"gfdi 5030", "unsubscribe"}));
}

// A single download in the middle of a sync sets up and releases a link of its own. The session
// stays in place, but its next transfer fails once and must succeed on the retry.
TEST(DownloadGarminDive, DuringASyncTheSessionsNextDownloadRecoversThroughItsRetry) {
  GarminBench bench;
  const auto started = parsed(bench.run(garmin_start_sync(bench.context, kWatch, {})).answer);
  // Fetches the third entry, one the session has not reached, so any effect on the session's
  // progress would show up below.
  ASSERT_FALSE(parsed(download(bench, address_of(started["manifest"][2]))).empty());
  ASSERT_TRUE(bench.context.garmin_sync.session.has_value());  // untouched
  CapturedLog log;
  const auto batch = parsed(bench.run(garmin_download_next(bench.context)).answer);
  // Still the first entry: the single download did not move the session forward.
  EXPECT_EQ(batch["manifestId"], started["manifest"][0]["id"]);
  const auto messages = log_messages(log.text(), kGarminCommandsTarget);
  // One message means one failed attempt. Only its beginning is compared, since the reason in the
  // brackets is not what is tested.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].text.starts_with("[garmin] download failed (")) << messages[0].text;
}

// Covers a session whose link has already gone and a bench that never connected. Both must answer
// null.
TEST(DisconnectGarmin, EndsTheSessionAndAnswersNullWhenNothingIsConnected) {
  GarminBench bench;
  ASSERT_TRUE(bench.run(garmin_start_sync(bench.context, kWatch, {})).answer.is_ok);
  // Cuts the link beneath the session, so disconnecting has to end a session whose watch can no
  // longer be reached.
  bench.central()->drop_link();
  EXPECT_EQ(bench.run(disconnect_garmin(bench.context)).answer, CommandAnswer::ok("null"));
  EXPECT_FALSE(bench.context.garmin_sync.session.has_value());
  // The answer of a sync command shows that the session is gone for callers too, not just in the
  // context.
  EXPECT_EQ(bench.run(garmin_download_next(bench.context)).answer, CommandAnswer::failure("No active Garmin sync"));
  GarminBench fresh;
  EXPECT_EQ(fresh.run(disconnect_garmin(fresh.context)).answer, CommandAnswer::ok("null"));
}

// Walks through three disconnects on one bench: one that works, one that hangs and one that the
// Bluetooth side refuses.
TEST(DisconnectGarmin, DropsTheConnectionWithinFiveSeconds) {
  GarminBench bench;
  CapturedLog log;
  ASSERT_EQ(bench.run(connect_garmin(bench.context, kWatch)).answer, CommandAnswer::ok("null"));
  EXPECT_TRUE(commands::ble_link_is_up(bench.context, kWatch));
  EXPECT_EQ(bench.run(disconnect_garmin(bench.context)).answer, CommandAnswer::ok("null"));
  EXPECT_EQ(bench.watch->events().back(), "disconnect");
  // Connects again, because without a connection the next disconnect would answer null at once and
  // never reach the hanging call.
  ASSERT_TRUE(bench.run(connect_garmin(bench.context, kWatch)).answer.is_ok);
  bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.disconnect.hangs = true; });
  const long long at = bench.rt.elapsed_ms();
  const auto hung = bench.run(disconnect_garmin(bench.context));
  EXPECT_EQ(hung.answer, CommandAnswer::failure("BLE disconnect timed out"));
  // Exact equality is possible because the bench's clock moves only as the test drives it.
  EXPECT_EQ(hung.at_ms - at, 5000);
  // A timed-out disconnect must still give the lock back, or every later command would wait for
  // ever.
  EXPECT_FALSE(bench.context.device_lock.get().is_locked());
  // Assigning the whole knob also clears `hangs`. The timed-out attempt left the connection up, so
  // this disconnect is really tried and its error text comes through unchanged.
  bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.disconnect = {.fails_with = "Not connected to it"}; });
  EXPECT_EQ(bench.run(disconnect_garmin(bench.context)).answer, CommandAnswer::failure("Not connected to it"));
  const auto lines = info_lines(log.text(), kGarminCommandsTarget);
  EXPECT_EQ(lines[0], "[garmin] connect_garmin - C4:55:00:00:00:42");
  EXPECT_EQ(lines[1], "[garmin] disconnect_garmin");
}

// The download's answer together with the watch's events at the moment it answered.
struct Snapshot {
  CommandAnswer answer;
  // The whole history of the watch up to the answer, so the test cuts off what came before its own
  // start.
  std::vector<std::string> events;
};
// Copies the events in the same step in which the command finishes, before the waiting disconnect
// can add its own. `watch` is a reference and must outlive the coroutine.
asio::awaitable<Snapshot> answered_with_events(asio::awaitable<CommandAnswer> command, const sim::SimGarminWatch& watch) {
  auto answer = co_await std::move(command);
  co_return Snapshot{std::move(answer), watch.events()};
}

// Starts a download and then a disconnect while a sync session is open. The order of events must
// show that the disconnect waited for the lock.
TEST(DisconnectGarmin, DuringASyncWaitsForADownloadHoldingDeviceLockBeforeItReleasesTheLink) {
  GarminBench bench;
  const auto started = parsed(bench.run(garmin_start_sync(bench.context, kWatch, {})).answer);
  const std::size_t before = bench.event_count();
  auto downloading = bench.rt.start(
      answered_with_events(download_garmin_dive(bench.context, kWatch, address_of(started["manifest"][1])), *bench.watch));
  // Runs the download until it has to wait. By then it must hold the lock, otherwise the
  // disconnect could go first and the test would prove nothing.
  bench.rt.run_ready();
  ASSERT_TRUE(bench.context.device_lock.get().is_locked());
  auto disconnecting = bench.start(disconnect_garmin(bench.context));
  // Driving the disconnect to its end also drives the download, since the lock comes free only
  // when that one returns.
  bench.finish(disconnecting);
  ASSERT_TRUE(downloading->is_done());
  EXPECT_FALSE(parsed(downloading->value->answer).empty());
  // At the download's answer only its own release had happened.
  const std::vector<std::string> at_answer(downloading->value->events.begin() + static_cast<std::ptrdiff_t>(before),
                                           downloading->value->events.end());
  EXPECT_EQ(count_of(at_answer, "unsubscribe"), 1u);
  EXPECT_EQ(count_of(at_answer, "disconnect"), 0u);
  const auto all = bench.events_since(before);
  // One release at the download's answer and two at the end: the second is the session's link,
  // released by the disconnect once it had the lock.
  EXPECT_EQ(count_of(all, "unsubscribe"), 2u);
  EXPECT_EQ(all.back(), "disconnect");
  EXPECT_FALSE(bench.context.garmin_sync.session.has_value());
}

// Checks three rules in one scan: one entry per address, the latest record wins, and the order
// follows the name.
TEST(ScanForGarmin, ListsWatchesOnceEachWithTheirLastRecordSortedByName) {
  commands::testing::LinkBench bench;
  // `rssi` holds one reading per scan cycle. Watch A goes from -80 through -75 to -60, so -60 is
  // the value expected in the answer.
  const auto watch = [](std::string address, std::string name, std::vector<std::optional<std::int16_t>> rssi) {
    return sim::Peripheral{.address = std::move(address), .name = std::move(name), .rssi_by_cycle = std::move(rssi),
                           .services = {std::string(sim::kGarminAdvertisedService)}};
  };
  // Added out of order, B before A, so the sorted answer cannot be the order of insertion.
  bench.add_peripheral(watch("AA:00:00:00:00:0B", "Watch B", {-70}));
  bench.add_peripheral(watch("AA:00:00:00:00:0A", "Watch A", {-80, -75, -60}));
  bench.add_peripheral(watch("AA:00:00:00:00:0C", "Watch C", {std::nullopt}));
  bench.add_computer("AA:00:00:00:00:01", "Perdix 2");  // not a watch
  CapturedLog log;
  auto scan = bench.start(scan_for_garmin(bench.context, 1000));
  // Half of the 1000 ms scan, so some cycles see the old name and later ones the new.
  bench.rt.advance(500ms);
  bench.add_peripheral(watch("AA:00:00:00:00:0C", "Watch 0", {-40}));  // renamed between two cycles
  bench.finish(scan);
  // "Watch 0" comes first because the character 0 sorts before A. It keeps the address ending in
  // 0C, and the name "Watch C" is gone.
  EXPECT_EQ(scan->value->answer,
            CommandAnswer::ok(R"([{"address":"AA:00:00:00:00:0C","name":"Watch 0","rssi":-40},)"
                              R"({"address":"AA:00:00:00:00:0A","name":"Watch A","rssi":-60},)"
                              R"({"address":"AA:00:00:00:00:0B","name":"Watch B","rssi":-70}])"));
  // Three devices: the renamed watch counts once and the dive computer is filtered out.
  EXPECT_EQ(info_lines(log.text(), kGarminCommandsTarget),
            (std::vector<std::string>{"[garmin] scan_for_garmin - timeout=1000ms", "[garmin] scan_for_garmin - found 3 device(s)"}));
}

// Bad arguments have to be refused before the command does anything that others could notice.
TEST(GarminCommands, ArgumentsAreReadBeforeAnyLogLineOrLock) {
  struct Case {
    std::string command;
    nlohmann::json arguments;
    std::string message;
  };
  // The numbers sit just past the limits: 256 and -1 for a byte, 60001 for a timeout of at most
  // 60000. Where a download has a bad address and good bytes, the error names the address.
  const Case cases[] = {
      {"connect_garmin", {{"address", 5}},
       "invalid args `address` for command `connect_garmin`: invalid type: integer `5`, expected a string"},
      {"list_garmin_dives", nlohmann::json::object(),
       "invalid args `address` for command `list_garmin_dives`: command list_garmin_dives missing required key address"},
      {"download_garmin_dive", {{"address", kWatch}, {"recordAddress", {1, 256}}},
       "invalid args `recordAddress` for command `download_garmin_dive`: invalid value: integer `256`, expected u8"},
      {"download_garmin_dive", {{"address", kWatch}, {"recordAddress", {1, -1}}},
       "invalid args `recordAddress` for command `download_garmin_dive`: invalid value: integer `-1`, expected u8"},
      {"download_garmin_dive", {{"address", true}, {"recordAddress", {1, 2}}},
       "invalid args `address` for command `download_garmin_dive`: invalid type: boolean `true`, expected a string"},
      {"scan_for_garmin", {{"timeoutMs", 60001}},
       "timeoutMs must be at most 60000 (a scan holds the Bluetooth link for its whole length)"},
      {"scan_for_garmin", {{"timeoutMs", -5}},
       "invalid args `timeoutMs` for command `scan_for_garmin`: invalid value: integer `-5`, expected u64"},
  };
  for (const Case& c : cases) {
    GarminBench bench;
    CapturedLog log;
    // A named local because the coroutine keeps a reference to it until it has run.
    const auto call = commands::testing::LinkBench::call(c.command, c.arguments);
    // Any command not named here falls through to the download, so a case for another command
    // needs its own branch.
    auto run = c.command == "connect_garmin"      ? run_connect_garmin(bench.context, call)
               : c.command == "list_garmin_dives" ? run_list_garmin_dives(bench.context, call)
               : c.command == "scan_for_garmin"   ? run_scan_for_garmin(bench.context, call)
                                                  : run_download_garmin_dive(bench.context, call);
    EXPECT_EQ(bench.run(std::move(run)).answer, CommandAnswer::failure(c.message)) << c.command;
    EXPECT_EQ(log.text(), "");
    // Stronger than being unlocked: the lock was never even asked for.
    EXPECT_FALSE(bench.context.device_lock.is_created());
  }
}

// Makes one step hang at a time and checks which deadline ends it and with what message.
TEST(GarminCommands, TheWatchStepsEndAtTheirDeadlines) {
  {
    GarminBench bench;
    // Raises the inner limit far above the handshake's 30 s, so the outer deadline is the one that
    // fires.
    bench.bounds.subscribe = 1h;
    bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.subscribe.hangs = true; });
    const auto answered = bench.run(list_garmin_dives(bench.context, kWatch));
    EXPECT_EQ(answered.answer, CommandAnswer::failure("Garmin handshake timed out"));
    EXPECT_EQ(answered.at_ms, 5000 + 30000);
  }
  // A hung write once the watch has a request: the listing's 120 s, the keyed listing's 60 s and
  // the download's 330 s.
  struct Case {
    // Receives the manifest of an earlier listing so that the download cases can address a real
    // file. The listing case ignores it.
    std::function<asio::awaitable<CommandAnswer>(GarminBench&, const nlohmann::json&)> command;
    std::size_t requests;  // listing requests before the hang
    long long limit_ms;
    std::string message;
  };
  // The two download cases differ only in when the hang begins. After one request the keyed
  // listing is still running; the third request belongs to the transfer.
  const Case cases[] = {
      {[](GarminBench& b, const nlohmann::json&) { return list_garmin_dives(b.context, kWatch); }, 1, 120000,
       "Dive listing timed out"},
      {[](GarminBench& b, const nlohmann::json& m) { return download_garmin_dive(b.context, kWatch, address_of(m[1])); },
       1, 60000, "FileSync listing timed out"},
      {[](GarminBench& b, const nlohmann::json& m) { return download_garmin_dive(b.context, kWatch, address_of(m[1])); },
       3, 330000, "Dive download timed out"},  // after the two requests of the keyed listing
  };
  for (const Case& c : cases) {
    GarminBench bench;
    // With the usual write limit the hung write would fail by itself before the command's
    // deadline.
    bench.bounds.write = 1h;
    const auto manifest = parsed(bench.run(list_garmin_dives(bench.context, kWatch)).answer);
    // The preparatory listing has already made requests, so the target below is counted from here.
    const std::size_t before = listing_requests(*bench.watch);
    auto running = bench.start(c.command(bench, manifest));
    // Stops as soon as the wanted request has been sent, which places the hang in the intended
    // step.
    bench.advance_until([&] { return listing_requests(*bench.watch) >= before + c.requests; });
    bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.write.hangs = true; });
    const long long at = bench.rt.elapsed_ms();
    // The write that hangs now stays hung; the release after the deadline writes again.
    bench.rt.advance(std::chrono::milliseconds(c.limit_ms - 1000));
    // Lifted one second before the deadline so that the release can write. Left on, the release
    // would hang as well.
    bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.write.hangs = false; });
    bench.finish(running, 10min);
    ASSERT_TRUE(running->value.has_value());
    EXPECT_EQ(running->value->answer, CommandAnswer::failure(c.message));
    EXPECT_LE(running->value->at_ms - at, c.limit_ms);
    // A window rather than an exact time, because the deadline began a little before the hang was
    // set. For the listing the answer must come between 119000 and 120000 ms.
    EXPECT_GE(running->value->at_ms - at, c.limit_ms - 1000);
  }
}

// The process's own context through the dispatcher, as the window and benthorix-cli reach it: the
// demonstration world of the simulated backend, on the steady clock.
class PromiseResolver final : public shell::Resolver {
 public:
  // Turns the dispatcher's callback into something a test thread can wait for. A promise takes one
  // value, so a second delivery would throw.
  void deliver(CommandAnswer answer) override { promise_.set_value(std::move(answer)); }
  // May be called once per resolver, as a promise gives out a single future.
  std::future<CommandAnswer> future() { return promise_.get_future(); }

 private:
  std::promise<CommandAnswer> promise_;
};

// Sends a command and blocks until its answer arrives, so the calls in the test below run strictly
// one after another.
CommandAnswer dispatch(const shell::Dispatcher& dispatcher, std::string command, nlohmann::json arguments) {
  auto resolver = std::make_shared<PromiseResolver>();
  auto answer = resolver->future();
  // `command` is copied, not moved, because the failure messages still print it.
  EXPECT_TRUE(dispatcher.dispatch_command(shell::Invocation::make(command, std::move(arguments), resolver))) << command;
  // This wait is in real time, unlike the waits on a bench.
  EXPECT_EQ(answer.wait_for(120s), std::future_status::ready) << command;
  return answer.get();
}

// Reaches into the process-wide context for the simulated watch. The casts hold only with the
// simulated backend, and a handler must already have been created by an earlier command.
std::shared_ptr<sim::SimGarminWatch> demo_watch() {
  auto handler = commands::process_ble_context().handlers.lookup();
  if (!handler) return nullptr;
  auto central = std::dynamic_pointer_cast<sim::SimCentral>(*handler);
  auto peripheral = central->world()->find(std::string(sim::kDemoWatchAddress));
  return std::dynamic_pointer_cast<sim::SimGarminWatch>(peripheral->gatt);
}

// The backend is chosen through the environment before the first command is dispatched. State
// carries over from one call to the next, so their order matters.
TEST(GarminCommandsInOneProcess, TheSyncRoadAndTheWatchCommandsThroughTheDispatcher) {
  ::setenv("BENTHORIX_BLE_BACKEND", "simulated", 1);
  shell::command::app_handle_cell().fill(std::make_shared<shell::command::testing::FakeApp>());
  shell::Dispatcher dispatcher;
  commands::register_device_commands(dispatcher);
  const nlohmann::json watch = {{"address", sim::kDemoWatchAddress}};

  // Start, next until null, finish.
  const auto started = parsed(dispatch(dispatcher, "garmin_start_sync", {{"address", sim::kDemoWatchAddress}, {"skipIds", nlohmann::json::array()}}));
  ASSERT_EQ(started["remaining"], 3);
  // Each of the three files answers with a `pairs` field, including the one that is not FIT. The
  // fourth call finds nothing left and gives null.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(parsed(dispatch(dispatcher, "garmin_download_next", {})).contains("pairs"));
  EXPECT_EQ(dispatch(dispatcher, "garmin_download_next", {}), CommandAnswer::ok("null"));
  EXPECT_EQ(dispatch(dispatcher, "garmin_finish_sync", {}), CommandAnswer::ok("null"));
  // Finishing ends the session, so the same call that gave null a moment ago now fails.
  EXPECT_EQ(dispatch(dispatcher, "garmin_download_next", {}), CommandAnswer::failure("No active Garmin sync"));

  // The watch commands in turn.
  EXPECT_EQ(dispatch(dispatcher, "connect_garmin", watch), CommandAnswer::ok("null"));
  const auto listed = parsed(dispatch(dispatcher, "list_garmin_dives", watch));
  // The single listing must agree with the manifest that the sync gave earlier in the same
  // process.
  EXPECT_EQ(listed, started["manifest"]);
  const auto pairs = parsed(dispatch(dispatcher, "download_garmin_dive",
                                     {{"address", sim::kDemoWatchAddress}, {"recordAddress", listed[1]["record_address_start"]}}));
  EXPECT_FALSE(pairs.empty());
  EXPECT_EQ(dispatch(dispatcher, "disconnect_garmin", {}), CommandAnswer::ok("null"));
  const auto events = demo_watch()->events();
  EXPECT_EQ(events.back(), "disconnect");
  // A last look through another command: the text "false" shows that the disconnect is visible to
  // the whole process.
  EXPECT_EQ(dispatch(dispatcher, "connection_status", watch), CommandAnswer::ok("false"));
}

}  // namespace
}  // namespace benthorix::computers::garmin
