/*
 * Runs get_manifest against a simulated dive computer and checks the answer, the log lines, the
 * commands received and the device lock. Tests work on a fresh ManifestBench, change the
 * computer's contents or knobs where needed, then run the command to its answer. The bench starts
 * with three manifest blocks holding three entries in all, and the expected counts and indexes
 * rest on that setup. Time is the bench's own, so a timeout can be checked to the millisecond and
 * a long wait skipped.
 */
#include "computers/shearwater/shearwater_commands.hpp"

#include <gtest/gtest.h>

#include "computers/commands/ble_link.hpp"
#include "computers/commands/device_commands.hpp"
#include "computers/commands/link_test_support.hpp"
#include "computers/shearwater/protocol/session.hpp"
#include "computers/sim/shearwater_computer.hpp"
#include "shell/core/log/captured_log.hpp"

namespace benthorix::computers::shearwater {
namespace {

using namespace std::chrono_literals;
using commands::testing::info_lines;
using commands::testing::LinkBench;
using commands::testing::log_messages;
using shell::CommandAnswer;
using shell::log::testing::CapturedLog;

const std::string kAddress = "02:B7:4E:00:00:09";

// Only the dive and address bytes vary; bytes left at zero make both times read as 0. Depths are
// in tenths, so dive 3 stores 103 at offset 17 and reads back as 10.3. The address is the third of
// four big-endian bytes: 0x30 gives the id 00003000-00003100.
Bytes entry(std::uint8_t dive, std::uint8_t address) {
  Bytes raw(32, 0x00);
  raw[0] = 0xA5;
  raw[1] = 0xC4;
  raw[3] = dive;
  raw[17] = 100 + dive;
  raw[19] = 50;
  raw[22] = address;
  raw[26] = address + 1;
  raw[30] = 1;
  return raw;
}

// The three blocks yield 2, 0 and 1 entries: block 2 is a full 32-byte chunk without the A5 C4
// mark, so it has a payload but no entry. The bench keeps its own pointer to the computer, through
// which tests turn knobs and read the received commands.
struct ManifestBench : LinkBench {
  std::shared_ptr<sim::ShearwaterComputer> computer = std::make_shared<sim::ShearwaterComputer>();
  ManifestBench() {
    add_peripheral(sim::shearwater_peripheral(kAddress, "Perdix 2", computer));
    Bytes block1 = entry(1, 0x10);
    const Bytes second = entry(2, 0x20);
    block1.insert(block1.end(), second.begin(), second.end());
    computer->change_contents([&](sim::ShearwaterContents& contents) {
      contents.manifest_blocks = {block1, Bytes(32, 0x11), entry(3, 0x30)};
    });
  }
  commands::testing::Answered manifest() { return run(get_manifest(context, kAddress)); }
};

TEST(GetManifest, ListsTheEntriesOfEveryBlockInOrderWithItsLogLines) {
  ManifestBench bench;
  CapturedLog log;
  const auto answered = bench.manifest();
  ASSERT_TRUE(answered.answer.is_ok) << answered.answer.payload;
  const auto entries = nlohmann::json::parse(answered.answer.payload);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]["dive_number"], 1);
  EXPECT_EQ(entries[2]["id"], "00003000-00003100");
  EXPECT_EQ(entries[2]["max_depth"], 10.3);
  const auto commands_lines = info_lines(log.text(), commands::kCommandsTarget);
  EXPECT_EQ(commands_lines.front(), "[ble] get_manifest - acquiring lock for " + kAddress);
  EXPECT_EQ(commands_lines.at(commands_lines.size() - 2), "[ble] get_manifest - connected, opening session");
  EXPECT_EQ(commands_lines.back(), "[ble] get_manifest - done: 3 entries (err=None)");
  const auto protocol_lines = info_lines(log.text(), kProtocolTarget);
  EXPECT_EQ(protocol_lines[0], "[shearwater] SEND 35 00 34 e0 00 00 00");
  EXPECT_EQ(protocol_lines[1], "[manifest] Init sent, starting block requests");
  EXPECT_EQ(protocol_lines[2], "[shearwater] SEND 36 01");
  // Two 32-byte entries, 6 header bytes and the closing C0 make 71.
  EXPECT_EQ(protocol_lines[3], "[manifest] Block 1 complete (71 bytes)");
  EXPECT_EQ(protocol_lines[4], "[manifest] Block: 2 entries");
  EXPECT_EQ(protocol_lines[7], "[manifest] Block: 0 entries");
  EXPECT_EQ(protocol_lines[protocol_lines.size() - 2], "[shearwater] SEND 37");
  EXPECT_EQ(protocol_lines.back(), "[manifest] Done - 3 entries");
  // Blocks past the manifest have no payload: no "Block:" line for them.
  EXPECT_EQ(std::count_if(protocol_lines.begin(), protocol_lines.end(),
                          [](const std::string& line) { return line.starts_with("[manifest] Block: "); }),
            3);
  const auto sent = bench.computer->commands();
  ASSERT_EQ(sent.size(), 14u);  // InitTransfer, 12 blocks, EndTransfer
  // InitTransfer is at index 0, so the request for block n is at index n.
  EXPECT_EQ(sent[12], (Bytes{0x36, 12}));
  EXPECT_EQ(sent[13], (Bytes{0x37}));
}

