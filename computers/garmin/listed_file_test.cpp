/*
 * Downloads files from a simulated watch, and also feeds bytes straight to the parser, to check
 * which files give pairs and which ids these carry. The simulated watch serves content by key_a,
 * which the helper below writes into both the raw bytes and the parsed field of an entry.
 */
#include "computers/garmin/listed_file.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "computers/garmin/protocol/watch_test_world.hpp"

namespace benthorix::computers::garmin {
namespace {

using namespace std::chrono_literals;
using Pairs = protocol::LinkResult<std::vector<nlohmann::json>>;

ble::Bytes fixture(const char* name) {
  std::ifstream in(std::filesystem::path(BENTHORIX_SOURCE_DIR) / "computers/garmin/testdata/fit" / name, std::ios::binary);
  return ble::Bytes(std::istreambuf_iterator<char>(in), {});
}

FileSyncEntry listed(std::uint64_t key_a) {
  FileSyncEntry entry;
  // Protobuf bytes: 0x0A opens field 1, nine bytes long, and 0x09 opens a fixed 64-bit field 1
  // inside it, filled below with key_a, lowest byte first.
  entry.raw_entry = {0x0A, 0x09, 0x09};
  for (int i = 0; i < 8; ++i) entry.raw_entry.push_back(static_cast<std::uint8_t>(key_a >> (8 * i)));
  entry.key_a = key_a;
  entry.key_b = 2;
  return entry;
}

// The entry is taken by value, so the temporary passed by the tests lives on in this coroutine
// while the download refers to it.
asio::awaitable<Pairs> download(protocol::WatchLink& link, WatchFileEntry entry) {
  co_return co_await download_listed_file(link, entry);
}

TEST(DownloadListedFile, AFitFileGivesItsPairsWithTheFilesIdsAndAddress) {
  sim::GarminWatchScript script;
  script.download = sim::SimDownload{};
  script.download->files_by_key_a[0x11] = fixture("two_lap_multi_gas.fit");
  // Thirteen bytes are long enough for the FIT mark but do not have it; the three bytes of the
  // next file are too short for it.
  script.download->files_by_key_a[0x22] = {'n', 'o', 't', ' ', 'a', ' ', 'd', 'i', 'v', 'e', '!', '!', '!'};
  script.download->files_by_key_a[0x33] = {1, 2, 3};
  protocol::testing::LinkedWatch w(script);
  const auto pairs = w.run<Pairs>([](protocol::WatchLink& link) { return download(link, listed(0x11)); });
  ASSERT_TRUE(pairs) << pairs.error();
  ASSERT_FALSE(pairs->empty());
  EXPECT_EQ((*pairs)[0]["manifest"]["id"], "garmin2-00000000000000110000000000000002");
  EXPECT_EQ((*pairs)[0]["manifest"]["record_address_start"],
            (nlohmann::json{0x11, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
  for (const std::uint64_t key : {0x22u, 0x33u}) {
    const auto none = w.run<Pairs>([key](protocol::WatchLink& link) { return download(link, listed(key)); });
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->empty());
  }
}

TEST(ListedFilePairs, LegacyFilesKeepTheirIndex) {
  const auto pairs = listed_file_pairs(LegacyDirectoryEntry{7, 128, 4, 0, 0, 0, 0}, fixture("two_lap_multi_gas.fit"));
  ASSERT_TRUE(pairs) << pairs.error();
  ASSERT_FALSE(pairs->empty());
  EXPECT_EQ((*pairs)[0]["manifest"]["id"], "garmin-7-0");
  // Eleven bytes end one short of the mark, so the file counts as not FIT and gives no pairs.
  EXPECT_TRUE(listed_file_pairs(LegacyDirectoryEntry{}, ble::Bytes(11, '.'))->empty());
}

}  // namespace
}  // namespace benthorix::computers::garmin
