/*
 * Runs the listing and download coroutines against a simulated watch and checks their results
 * together with what the host sent. A test fills a GarminWatchScript with the watch's behaviour,
 * builds a LinkedWatch from it, drives one coroutine through w.run and then reads back messages,
 * acknowledgements or elapsed time. Messages appear by number: 5000 is a Response, 5002 a download
 * request, 5043 a protobuf request and 5008 the message sent after a legacy download.
 */
#include "computers/garmin/protocol/watch_files.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "computers/garmin/crc16.hpp"
#include "computers/garmin/protocol/filesync_download.hpp"
#include "computers/garmin/protocol/watch_test_world.hpp"
#include "computers/garmin/zlib_inflate.hpp"

namespace benthorix::computers::garmin::protocol {
namespace {

using namespace std::chrono_literals;
using sim::GarminWatchScript;
using sim::SimFileSyncEntry;
using sim::SimListing;
using testing::LinkedWatch;
using Entries = LinkResult<std::vector<FileSyncEntry>>;
using Files = LinkResult<std::vector<WatchFileEntry>>;

// These wrappers fix the remaining arguments, so that w.run can start each coroutine with the link
// alone.
asio::awaitable<Entries> list_pages(WatchLink& link) { co_return co_await filesync_list_pages(link, 60s); }
asio::awaitable<Files> list_files(WatchLink& link) { co_return co_await list_watch_files(link); }
asio::awaitable<LinkResult<Bytes>> read_file(WatchLink& link) { co_return co_await receive_file_transfer(link, 9, 150s); }

// The tunnel acknowledgements the host sent: the offsets they name.
std::vector<std::uint32_t> acknowledged_offsets(const LinkedWatch& w) {
  std::vector<std::uint32_t> offsets;
  for (const auto& [id, payload] : w.messages()) {
    // The first two payload bytes name the message being answered, low byte first: 0xB4 0x13 is
    // 5044. This keeps acknowledgements of other messages out.
    if (id == 5000 && payload.size() == 11 && payload[0] == 0xB4 && payload[1] == 0x13) {
      // The offset is little-endian, so 0x90 0x01 0 0 reads as 400. The top byte is cast first
      // because a value of 0x80 or more shifted by 24 would not fit in an int.
      offsets.push_back(payload[5] | (payload[6] << 8) | (payload[7] << 16) | (static_cast<std::uint32_t>(payload[8]) << 24));
    }
  }
  return offsets;
}

// The listing requests the host sent, as protobuf bytes.
std::vector<Bytes> listing_requests(const LinkedWatch& w) {
  std::vector<Bytes> requests;
  for (const auto& [id, payload] : w.messages()) {
    // Skips the 14 tunnel header bytes: a 2-byte request id, then offset, total and chunk length
    // of 4 bytes each.
    if (id == 5043) requests.emplace_back(payload.begin() + 14, payload.end());
  }
  return requests;
}

// Fills in the fields these tests leave constant, so a case shows only its keys, type name and
// size.
SimFileSyncEntry sim_entry(std::uint64_t key_a, std::uint64_t key_b, std::string name, std::uint32_t size) {
  return {key_a, key_b, std::move(name), 4, size, 1};
}

TEST(FileSyncListing, ChunksAt0And200And400AreAcknowledgedAndJoined) {
  GarminWatchScript script;
  // The pairs are the offset and length of the chunks in which each reply is sent.
  script.listing = SimListing{{sim_entry(1ull << 40, 1, "FIT_TYPE_4", 5000), sim_entry(2ull << 40, 2, "", 100)},
                              100, false, {{0, 200}, {200, 200}, {400, 200}}, 550};
  LinkedWatch w(script);
  const auto listed = w.run<Entries>(list_pages);
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 2u);
  // The three offsets appear twice because the reply to the second request is cut up the same way.
  EXPECT_EQ(acknowledged_offsets(w), (std::vector<std::uint32_t>{0, 200, 400, 0, 200, 400}));
  const auto requests = listing_requests(w);
  ASSERT_EQ(requests.size(), 2u);  // the second page brought nothing
  EXPECT_EQ(requests[0], build_filesync_list_request(false, 0));
  EXPECT_EQ(requests[1], build_filesync_list_request(true, 100));
  // Request ids 1 and 2, offset 0, total and chunk length the request's.
  const auto messages = w.messages();
  // The whole payload is compared here, header included; the loop below looks only at the ids.
  EXPECT_EQ(messages[0].second, build_tunnel_payload(1, requests[0]));
  std::vector<std::uint16_t> request_ids;
  for (const auto& [id, payload] : messages) {
    if (id == 5043) request_ids.push_back(static_cast<std::uint16_t>(payload[0] | (payload[1] << 8)));
  }
  EXPECT_EQ(request_ids, (std::vector<std::uint16_t>{1, 2}));
  // Each chunk is acknowledged before the next request goes out.
  EXPECT_EQ(messages[1].first, 5000);
  // Index 0 is the first request and 1 to 3 are its acknowledgements, so the second request is at
  // 4.
  EXPECT_EQ(messages[4].first, 5043);
}

TEST(FileSyncListing, AChunkPastTheCollectedBytesIsIgnoredButAcknowledged) {
  GarminWatchScript script;
  // After the first 200 bytes the chunk at 300 would leave a gap and is not used. The chunk at 200
  // then brings 350 bytes and completes the 550, so the listing still succeeds.
  script.listing = SimListing{{sim_entry(1ull << 40, 1, "FIT_TYPE_4", 5000)}, 100, false, {{0, 200}, {300, 100}, {200, 350}}, 550};
  LinkedWatch w(script);
  const auto listed = w.run<Entries>(list_pages);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->size(), 1u);
  // The ignored offset 300 is in the list as well, since the acknowledgement does not wait for the
  // collector.
  EXPECT_EQ(acknowledged_offsets(w), (std::vector<std::uint32_t>{0, 300, 200, 0, 300, 200}));
}

