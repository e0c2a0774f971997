/*
 * Checks the Garmin sync commands against a simulated watch on a virtual clock, by their answers,
 * the watch's events, the captured log and the time taken. Each test builds its own GarminBench,
 * whose context holds the device lock and the sync session with its queue of pending files. A
 * successful start fills the session, each next takes one file off the queue, and a finish or a
 * scan clears it. Faults come from the simulator's knobs and script, set between commands or
 * halfway through one.
 */
#include "computers/garmin/sync_commands.hpp"

#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

#include "computers/commands/ble_link.hpp"
#include "computers/commands/scan.hpp"
#include "computers/garmin/garmin_link.hpp"
#include "computers/garmin/garmin_manifest.hpp"
#include "computers/garmin/garmin_test_bench.hpp"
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

// The demonstration watch's files in listing order (newest first): the file that is not FIT, then
// the two dive files.
const std::string kNotFitId = "garmin2-41934e00000001000000000000000004";
const std::string kSecondId = "garmin2-4191fc80000001000000000000000003";
const std::string kFirstId = "garmin2-4190ab00000001000000000000000002";

CommandAnswer start(GarminBench& bench, std::vector<std::string> skip_ids = {}) {
  return bench.run(garmin_start_sync(bench.context, kWatch, std::move(skip_ids))).answer;
}
CommandAnswer next(GarminBench& bench) { return bench.run(garmin_download_next(bench.context)).answer; }
CommandAnswer finish(GarminBench& bench) { return bench.run(garmin_finish_sync(bench.context)).answer; }

std::size_t count_of(const std::vector<std::string>& events, const std::string& event) {
  return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
}