// Both entries of block 1 are lost with its header, which leaves dive 3 alone. The warning shows
// ten bytes: the header with FE in second place, then A5 C4 00 01 from the first entry. The
// request for block 2 still follows.
TEST(GetManifest, ABadHeaderIsWarnedAboutAndTheOtherBlocksStillCount) {
  ManifestBench bench;
  bench.computer->change_knobs([](sim::ShearwaterKnobs& knobs) { knobs.bad_header_block = 1; });
  CapturedLog log;
  const auto answered = bench.manifest();
  ASSERT_TRUE(answered.answer.is_ok);
  EXPECT_EQ(nlohmann::json::parse(answered.answer.payload).size(), 1u);
  const auto messages = log_messages(log.text(), kProtocolTarget);
  const auto warning = std::find_if(messages.begin(), messages.end(), [](const auto& m) { return m.level == "WARN"; });
  ASSERT_NE(warning, messages.end());
  EXPECT_EQ(warning->text, "[manifest] Bad frame header: 01 fe 02 00 02 00 a5 c4 00 01");
  EXPECT_EQ(bench.computer->commands()[2], (Bytes{0x36, 2}));
}

struct FailureCase {
  const char* name;
  std::function<void(sim::ShearwaterKnobs&)> knobs;
  std::string message;
};

TEST(GetManifest, FailuresCloseTheSessionLogTheErrorAndFreeTheLock) {
  const FailureCase cases[] = {
      {"silence from block 4", [](sim::ShearwaterKnobs& k) { k.silent_from_block = 4; },
       "Timeout waiting for BLE notification"},
      {"an endless block 5",
       [](sim::ShearwaterKnobs& k) {
         // A notification every 3 s never lets the 10 s wait for a single one run out, so the
         // limit on the whole block has to end the download.
         k.endless_block = 5;
         k.notification_delay = 3s;
         k.notification_size = 255;
       },
       "Timeout on block 5"},
      {"3.5 s per block",
       [](sim::ShearwaterKnobs& k) {
         // A 71-byte reply fits one notification of 255, so no single wait or block is slow enough
         // to fail; twelve blocks at 3.5 s take 42 s and pass the 40 s total.
         k.notification_delay = 3500ms;
         k.notification_size = 255;
       },
       "Manifest download timed out after 40 s"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ManifestBench bench;
    bench.computer->change_knobs(c.knobs);
    CapturedLog log;
    const auto answered = bench.manifest();
    EXPECT_EQ(answered.answer, CommandAnswer::failure(c.message));
    EXPECT_EQ(info_lines(log.text(), commands::kCommandsTarget).back(),
              "[ble] get_manifest - done: 0 entries (err=Some(\"" + c.message + "\"))");
    EXPECT_FALSE(bench.context.device_lock.get().is_locked());
    // The session was closed: the computer's characteristic has no subscriber left.
    EXPECT_EQ(bench.run(commands::connection_status(bench.context, kAddress)).answer, CommandAnswer::ok("true"));
    // The second download runs on the same connection with default knobs, so it succeeds only if
    // the failed one left nothing behind that blocks it.
    bench.computer->set_knobs({});
    bench.rt.advance(200s);  // what the computer still sends meets no subscription, and is lost
    EXPECT_TRUE(bench.manifest().answer.is_ok);
  }
}

TEST(GetManifest, SilenceAfterBlockFourEndsTenSecondsAfterItsRequest) {
  ManifestBench bench;
  // Connecting first keeps the connection time out of the measured span.
  ASSERT_EQ(bench.run(commands::connect_device(bench.context, kAddress)).answer, CommandAnswer::ok("null"));
  bench.computer->change_knobs([](sim::ShearwaterKnobs& k) { k.silent_from_block = 4; });
  const long long start = bench.rt.elapsed_ms();
  const auto answered = bench.manifest();
  EXPECT_EQ(answered.answer, CommandAnswer::failure("Timeout waiting for BLE notification"));
  EXPECT_EQ(answered.at_ms - start, 500 + 500 + 10000);  // settle after subscribing, after InitTransfer, the wait
}

// One failure comes from subscribing, the other from an address the bench does not have. Both end
// before a download begins, so no done line may appear, yet the lock must be free again.
TEST(GetManifest, ConnectAndOpenFailuresReturnAtOnceWithoutADoneLine) {
  ManifestBench bench;
  bench.computer->change_knobs([](sim::ShearwaterKnobs& k) { k.refuse_subscriptions = "Notify not permitted"; });
  CapturedLog log;
  EXPECT_EQ(bench.manifest().answer, CommandAnswer::failure("Notify not permitted"));
  EXPECT_EQ(bench.run(get_manifest(bench.context, "AA:00:00:00:00:00")).answer,
            CommandAnswer::failure("Device AA:00:00:00:00:00 not found"));
  for (const auto& line : info_lines(log.text(), commands::kCommandsTarget)) {
    EXPECT_FALSE(line.starts_with("[ble] get_manifest - done")) << line;
  }
  EXPECT_FALSE(bench.context.device_lock.get().is_locked());
}

TEST(GetManifest, AnEmptyManifestIsAnEmptyArray) {
  ManifestBench bench;
  // Replaces the three blocks set by the bench, so no reply carries an entry; the answer is still
  // a success.
  bench.computer->set_contents({});
  EXPECT_EQ(bench.manifest().answer, CommandAnswer::ok("[]"));
}

TEST(GetManifest, AMissingAddressIsAnArgumentErrorBeforeAnyLogLine) {
  ManifestBench bench;
  CapturedLog log;
  const auto call = LinkBench::call("get_manifest", nlohmann::json::object());
  const auto answered = bench.run(commands::run_get_manifest(bench.context, call));
  EXPECT_TRUE(answered.answer.payload.starts_with("invalid args `address` for command `get_manifest`: "));
  EXPECT_EQ(log.text(), "");
  // Asks whether the lock exists, not whether it is held: the argument check ends the call before
  // the lock is reached.
  EXPECT_FALSE(bench.context.device_lock.is_created());
}

}  // namespace
}  // namespace benthorix::computers::shearwater