TEST(FileSyncListing, EqualKeysAreListedOnceAndARepeatedPageEndsThePaging) {
  GarminWatchScript script;
  // With two entries a page, the pages hold 7 and 8, then the second 7 and 9, then 10. The
  // repeated 7 does not end the paging, because 9 on the same page is new.
  script.listing = SimListing{{sim_entry(7, 1, "first", 10), sim_entry(8, 1, "", 10), sim_entry(7, 1, "second", 20),
                               sim_entry(9, 1, "", 30), sim_entry(10, 1, "", 40)},
                              2, true, {}, 0};
  LinkedWatch w(script);
  const auto listed = w.run<Entries>(list_pages);
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 4u);
  const auto seven = std::find_if(listed->begin(), listed->end(), [](const FileSyncEntry& e) { return e.key_a == 7; });
  // The first entry seen for a key wins, so the later name and size 20 are dropped.
  EXPECT_EQ(seven->type_name, "first");
  EXPECT_EQ(seven->size, 10u);
  // Pages at 0, 100 and 200 add entries; the one at 300 repeats the last page and ends it.
  EXPECT_EQ(listing_requests(w).size(), 4u);
}

TEST(FileSyncListing, SilenceEndsAtTheEightSecondWait) {
  // An empty script leaves the listing request unanswered.
  LinkedWatch w(GarminWatchScript{});
  const auto listed = w.run<Entries>(list_pages);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(), "Timeout waiting for BLE notification");
  // The time shows that the wait for a single read ended the call, long before the 60 s limit of
  // the listing.
  EXPECT_GE(w.elapsed_ms, 8000);
  EXPECT_LT(w.elapsed_ms, 8200);
}

TEST(ListWatchFiles, KeepsTheDivesNewestFirst) {
  GarminWatchScript script;
  // Two rules meet here. An entry without a type name is judged by size, so 3000 bytes stay and
  // 2999 do not; a named one is judged by its type, so FIT_TYPE_4 stays at 10 bytes and FIT_TYPE_9
  // goes despite its 9000.
  script.listing = SimListing{{sim_entry(5ull << 32, 1, "", 2999), sim_entry(6ull << 32, 1, "", 3000),
                               sim_entry(9ull << 32, 1, "FIT_TYPE_4", 10), sim_entry(11ull << 32, 1, "FIT_TYPE_9", 9000)},
                              100, false, {}, 0};
  LinkedWatch w(script);
  const auto files = w.run<Files>(list_files);
  ASSERT_TRUE(files) << files.error();
  ASSERT_EQ(files->size(), 2u);
  // The larger key_a comes first, the reverse of the order in which the entries were listed.
  EXPECT_EQ(std::get<FileSyncEntry>((*files)[0]).key_a, 9ull << 32);
  EXPECT_EQ(std::get<FileSyncEntry>((*files)[1]).key_a, 6ull << 32);
}

Bytes directory_record(std::uint16_t index, std::uint8_t sub_type, std::uint32_t timestamp) {
  // Twelve bytes here and four of timestamp make the 16 of one record. Only the low byte of
  // `index` is written, so it has to stay below 256.
  Bytes record = {static_cast<std::uint8_t>(index), 0, 128, sub_type, 1, 0, 0, 0, 0x10, 0x27, 0, 0};
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<std::uint8_t>(timestamp >> (8 * i)));
  return record;
}