TEST(GarminSync, StartListsEveryFileThenEachNextDownloadsOneUntilNullAndFinishReleases) {
  GarminBench bench;
  CapturedLog log;
  const auto started = parsed(start(bench));
  ASSERT_EQ(started["manifest"].size(), 3u);
  EXPECT_EQ(started["remaining"], 3);
  std::vector<std::string> ids;
  std::vector<int> numbers;
  for (const auto& entry : started["manifest"]) {
    ids.push_back(entry["id"]);
    numbers.push_back(entry["dive_number"]);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{kNotFitId, kSecondId, kFirstId}));
  EXPECT_EQ(numbers, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(started["manifest"][0]["record_address_start"],
            (nlohmann::json{0x00, 0x01, 0, 0, 0x00, 0x4E, 0x93, 0x41, 4, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(bench.context.garmin_sync.session.has_value());
  EXPECT_FALSE(bench.context.device_lock.get().is_locked());

  const auto not_fit = next(bench);
  // A file that is not FIT still answers with its id and no pairs, so empty pairs mean that this
  // file holds no dive, while null means that the queue is used up.
  EXPECT_EQ(not_fit, CommandAnswer::ok(R"({"manifestId":")" + kNotFitId + R"(","pairs":[]})"));
  for (const std::string& id : {kSecondId, kFirstId}) {
    const auto batch = parsed(next(bench));
    EXPECT_EQ(batch["manifestId"], id);
    ASSERT_FALSE(batch["pairs"].empty());
    EXPECT_EQ(batch["pairs"][0]["manifest"]["id"], id);
    EXPECT_EQ(batch["pairs"][0]["manifest"]["record_address_start"], batch["pairs"][0]["manifest"]["record_address_end"]);
  }
  EXPECT_EQ(next(bench), CommandAnswer::ok("null"));  // the session stays with an empty queue
  EXPECT_EQ(next(bench), CommandAnswer::ok("null"));
  // One connection and one handshake served the whole sync.
  EXPECT_EQ(bench.central()->connect_attempts(), 1);
  EXPECT_EQ(count_of(bench.watch->events(), "subscribe"), 1u);

  const std::size_t before_finish = bench.event_count();
  EXPECT_EQ(finish(bench), CommandAnswer::ok("null"));
  // The release writes to the watch before it unsubscribes, and it does not disconnect: the link
  // itself stays up.
  EXPECT_EQ(bench.events_since(before_finish), (std::vector<std::string>{"gfdi 5030", "unsubscribe"}));
  EXPECT_EQ(bench.watch->writes().back().payload, (ble::Bytes{0x00, 0x00}));
  EXPECT_EQ(next(bench), CommandAnswer::failure("No active Garmin sync"));
  EXPECT_EQ(finish(bench), CommandAnswer::ok("null"));
  EXPECT_EQ(bench.events_since(before_finish).size(), 2u);  // a finish without a session does nothing

  // Finish logs its line with or without a session, so the second one, which does nothing else,
  // shows up too. The downloads, even the one refused for want of a session, add no info line.
  EXPECT_EQ(info_lines(log.text(), kGarminCommandsTarget),
            (std::vector<std::string>{"[garmin] garmin_start_sync - C4:55:00:00:00:42 (0 cached)",
                                      "[garmin] garmin_finish_sync", "[garmin] garmin_finish_sync"}));
  const auto warnings = log_messages(log.text(), "benthorix_lib::garmin");
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                       LogMessage{"WARN", "[garmin] " + kNotFitId + " is not a FIT file (3200 B); skipping (not a dive)"}),
            1);
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(GarminSync, SkipIdsAreMatchedAsExactTexts) {
  struct Case {
    std::vector<std::string> skip_ids;
    std::vector<std::string> queued;
  };
  // With all three ids skipped, the first next is null at once. One skipped id leaves the other
  // two in listing order. An id in capitals, whole or only after the eight characters of
  // "garmin2-", matches nothing, nor does one with a space at its end: nothing is folded or
  // trimmed.
  const Case cases[] = {
      {{kNotFitId, kSecondId, kFirstId}, {}},
      {{kSecondId}, {kNotFitId, kFirstId}},
      {{upper(kSecondId), "garmin2-" + upper(kSecondId.substr(8))}, {kNotFitId, kSecondId, kFirstId}},
      {{"garmin-7-0", "", kFirstId + " "}, {kNotFitId, kSecondId, kFirstId}},
  };
  for (const Case& c : cases) {
    GarminBench bench;
    const auto started = parsed(start(bench, c.skip_ids));
    EXPECT_EQ(started["manifest"].size(), 3u);  // skipped files are still listed
    EXPECT_EQ(started["remaining"], c.queued.size());
    for (const std::string& id : c.queued) EXPECT_EQ(parsed(next(bench))["manifestId"], id);
    EXPECT_EQ(next(bench), CommandAnswer::ok("null"));
  }
}

// Takes the three queued files through three failures: the first is refused once, the second meets
// a dropped link, the third is refused twice. Each call removes its file from the queue for good,
// whatever the outcome, so the last call finds null.
TEST(GarminSync, AFailedFirstDownloadIsRetriedOnceAfterAReconnectAndHandshake) {
  GarminBench bench;
  ASSERT_TRUE(start(bench).is_ok);
  // Refused once: the retry answers the batch, with only the warning to show for it.
  bench.watch->change_script([](sim::GarminWatchScript& script) { script.download->refused_downloads = 1; });
  {
    CapturedLog log;
    const auto batch = next(bench);
    EXPECT_EQ(batch, CommandAnswer::ok(R"({"manifestId":")" + kNotFitId + R"(","pairs":[]})"));
    const auto messages = log_messages(log.text(), kGarminCommandsTarget);
    EXPECT_EQ(messages, (std::vector<LogMessage>{
                            {"WARN", "[garmin] download failed (File refused (status 1)); reconnecting and retrying"}}));
  }
  EXPECT_EQ(bench.central()->connect_attempts(), 1);  // the watch was still connected
  // The link dropped: the reconnect scans and connects again.
  bench.central()->drop_link();
  const auto discoveries = bench.central()->discoveries_started();
  EXPECT_EQ(parsed(next(bench))["manifestId"], kSecondId);
  EXPECT_EQ(bench.central()->discoveries_started(), discoveries + 1);
  // Refused twice: the second failure is the answer, and the file is gone from the queue.
  bench.watch->change_script([](sim::GarminWatchScript& script) { script.download->refused_downloads = 2; });
  // The first attempt uses up one refusal and the retry the other. There is no third try, and the
  // retry's error is the one answered.
  EXPECT_EQ(next(bench), CommandAnswer::failure("File refused (status 1)"));
  EXPECT_EQ(next(bench), CommandAnswer::ok("null"));
}

TEST(GarminSync, AReconnectWhoseConnectFailsAnswersTheConnectErrorAndTheFileIsGone) {
  GarminBench bench;
  ASSERT_TRUE(start(bench).is_ok);
  bench.central()->drop_link();
  bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.connect.fails_with = "Connection refused by the adapter"; });
  // The answer is the reconnect's error, not that of the download that led to it. The file was
  // already off the queue and is not put back.
  EXPECT_EQ(next(bench), CommandAnswer::failure("Connection refused by the adapter"));
  bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.connect.fails_with.reset(); });
  EXPECT_EQ(parsed(next(bench))["manifestId"], kSecondId);
  EXPECT_EQ(parsed(next(bench))["manifestId"], kFirstId);
  EXPECT_EQ(next(bench), CommandAnswer::ok("null"));
}

