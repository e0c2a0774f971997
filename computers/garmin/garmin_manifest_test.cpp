/*
 * Checks the id and address formats of listed files and how they are written into an array of dive
 * pairs. Mixed arrays show which elements are changed and which are passed over.
 */
#include "computers/garmin/garmin_manifest.hpp"

#include <gtest/gtest.h>

namespace benthorix::computers::garmin {
namespace {

TEST(ListedFileId, FileSyncKeysInHexAndLegacyIndex) {
  FileSyncEntry listed;
  listed.key_a = 1;
  listed.key_b = 2;
  EXPECT_EQ(listed_file_id(listed), "garmin2-00000000000000010000000000000002");
  // The letters show that the hex is lower case, the largest key that all 64 bits fit in sixteen
  // digits.
  listed.key_a = 0xABCDEF0123456789ull;
  listed.key_b = UINT64_MAX;
  EXPECT_EQ(listed_file_id(listed), "garmin2-abcdef0123456789ffffffffffffffff");
  EXPECT_EQ(listed_file_id(LegacyDirectoryEntry{7, 128, 4, 0, 0, 0, 0}), "garmin-7-0");
  EXPECT_EQ(filesync_record_address(1, 2), (std::array<std::uint8_t, 16>{1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(filesync_record_address(0x0102030405060708ull, 0)[0], 0x08);
}

TEST(GarminManifestEntries, NumbersTheDivesOfAFileAndSetsTheirAddresses) {
  const auto pair = [] { return nlohmann::json{{"manifest", {{"id", "garmin-0-0"}, {"record_address_start", {0}}}}, {"log", 1}}; };
  // Elements 1 and 3 are to be left alone: a string, and an object without a manifest. They still
  // take up positions, so the pair at 2 ends in "-2".
  nlohmann::json pairs = nlohmann::json::array({pair(), "not a pair", pair(), nlohmann::json{{"log", 2}}});
  garmin_manifest_entries(pairs, 1, 2);
  const nlohmann::json address = {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(pairs[0]["manifest"]["id"], "garmin2-00000000000000010000000000000002");
  EXPECT_EQ(pairs[2]["manifest"]["id"], "garmin2-00000000000000010000000000000002-2");
  for (const int i : {0, 2}) {
    EXPECT_EQ(pairs[i]["manifest"]["record_address_start"], address);
    EXPECT_EQ(pairs[i]["manifest"]["record_address_end"], address);
    EXPECT_EQ(pairs[i]["log"], 1);
  }
  EXPECT_EQ(pairs[1], "not a pair");
  EXPECT_EQ(pairs[3], (nlohmann::json{{"log", 2}}));
  nlohmann::json three = nlohmann::json::array({pair(), pair(), pair()});
  garmin_manifest_entries(three, 1, 2);
  EXPECT_EQ(three[1]["manifest"]["id"], "garmin2-00000000000000010000000000000002-1");
  // A lone object is not an array, so even its well-formed manifest keeps its id.
  nlohmann::json object = {{"manifest", {{"id", "x"}}}};
  garmin_manifest_entries(object, 1, 2);
  EXPECT_EQ(object["manifest"]["id"], "x");
}

}  // namespace
}  // namespace benthorix::computers::garmin
