/*
 * Downloads dives from a simulated computer and compares the answer with a log assembled directly
 * from the same records. Control goes from the init command 35 through numbered block requests 36
 * to the closing 37, and the tests look at each stage through the commands and frames the computer
 * received. Knobs make the computer slow or endless, or have it send a skip pattern. The last
 * tests tie the demonstration dives to their fixture files and to the manifest.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "computers/commands/ble_link.hpp"
#include "computers/commands/device_commands.hpp"
#include "computers/commands/link_test_support.hpp"
#include "computers/shearwater/dive_log.hpp"
#include "computers/shearwater/hex_string.hpp"
#include "computers/shearwater/log_record.hpp"
#include "computers/shearwater/protocol/session.hpp"
#include "computers/shearwater/shearwater_commands.hpp"
#include "computers/sim/demo_dives.hpp"
#include "computers/sim/demo_world.hpp"
#include "computers/sim/record_builder.hpp"
#include "computers/sim/shearwater_computer.hpp"
#include "engine/core/json_writer.hpp"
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
// The last three bytes select the dive and match the key {1, 42, 64} under which the bench stores
// its records.
const std::vector<std::uint8_t> kRecordAddress = {0, 1, 42, 64};

// Covers each part of the assembled log: 0x10 and 0x15 feed the opening, six 0x01 records the
// samples, 0x30 the events, 0x20 and 0xFF the closing. The 0xFF record has to stay last, because
// the download treats it as the final one.
std::vector<Bytes> small_dive() {
  std::vector<Bytes> records;
  records.push_back(sim::build_record(0x10, {{"dive_number", 7}, {"gf_low", 30}}));
  records.push_back(sim::build_record(0x15, {{"log_sample_rate_ms", 10000}}));
  for (const int depth : {0, 100, 110, 110, 40, 0}) records.push_back(sim::build_record(0x01, {{"depth", depth}, {"o2_percent", 32}}));
  records.push_back(sim::build_record(0x30, {{"event_type", 38}, {"timestamp", 60}, {"compass_heading", 90}}));
  records.push_back(sim::build_record(0x20, {{"max_depth_x10", 110}, {"dive_length", 60}}));
  records.push_back(sim::build_record(0xFF, {{"serial_number", "00000007"}, {"product", "Teric"}}));
  return records;
}

// The expected answer, made with the same decoder and assembler but without any transfer. A
// difference from the download therefore points to how blocks were requested, joined or cut into
// records.
std::string golden_of(const std::vector<Bytes>& records) {
  std::vector<nlohmann::json> decoded;
  for (const Bytes& record : records) decoded.push_back(decode_shearwater_log(record));
  return engine::core::write_json(assemble_dive_log(decoded));
}

struct DiveBench : LinkBench {
  std::shared_ptr<sim::ShearwaterComputer> computer = std::make_shared<sim::ShearwaterComputer>();
  // The default block of 96 bytes holds three 32-byte records, so the eleven records of the small
  // dive take four blocks, the last one partly filled.
  DiveBench(std::vector<Bytes> records = small_dive(), std::size_t block_size = 96) {
    add_peripheral(sim::shearwater_peripheral(kAddress, "Perdix 2", computer));
    computer->change_contents([&](sim::ShearwaterContents& contents) {
      contents.dives[{1, 42, 64}] = std::move(records);
      contents.dive_block_size = block_size;
    });
  }
  // Needs no connect beforehand; on a fresh bench the command makes the link itself.
  commands::testing::Answered download(std::vector<std::uint8_t> address = kRecordAddress) {
    return run(download_dive(context, kAddress, std::move(address)));
  }
  // Keeps the commands that begin with 36, in the order they arrived. The second byte of each is
  // the block number, so the list shows both how many blocks were asked for and which.
  std::vector<Bytes> block_requests() const {
    std::vector<Bytes> requests;
    for (const Bytes& command : computer->commands()) {
      if (!command.empty() && command[0] == 0x36) requests.push_back(command);
    }
    return requests;
  }
};

TEST(DownloadDive, ReturnsTheDiveLogOfItsRecordsWithItsLogLines) {
  DiveBench bench;
  CapturedLog log;
  const auto answered = bench.download();
  EXPECT_EQ(answered.answer, CommandAnswer::ok(golden_of(small_dive())));
  const auto lines = info_lines(log.text(), commands::kCommandsTarget);
  EXPECT_EQ(lines.front(), "[ble] download_dive - acquiring lock for " + kAddress);
  EXPECT_EQ(lines.back(), "[ble] download_dive - done (err=None)");
  // The init command ends in 80 and the three address bytes: 1, 42 and 64 are 01, 2a and 40.
  EXPECT_EQ(info_lines(log.text(), kProtocolTarget).front(), "[shearwater] SEND 35 10 34 80 01 2a 40");
  const auto commands = bench.computer->commands();
  // The closing 37 must be the last command, after the final block has been read.
  EXPECT_EQ(commands.back(), Bytes{0x37});
  EXPECT_FALSE(bench.context.device_lock.get().is_locked());
}

TEST(DownloadDive, TheFirstAddressByteIsNotSent) {
  DiveBench bench;
  // 255 in place of the usual 0 leads to the same dive and the same init command.
  EXPECT_TRUE(bench.download({255, 1, 42, 64}).answer.is_ok);
  EXPECT_EQ(bench.computer->commands().front(), (Bytes{0x35, 0x10, 0x34, 0x80, 0x01, 0x2A, 0x40}));
}

TEST(DownloadDive, AnAddressOfAnotherLengthFailsAfterTheConnectWithoutASession) {
  // One address is a byte short and the other a byte long; both get the same error.
  for (const std::vector<std::uint8_t>& address : {std::vector<std::uint8_t>{1, 42, 64}, std::vector<std::uint8_t>{0, 1, 42, 64, 0}}) {
    DiveBench bench;
    CapturedLog log;
    EXPECT_EQ(bench.download(address).answer, CommandAnswer::failure("Address must be exactly 4 bytes"));
    // The length is checked only after the connect, so the link stays up although the download
    // failed, and no frame has been sent.
    EXPECT_EQ(bench.run(commands::connection_status(bench.context, kAddress)).answer, CommandAnswer::ok("true"));
    EXPECT_TRUE(bench.computer->frames().empty());
    // This failure comes before the stage that logs a done line, unlike the timeouts further down.
    for (const auto& line : info_lines(log.text(), commands::kCommandsTarget)) {
      EXPECT_FALSE(line.starts_with("[ble] download_dive - done")) << line;
    }
  }
}

TEST(DownloadDive, RecordsSpanningSmallBlocksPastBlock219ComeBackByteIdentical) {
  std::vector<Bytes> records = small_dive();
  // The 0xFF record is taken off and put back after the added samples; left in the middle it would
  // end the download early. The added samples carry 0xC0 as a water temperature, so the byte that
  // ends a frame also occurs inside the data.
  const Bytes final_record = records.back();
  records.pop_back();
  // 50 records in 7-byte blocks: 229 blocks, past 219 and short of 255.
  for (int i = 0; i < 40; ++i) records.push_back(sim::build_record(0x01, {{"depth", 100 + i}, {"water_temp", 0xC0}}));
  records.push_back(final_record);
  DiveBench bench(records, 7);
  const auto answered = bench.download();
  EXPECT_EQ(answered.answer, CommandAnswer::ok(golden_of(records)));
  // The comparison above already decides the test. This part only narrows a failure down to the
  // first sample that differs, instead of leaving two long strings to compare.
  if (answered.answer.is_ok) {
    const auto got = nlohmann::json::parse(answered.answer.payload);
    const auto want = nlohmann::json::parse(golden_of(records));
    EXPECT_EQ(got["samples"].size(), want["samples"].size());
    for (std::size_t i = 0; i < std::min(got["samples"].size(), want["samples"].size()); ++i) {
      if (got["samples"][i] != want["samples"][i]) {
        ADD_FAILURE() << i << " " << got["samples"][i].dump() << " vs " << want["samples"][i].dump();
        break;
      }
    }
  }
  const auto requests = bench.block_requests();
  ASSERT_GT(requests.size(), 219u);
  // Block numbers start at 1, so index 191 is block 192, or C0, and index 218 is block 219, or DB.
  // These are the two byte values that SLIP framing has to escape.
  EXPECT_EQ(requests[191], (Bytes{0x36, 0xC0}));
  EXPECT_EQ(requests[218], (Bytes{0x36, 0xDB}));
  bool saw_escaped = false;
  for (const Bytes& frame : bench.computer->frames()) {
    // The request for block 192 as sent: its C0 becomes DB DC, and the last C0 ends the frame. The
    // length byte 03 counts 00, 36 and C0 before escaping.
    if (frame == Bytes{0x01, 0x00, 0xFF, 0x01, 0x03, 0x00, 0x36, 0xDB, 0xDC, 0xC0}) saw_escaped = true;
  }
  EXPECT_TRUE(saw_escaped);
}

TEST(DownloadDive, TheEndMarkerAsTheFirstAnswerGivesAnEmptyDiveLog) {
  // With no records there are no depths either, so the closing part gets neither an average depth
  // nor rates and stays empty.
  DiveBench bench(std::vector<Bytes>{});
  EXPECT_EQ(bench.download().answer, CommandAnswer::ok(R"({"closing":{},"events":[],"opening":{},"samples":[]})"));
  EXPECT_EQ(bench.block_requests().size(), 1u);
}

TEST(DownloadDive, TheSkipPatternIsSkippedEvenWhenItEndsInC0) {
  DiveBench bench;
  // The answer must equal the plain dive's, so the skipped bytes may not leave a record or shift
  // the ones after them.
  bench.computer->change_knobs([](sim::ShearwaterKnobs& k) { k.skip_pattern_block = 1; });
  EXPECT_EQ(bench.download().answer, CommandAnswer::ok(golden_of(small_dive())));
}

TEST(DownloadDive, AfterTheFinalRecordItStopsWhenNothingIsCarried) {
  // The final record ends the first block exactly: no second request.
  std::vector<Bytes> records = {sim::build_record(0x01, {{"depth", 50}}), sim::build_record(0xFF, {{"product", "Perdix"}})};
  // Two records of 32 bytes fill the 64-byte block, so nothing is left over when the final record
  // has been read.
  DiveBench exact(records, 64);
  EXPECT_TRUE(exact.download().answer.is_ok);
  EXPECT_EQ(exact.block_requests().size(), 1u);
  // Bytes after the final record in the same block are carried: the next block is requested.
  records.push_back(sim::build_record(0x01, {{"depth", 10}}));
  // Three records make 96 bytes. The first 80-byte block holds two of them and 16 bytes of the
  // third, and the second block brings the other 16.
  DiveBench carried(records, 80);
  EXPECT_TRUE(carried.download().answer.is_ok);
  EXPECT_EQ(carried.block_requests().size(), 2u);
}

TEST(DownloadDive, SilenceAfterInitTransferTimesOutTenSecondsAfterBlockOne) {
  DiveBench bench;
  // Connecting first keeps the connect out of the time measured below.
  ASSERT_EQ(bench.run(commands::connect_device(bench.context, kAddress)).answer, CommandAnswer::ok("null"));
  const long long start = bench.rt.elapsed_ms();
  CapturedLog log;
  const auto answered = bench.download({0, 9, 9, 9});  // no such dive: the computer stays silent
  EXPECT_EQ(answered.answer, CommandAnswer::failure("Timeout waiting for BLE notification"));
  // The last term is the wait for a notification that never comes; the two 500 ms terms pass
  // before it.
  EXPECT_EQ(answered.at_ms - start, 500 + 500 + 10000);
  EXPECT_EQ(info_lines(log.text(), commands::kCommandsTarget).back(),
            "[ble] download_dive - done (err=Some(\"Timeout waiting for BLE notification\"))");
  EXPECT_FALSE(bench.context.device_lock.get().is_locked());
  bench.rt.advance(60s);
  EXPECT_TRUE(bench.download().answer.is_ok);  // the session was closed and the lock freed
}

TEST(DownloadDive, AComputerThatNeverEndsIsStoppedAfterBlock255WithAWarning) {
  DiveBench bench;
  bench.computer->change_knobs([](sim::ShearwaterKnobs& k) { k.endless_dive = true; });
  CapturedLog log;
  const auto answered = bench.download();
  EXPECT_TRUE(answered.answer.is_ok) << answered.answer.payload;
  const auto requests = bench.block_requests();
  // 255 is the highest number that fits the single block byte, so the download cannot go on
  // without starting the numbering again.
  ASSERT_EQ(requests.size(), 255u);
  EXPECT_EQ(requests.back(), (Bytes{0x36, 0xFF}));
  EXPECT_EQ(bench.computer->commands().back(), Bytes{0x37});
  const auto messages = log_messages(log.text(), commands::kCommandsTarget);
  // Searched among messages of all levels, because the warning is no info line and its position
  // does not matter.
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      commands::testing::LogMessage{"WARN", "[ble] download_dive - stopped after block 255 without a final record; the log may be incomplete"}),
            messages.end());
}

TEST(DownloadDive, AnOverrunOf120SecondsFailsWithNoPartialLog) {
  // Eleven records of 32 bytes make 352 bytes, or 51 blocks of 7. At 3 s each they would need 153
  // s, which is past the 120 s bound, while each single wait stays below the 10 s notification
  // timeout.
  DiveBench bench(small_dive(), 7);
  bench.computer->change_knobs([](sim::ShearwaterKnobs& k) {
    k.notification_delay = 3s;
    k.notification_size = 255;
  });
  CapturedLog log;
  const auto answered = bench.download();
  EXPECT_EQ(answered.answer, CommandAnswer::failure("Dive download timed out after 120 s"));
  EXPECT_EQ(info_lines(log.text(), commands::kCommandsTarget).back(),
            "[ble] download_dive - done (err=Some(\"Dive download timed out after 120 s\"))");
  EXPECT_FALSE(bench.context.device_lock.get().is_locked());
}

TEST(DownloadDive, ARecordAddressOutsideByteValuesIsAnArgumentError) {
  DiveBench bench;
  CapturedLog log;
  // 256 is one more than a byte can hold. The call goes through the argument parser here, since
  // the typed download function could not even be given this value.
  const auto call = LinkBench::call("download_dive", {{"address", kAddress}, {"recordAddress", {0, 1, 42, 256}}});
  const auto answered = bench.run(commands::run_download_dive(bench.context, call));
  EXPECT_EQ(answered.answer,
            CommandAnswer::failure("invalid args `recordAddress` for command `download_dive`: invalid value: integer `256`, expected u8"));
  // The arguments are checked before any work starts: no line is logged and the device lock has
  // not even been created.
  EXPECT_EQ(log.text(), "");
  EXPECT_FALSE(bench.context.device_lock.is_created());
}

TEST(DemoDives, TheBuilderStillMakesTheCommittedFixtures) {
  for (int number = 1; number <= 3; ++number) {
    std::string text;
    // One record per line in hex, each with a newline, so the fixture must also end in one.
    for (const Bytes& record : sim::demo_dive_records(number)) text += hex_string(record) + "\n";
    std::ifstream file(std::string(BENTHORIX_SOURCE_DIR) + "/computers/sim/testdata/demo_dive_" + std::to_string(number) + ".hex");
    std::stringstream fixture;
    fixture << file.rdbuf();
    // A fixture that cannot be opened reads as an empty text and fails here.
    EXPECT_EQ(text, fixture.str()) << "dive " << number;
  }
}

TEST(DemoDives, TheDemonstrationComputerServesEachManifestDive) {
  LinkBench bench;
  bench.world = sim::make_demo_world();
  const std::string demo(sim::kDemoComputerAddress);
  const auto manifest = bench.run(get_manifest(bench.context, demo));
  ASSERT_TRUE(manifest.answer.is_ok);
  const auto entries = nlohmann::json::parse(manifest.answer.payload);
  ASSERT_EQ(entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // The address comes from the manifest as a client would take it, which shows that the listed
    // addresses lead to stored dives.
    const auto address = entries[i]["record_address_start"].get<std::vector<std::uint8_t>>();
    const auto dive = bench.run(download_dive(bench.context, demo, address));
    ASSERT_TRUE(dive.answer.is_ok) << dive.answer.payload;
    std::vector<nlohmann::json> decoded;
    // Demo dives are numbered from 1, so the manifest has to list them in that order for entry i
    // to match dive i + 1.
    for (const Bytes& record : sim::demo_dive_records(static_cast<int>(i) + 1)) decoded.push_back(decode_shearwater_log(record));
    EXPECT_EQ(dive.answer.payload, engine::core::write_json(assemble_dive_log(decoded)));
    const auto log = nlohmann::json::parse(dive.answer.payload);
    // The log keeps tenths and the manifest whole units. The quotient is compared exactly, without
    // a tolerance.
    EXPECT_EQ(log["closing"]["max_depth_x10"].get<double>() / 10.0, entries[i]["max_depth"].get<double>());
    EXPECT_EQ(log["opening"]["dive_number"], entries[i]["dive_number"]);
  }
}

}  // namespace
}  // namespace benthorix::computers::shearwater