TEST(GarminSync, ASecondStartReplacesTheSessionAndItsFirstDownloadNeedsNoRetry) {
  GarminBench bench;
  ASSERT_TRUE(start(bench).is_ok);
  ASSERT_TRUE(next(bench).is_ok);
  const std::size_t before = bench.event_count();
  EXPECT_EQ(parsed(start(bench, {kNotFitId}))["remaining"], 2);
  // The old session was dropped without a release on the new link.
  EXPECT_EQ(count_of(bench.events_since(before), "unsubscribe"), 0u);
  // Capturing begins after the second start, so the check below sees only the downloads. A failed
  // first attempt would leave its WARN line here even if the retry then succeeded.
  CapturedLog log;
  EXPECT_EQ(parsed(next(bench))["manifestId"], kSecondId);
  EXPECT_EQ(parsed(next(bench))["manifestId"], kFirstId);
  EXPECT_EQ(next(bench), CommandAnswer::ok("null"));
  EXPECT_TRUE(log_messages(log.text(), kGarminCommandsTarget).empty());  // no retry
}

TEST(GarminSync, AFailedStartLeavesTheEarlierSessionUntouched) {
  GarminBench bench;
  ASSERT_TRUE(start(bench, {kNotFitId}).is_ok);
  // A session is replaced only once a start has succeeded. This one fails at an address that is
  // not found, so the earlier session keeps its own address and its two pending files.
  EXPECT_EQ(bench.run(garmin_start_sync(bench.context, "AA:BB:CC:00:00:01", {})).answer,
            CommandAnswer::failure("Device AA:BB:CC:00:00:01 not found"));
  ASSERT_TRUE(bench.context.garmin_sync.session.has_value());
  EXPECT_EQ(bench.context.garmin_sync.session->address, kWatch);
  EXPECT_EQ(bench.context.garmin_sync.session->pending.size(), 2u);
}

TEST(EnsureGarminConnected, SkipsEverythingForTheConnectedWatchAndDisconnectsAnotherDevice) {
  GarminBench bench;
  bench.add_computer("AA:00:00:00:00:01");
  ASSERT_TRUE(bench.run(commands::connect_device(bench.context, "AA:00:00:00:00:01")).answer.is_ok);
  const int attempts = bench.central()->connect_attempts();
  const int discoveries = bench.central()->discoveries_started();
  CapturedLog log;
  // The lambda stays a named local because its coroutine reaches bench through the closure, which
  // must outlive each run of it.
  auto connect = [&bench]() -> asio::awaitable<CommandAnswer> {
    auto linking = ensure_garmin_connected(bench.context, kWatch);
    auto linked = co_await std::move(linking);
    co_return linked ? CommandAnswer::ok("null") : CommandAnswer::failure(linked.error());
  };
  const long long before = bench.rt.elapsed_ms();
  const auto answered = bench.run(connect());
  EXPECT_EQ(answered.answer, CommandAnswer::ok("null"));
  // Of the 5300 ms, 5000 are the scan, as in the handshake deadline test below; the other 300 pass
  // outside it.
  EXPECT_EQ(answered.at_ms - before, 300 + 5000);
  EXPECT_EQ(bench.central()->discoveries_started(), discoveries + 1);
  EXPECT_EQ(bench.central()->connect_attempts(), attempts + 1);
  EXPECT_TRUE(commands::ble_link_is_up(bench.context, kWatch));
  EXPECT_EQ(info_lines(log.text(), kGarminCommandsTarget),
            (std::vector<std::string>{"[garmin] connected elsewhere; disconnecting before C4:55:00:00:00:42"}));
  // Already connected: no scan, no connect, no time.
  const long long again = bench.rt.elapsed_ms();
  EXPECT_EQ(bench.run(connect()).at_ms, again);
  EXPECT_EQ(bench.central()->discoveries_started(), discoveries + 1);
  EXPECT_EQ(bench.central()->connect_attempts(), attempts + 1);
}