TEST(ListWatchFiles, FallsBackToTheLegacyDirectory) {
  Bytes directory;
  // Sub type 5 is filtered out although its timestamp is the newest; of the two that remain, 300
  // comes before 100.
  for (const auto& record : {directory_record(1, 4, 100), directory_record(2, 4, 300), directory_record(3, 5, 900)}) {
    directory.insert(directory.end(), record.begin(), record.end());
  }
  ASSERT_EQ(directory.size(), 48u);
  GarminWatchScript script;
  // File 0 is the directory. The script has no listing, so the FileSync attempt has to fail first.
  script.legacy.files[0] = directory;
  script.legacy.chunk_sizes = {20};
  LinkedWatch w(script);
  const auto files = w.run<Files>(list_files);
  ASSERT_TRUE(files) << files.error();
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ(std::get<LegacyDirectoryEntry>((*files)[0]).file_index, 2);
  EXPECT_EQ(std::get<LegacyDirectoryEntry>((*files)[1]).file_index, 1);
  // 48 bytes in chunks of 20 leave a last chunk of 8.
  EXPECT_EQ(w.watch->acknowledgements(), (std::vector<std::uint32_t>{20, 40, 48}));
  // The last message is a chunk acknowledgement: reading the directory is not followed by a 5008,
  // unlike a file download.
  EXPECT_EQ(w.messages().back().first, 5000);

  GarminWatchScript short_script;
  // 40 bytes are two records and a half, so the transfer succeeds and the parsing refuses it.
  short_script.legacy.files[0] = Bytes(40, 0);
  LinkedWatch s(short_script);
  const auto refused = s.run<Files>(list_files);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Directory length 40 is not a multiple of 16");
}

Bytes numbered(std::size_t size) {
  Bytes bytes(size);
  // The cast keeps the low 8 bits: byte 36 is 255 and byte 37 is 262 - 256 = 6. As 7 is odd, the
  // pattern repeats only after 256 bytes, so 400-byte chunks in the wrong order would show.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

TEST(ReceiveFileTransfer, ChunksAreCheckedAcknowledgedAndJoined) {
  GarminWatchScript script;
  script.legacy.files[9] = numbered(1000);
  // Both arrive in the middle of the transfer. The Response names 0x13A0 (5024), not the download,
  // and must not disturb it; 5052 has to be answered before the chunks go on.
  script.legacy.before_chunks = {sim::WatchMessage{5000, {0xA0, 0x13, 0, 0, 0, 0, 0, 0}, 20ms},
                                 sim::WatchMessage{5052, {}, 20ms}};
  LinkedWatch w(script);
  const auto file = w.run<LinkResult<Bytes>>(read_file);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(*file, numbered(1000));
  // Each acknowledgement names the total received so far, not the length of its chunk.
  EXPECT_EQ(w.watch->acknowledgements(), (std::vector<std::uint32_t>{400, 800, 1000}));
  EXPECT_FALSE(w.watch->saw_wrong_acknowledgement());
  const auto messages = w.messages();
  ASSERT_EQ(messages.size(), 5u);  // request, time answer, three acknowledgements
  EXPECT_EQ(messages[0], (std::pair<std::uint16_t, Bytes>{5002, build_download_request(9)}));
  EXPECT_EQ(messages[1].second.size(), build_current_time_reply(0).size());
  EXPECT_EQ(messages[1].second[0], 0xBC);  // answers 5052
  EXPECT_EQ(messages[4], (std::pair<std::uint16_t, Bytes>{5000, build_chunk_acknowledgement(1000)}));
}

TEST(ReceiveFileTransfer, EndsAtSizeZeroOrAnEmptyChunk) {
  GarminWatchScript empty;
  empty.legacy.files[9] = {};
  LinkedWatch e(empty);
  const auto none = e.run<LinkResult<Bytes>>(read_file);
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());
  // Size 0 is known from the response already, so no chunk is awaited and none is acknowledged.
  EXPECT_TRUE(e.watch->acknowledgements().empty());

  GarminWatchScript unsized;
  unsized.legacy.files[9] = numbered(500);
  // The announced size is far above the 500 bytes there are, so counting bytes cannot end this
  // transfer.
  unsized.legacy.announced_size = 100000;
  LinkedWatch u(unsized);
  const auto file = u.run<LinkResult<Bytes>>(read_file);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(*file, numbered(500));
  // Chunks of 400 and 100 bytes come first; the empty one that ends the transfer is acknowledged
  // too and repeats 500.
  EXPECT_EQ(u.watch->acknowledgements(), (std::vector<std::uint32_t>{400, 500, 500}));
}