TEST(GarminSync, EachWatchStepEndsAtItsDeadlineWithItsText) {
  // The central's own bounds lie beyond the deadlines, so only the deadlines can end the steps.
  const auto hung_bench = [] {
    auto bench = std::make_unique<GarminBench>();
    bench->bounds.write = 1h;
    bench->bounds.subscribe = 1h;
    return bench;
  };
  {
    auto bench = hung_bench();
    bench->world->change_knobs([](sim::SimKnobs& knobs) { knobs.subscribe.hangs = true; });
    const auto answered = bench->run(garmin_start_sync(bench->context, kWatch, {}));
    EXPECT_EQ(answered.answer, CommandAnswer::failure("Garmin handshake timed out"));
    // The bench's clock starts at 0, so the end time is itself the sum: 5000 ms of scan and 30000
    // ms of handshake deadline make 35000.
    EXPECT_EQ(answered.at_ms, 5000 + 30000);  // after the scan
    EXPECT_FALSE(bench->context.device_lock.get().is_locked());
  }
  // Lets a running command get as far as the given number of writes with id 5043, and only then
  // makes writes hang. The count covers all writes so far, so it would include those of earlier
  // commands on the same bench.
  const auto hang_writes_after_request = [](GarminBench& bench, std::size_t requests) {
    const auto requests_seen = [&bench] {
      std::size_t n = 0;
      for (const auto& write : bench.watch->writes()) n += write.id == 5043 ? 1 : 0;
      return n;
    };
    bench.advance_until([&] { return requests_seen() >= requests; });
    bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.write.hangs = true; });
  };
  {
    auto bench = hung_bench();
    auto started = bench->start(garmin_start_sync(bench->context, kWatch, {}));
    hang_writes_after_request(*bench, 1);  // the listing's first request is out
    const long long at = bench->rt.elapsed_ms();
    bench->finish(started);
    EXPECT_EQ(started->value->answer, CommandAnswer::failure("Dive listing timed out"));
    // The deadline began no later than the first request, so at most 120000 ms are left from here.
    // The lower bound shows that nothing much shorter, such as the 30 s handshake deadline, ended
    // the listing.
    EXPECT_LE(started->value->at_ms - at, 120000);
    EXPECT_GT(started->value->at_ms - at, 110000);
  }
  {
    auto bench = hung_bench();
    ASSERT_TRUE(start(*bench).is_ok);
    // The single refusal forces the reconnect. The subscribe knob is set only after the start, so
    // the hang strikes the second handshake and not the first.
    bench->watch->change_script([](sim::GarminWatchScript& script) { script.download->refused_downloads = 1; });
    bench->world->change_knobs([](sim::SimKnobs& knobs) { knobs.subscribe.hangs = true; });
    const long long at = bench->rt.elapsed_ms();
    const auto answered = bench->run(garmin_download_next(bench->context));
    EXPECT_EQ(answered.answer, CommandAnswer::failure("Garmin reconnect handshake timed out"));
    // This is 30000 ms of handshake deadline plus up to 1000 for the refused first attempt. The
    // watch is still connected, so no 5000 ms scan is added.
    EXPECT_LE(answered.at_ms - at, 31000);
  }
}

TEST(GarminSync, ADownloadThatHangsEndsAtItsDeadlineAndTheRetryToo) {
  GarminBench bench;
  // The write bound has to exceed the 330 s download deadline, or the central would end the hung
  // write first. The subscribe bound can stay as it is, since the handshake already hangs in a
  // write.
  bench.bounds.write = 1h;
  ASSERT_TRUE(start(bench).is_ok);
  const long long at = bench.rt.elapsed_ms();
  bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.write.hangs = true; });
  CapturedLog log;
  const auto answered = bench.run(garmin_download_next(bench.context), 30min);
  // The first attempt ends at 330 s; the reconnect's handshake then hangs on its first write.
  EXPECT_EQ(answered.answer, CommandAnswer::failure("Garmin reconnect handshake timed out"));
  EXPECT_EQ(answered.at_ms - at, 330000 + 30000);
  EXPECT_EQ(log_messages(log.text(), kGarminCommandsTarget),
            (std::vector<LogMessage>{{"WARN", "[garmin] download failed (Dive download timed out); reconnecting and retrying"}}));
  bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.write.hangs = false; });
  EXPECT_EQ(parsed(next(bench))["manifestId"], kSecondId);  // the next one recovers
}