TEST(ReceiveFileTransfer, BadChunksEndTheTransferWithTheirTexts) {
  struct Case {
    const char* what;
    void (*set)(sim::SimLegacyTransfer&);
    std::string error;
    std::vector<std::uint32_t> acknowledged;
  };
  const Bytes file = numbered(1000);
  const std::uint16_t first_crc = crc16(std::span(file).first(400));
  // The CRC runs on over the whole file: the second chunk's value starts from that of the first,
  // not from zero.
  const std::uint16_t second_crc = crc16(std::span(file).subspan(400, 400), first_crc);
  // A chunk that fails its check gets no acknowledgement. With the CRC damaged in chunk 1, only
  // the 400 of chunk 0 was sent; in the other cases nothing was accepted before the error.
  const Case cases[] = {
      {"shifted", [](sim::SimLegacyTransfer& l) { l.shifted_chunk = {0, 400}; }, "Chunk offset mismatch: expected 0, got 400", {}},
      {"bad CRC", [](sim::SimLegacyTransfer& l) { l.bad_crc_chunk = 1; },
       fmt::format("Chunk CRC mismatch at offset 400: expected {:#06x}, computed {:#06x}", second_crc ^ 0x1234, second_crc),
       {400}},
      {"rejected", [](sim::SimLegacyTransfer& l) { l.status = 2; }, "Download request rejected (status 2)", {}},
      {"not ready", [](sim::SimLegacyTransfer& l) { l.download_status = 7; }, "Download not ready (download status 7)", {}},
  };
  for (const auto& c : cases) {
    GarminWatchScript script;
    script.legacy.files[9] = file;
    c.set(script.legacy);
    LinkedWatch w(script);
    // The errors come back as values, so w.run finishes normally in these cases as well.
    const auto result = w.run<LinkResult<Bytes>>(read_file);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what;
    EXPECT_EQ(w.watch->acknowledgements(), c.acknowledged) << c.what;
  }
}

// Takes the entry by value so that the coroutine owns it. The lambdas below pass a temporary and
// return before the coroutine has run, while filesync_download keeps only a reference.
asio::awaitable<LinkResult<Bytes>> download(WatchLink& link, WatchFileEntry entry) {
  co_return co_await filesync_download(link, entry);
}

// Builds an equal entry at each call, so the expected request can be computed apart from the one
// being downloaded.
FileSyncEntry listed_entry() {
  FileSyncEntry entry;
  entry.raw_entry = {0x0A, 0x04, 0x08, 0x01, 0x10, 0x02, 0x18, 0x88, 0x27};
  entry.key_a = 0xAB;
  entry.key_b = 0x2;
  entry.size = 5000;
  return entry;
}

struct DownloadCase {
  const char* what;
  void (*set)(sim::SimDownload&);
  std::string error;  // empty: the file comes back
};

TEST(FileSyncDownload, AFileSentCompressedInManyPacketsComesBackByteForByte) {
  GarminWatchScript script;
  script.download = sim::SimDownload{};
  script.download->file = numbered(5000);
  // Small packets spread the compressed stream over many notifications, so joining them in order
  // is tested too.
  script.download->packet_size = 20;
  LinkedWatch w(script);
  const auto file = w.run<LinkResult<Bytes>>([](WatchLink& link) { return download(link, listed_entry()); });
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(*file, numbered(5000));
  ASSERT_EQ(w.watch->download_requests().size(), 1u);
  EXPECT_FALSE(w.watch->saw_malformed_download_request());
  EXPECT_EQ(w.watch->download_requests()[0], build_filesync_download_request(listed_entry()));
  // Exactly one start packet may go out for a transfer.
  EXPECT_EQ(w.watch->start_packets(), (std::vector<Bytes>{{5, 0, 0, 0x0B, 0x0A, 0, 0}}));
  // The close has to drop the handle, or it would still be set when the next download begins.
  EXPECT_FALSE(w.link->rx.data_handle.has_value());
  // The grant's chunk is acknowledged, then the data service registered.
  const auto writes = w.raw_writes();
  // A check on the size before indexing; later writes are allowed and not looked at.
  ASSERT_GE(writes.size(), 4u);
  EXPECT_EQ(writes[0].id, 5043);
  EXPECT_EQ(writes[1].id, 5000);
  EXPECT_EQ(writes[2].packet, Bytes(kRegisterDataServiceRequest.begin(), kRegisterDataServiceRequest.end()));
  EXPECT_EQ(writes[3].packet, (Bytes{5, 0, 0, 0x0B, 0x0A, 0, 0}));
}