TEST(GarminSync, AHungUnsubscribeEndsAtTheCentralsBoundAndDeviceLockIsFreeAfterwards) {
  GarminBench bench;
  ASSERT_TRUE(start(bench).is_ok);
  // The bench's bounds are left alone here, so the central gives up on the unsubscribe after 5000
  // ms. Finish does not pass that failure on: it still answers null.
  bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.unsubscribe.hangs = true; });
  const long long at = bench.rt.elapsed_ms();
  const auto answered = bench.run(garmin_finish_sync(bench.context));
  EXPECT_EQ(answered.answer, CommandAnswer::ok("null"));
  EXPECT_EQ(answered.at_ms - at, 5000);
  EXPECT_FALSE(bench.context.device_lock.get().is_locked());
  EXPECT_FALSE(bench.context.garmin_sync.session.has_value());
}

TEST(GarminSync, ArgumentsAreReadBeforeAnyLogLineOrLock) {
  struct Case {
    nlohmann::json arguments;
    std::string message;
  };
  const Case cases[] = {
      {{{"address", 5}, {"skipIds", nlohmann::json::array()}},
       "invalid args `address` for command `garmin_start_sync`: invalid type: integer `5`, expected a string"},
      {{{"address", kWatch}, {"skipIds", nlohmann::json::array({"a", 1})}},
       "invalid args `skipIds` for command `garmin_start_sync`: invalid type: integer `1`, expected a string"},
      {{{"address", kWatch}, {"skipIds", "a"}},
       "invalid args `skipIds` for command `garmin_start_sync`: invalid type: string \"a\", expected a sequence"},
  };
  for (const Case& c : cases) {
    GarminBench bench;
    CapturedLog log;
    const auto call = commands::testing::LinkBench::call("garmin_start_sync", c.arguments);
    EXPECT_EQ(bench.run(run_garmin_start_sync(bench.context, call)).answer, CommandAnswer::failure(c.message));
    EXPECT_EQ(log.text(), "");
    // This asks whether the lock was ever made, which is stronger than asking whether it is held
    // now: a command that had locked and unlocked it would fail here.
    EXPECT_FALSE(bench.context.device_lock.is_created());
  }
}

// Keeps the device lock for `length` of clock time: `lock` is a local of the coroutine, so it is
// released when the sleep is over and the coroutine ends. The context and the clock are held by
// reference and must outlive it.
asio::awaitable<void> hold_device_lock(commands::BleContext& context, shell::Clock& clock, std::chrono::milliseconds length) {
  auto locking = context.device_lock.get().lock();
  auto lock = co_await std::move(locking);
  auto waiting = clock.sleep_for(length);
  co_await std::move(waiting);
}

TEST(GarminSync, AScanDuringASyncEndsItReleasingTheLinkOnlyUnderDeviceLock) {
  GarminBench bench;
  ASSERT_TRUE(start(bench).is_ok);
  const std::size_t before = bench.event_count();
  auto holder = bench.rt.start(hold_device_lock(bench.context, *bench.rt.clock, 3s));
  // Lets the holder take the lock before the scan is started; otherwise the scan could get it
  // first and the release would not have to wait.
  bench.rt.run_ready();
  const long long at = bench.rt.elapsed_ms();
  auto scan = bench.start(commands::scan_all_computers(bench.context, 1000));
  // This stops 100 ms short of the holder's 3000, so both checks below run while the lock is held.
  bench.rt.advance(2900ms);
  EXPECT_FALSE(bench.context.garmin_sync.session.has_value());  // taken out at once
  EXPECT_TRUE(bench.events_since(before).empty());              // but not released while the holder runs
  bench.finish(scan);
  EXPECT_TRUE(holder->is_done());
  // Once it has the lock, the scan releases the old session in the same two steps as finish and
  // then disconnects, which finish does not.
  EXPECT_EQ(bench.events_since(before), (std::vector<std::string>{"gfdi 5030", "unsubscribe", "disconnect"}));
  EXPECT_EQ(scan->value->at_ms - at, 3000 + 1000);
  EXPECT_TRUE(scan->value->answer.is_ok);
  EXPECT_FALSE(bench.central()->is_connected());
  EXPECT_EQ(next(bench), CommandAnswer::failure("No active Garmin sync"));
}

}  // namespace
}  // namespace benthorix::computers::garmin