TEST(FileSyncDownload, RefusalsEarlyAnswersServicesAndBadStreams) {
  // Closing 0x4018 alone does not end the transfer: the host waits on until a read times out,
  // while a following 0x2018 completes it. The last three cases replace the compressed stream.
  // "hello" fails the zlib header check, since 0x6865 is not a multiple of 31; 0x789C is (31 *
  // 996), so the truncated stream passes the header and only then runs out of input.
  const DownloadCase cases[] = {
      {"refused", [](sim::SimDownload& d) { d.grant_status = 3; }, "File refused (status 3)"},
      {"early", [](sim::SimDownload& d) { d.registers_before_grant = true; }, "Transfer granted before a file handle"},
      {"0x4018 then 0x2018", [](sim::SimDownload& d) { d.service = 0x4018; d.close_services = {0x4018, 0x2018}; }, ""},
      {"only 0x4018 closed", [](sim::SimDownload& d) { d.close_services = {0x4018}; }, "Timeout waiting for BLE notification"},
      {"one data packet", [](sim::SimDownload& d) { d.stream = Bytes{}; },
       R"(zlib inflate failed: Z_BUF_ERROR("unexpected end of stream"))"},
      {"not zlib", [](sim::SimDownload& d) { d.stream = Bytes{'h', 'e', 'l', 'l', 'o'}; },
       R"(zlib inflate failed: Z_DATA_ERROR("incorrect header check"))"},
      {"truncated", [](sim::SimDownload& d) { d.stream = Bytes{0x78, 0x9C, 0x63, 0x60}; },
       R"(zlib inflate failed: Z_BUF_ERROR("unexpected end of stream"))"},
  };
  for (const auto& c : cases) {
    GarminWatchScript script;
    script.download = sim::SimDownload{};
    script.download->file = numbered(700);
    c.set(*script.download);
    LinkedWatch w(script);
    const auto file = w.run<LinkResult<Bytes>>([](WatchLink& link) { return download(link, listed_entry()); });
    // Compared with the original bytes too, since a success with the wrong content would otherwise
    // pass.
    if (c.error.empty()) {
      ASSERT_TRUE(file) << c.what << ": " << file.error();
      EXPECT_EQ(*file, numbered(700)) << c.what;
    } else {
      ASSERT_FALSE(file) << c.what;
      EXPECT_EQ(file.error(), c.error) << c.what;
    }
  }
}

TEST(FileSyncDownload, AStreamInflatingPastTheCapFails) {
  GarminWatchScript script;
  script.download = sim::SimDownload{};
  // One byte over the cap is the smallest file that must fail. Zeros compress to a tiny fraction
  // of their size, so few packets have to be simulated.
  script.download->file = Bytes(kInflateLimitBytes + 1, 0);
  script.download->packet_size = 4000;
  LinkedWatch w(script);
  const auto file = w.run<LinkResult<Bytes>>([](WatchLink& link) { return download(link, listed_entry()); });
  ASSERT_FALSE(file);
  // The number is the cap itself, 64 * 1024 * 1024 bytes, not the size of the file.
  EXPECT_EQ(file.error(), "zlib inflate failed: OutputLimit(67108864)");
}

TEST(FileSyncDownload, SilenceEndsAtTheTenSecondWait) {
  LinkedWatch w(GarminWatchScript{});
  const auto file = w.run<LinkResult<Bytes>>([](WatchLink& link) { return download(link, listed_entry()); });
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "Timeout waiting for BLE notification");
  // The 10 s wait for one read ends the call, not the 300 s allowed for the whole download.
  EXPECT_GE(w.elapsed_ms, 10000);
  EXPECT_LT(w.elapsed_ms, 10200);
}

TEST(FileSyncDownload, TheLegacyFormReadsTheFileAndSends5008EvenWhenItFails) {
  // The file must come back the same whether or not the watch refuses the closing message.
  for (const bool refuses : {false, true}) {
    GarminWatchScript script;
    script.legacy.files[9] = numbered(1000);
    script.refuses_message_5008 = refuses;
    LinkedWatch w(script);
    const auto file = w.run<LinkResult<Bytes>>(
        [](WatchLink& link) { return download(link, LegacyDirectoryEntry{9, 128, 4, 1, 0, 1000, 5}); });
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(*file, numbered(1000));
    // 5008 is the last message, so it follows the acknowledgement of the final chunk; it carries
    // index 9 as two bytes, low byte first.
    EXPECT_EQ(w.messages().back(), (std::pair<std::uint16_t, Bytes>{5008, {9, 0, 0x10}}));
  }
}

}  // namespace
}  // namespace benthorix::computers::garmin::protocol
