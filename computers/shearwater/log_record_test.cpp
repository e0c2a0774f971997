/*
 * Checks the record decoder on records set byte by byte, without the record builder, so that
 * offsets, byte order and signs are tested against literal positions. `record_of` makes a zeroed
 * record and the tests set just the bytes they care about, mostly the low byte of a big-endian
 * field. Nearly all cases go through `decode_shearwater_log`, which covers the choice by type as
 * well as the fields. The final test prints the layout tables as text and compares them with a
 * stored description, so a changed row shows up there even if no other case touches it.
 */
#include "computers/shearwater/log_record.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/json_writer.hpp"

namespace benthorix::computers::shearwater {
namespace {

using Bytes = std::vector<std::uint8_t>;
using nlohmann::json;

// Positions in `bytes` must be below `size`, because the indexing is unchecked. They are applied
// after the type, so a pair at position 0 would replace it.
Bytes record_of(std::uint8_t type, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes = {},
                std::size_t size = 32) {
  Bytes record(size, 0x00);
  if (size > 0) record[0] = type;
  for (const auto& [at, value] : bytes) record[at] = value;
  return record;
}

// `items()` walks the map in key order, so expected lists have to be written sorted.
std::vector<std::string> keys_of(const json& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map.items()) keys.push_back(key);
  return keys;
}

TEST(DecodeShearwaterLog, ShortAndUnknownRecordsKeepTheirRawBytes) {
  const json short_map = decode_shearwater_log(record_of(0x01, {}, 31));
  // 31 bytes make 62 digits: the type as "01", then zeros.
  EXPECT_EQ(short_map, (json{{"error", "record too short"}, {"raw", std::string(62, '0').replace(0, 2, "01")}}));
  // Position 32 is the 33rd byte, beyond what the layouts cover. It must still appear in `raw`, as
  // the last two of 66 digits.
  const json unknown = decode_shearwater_log(record_of(0x05, {{32, 0xAB}}, 33));
  EXPECT_EQ(unknown["log_type"], 5);
  EXPECT_EQ(unknown["raw"].get<std::string>().size(), 66u);
  EXPECT_EQ(unknown["raw"].get<std::string>().substr(64), "ab");
  EXPECT_EQ(keys_of(unknown), (std::vector<std::string>{"log_type", "raw"}));
  // The values sit just outside the accepted types and ranges, so a bound that is off by one fails
  // here.
  for (const std::uint8_t type : {0x00, 0x03, 0x0F, 0x18, 0x1F, 0x28, 0x2F, 0x31, 0xE0, 0xE2, 0xFE}) {
    // The cast makes a failure print a number, as a `uint8_t` would be streamed as a character.
    EXPECT_EQ(decode_shearwater_log(record_of(type))["log_type"], type) << int(type);
    EXPECT_TRUE(decode_shearwater_log(record_of(type)).contains("raw")) << int(type);
  }
}

TEST(DecodeShearwaterLog, SampleFlagsAndUnsignedBytes) {
  const struct {
    // 0x3F sets bits 0 to 5, which are the six flags. 0xC0 sets only bits 6 and 7, which must not
    // turn any flag on.
    std::uint8_t status;
    bool flags;
  } cases[] = {{0x3F, true}, {0xC0, false}};
  for (const auto& c : cases) {
    // Bytes 01 2C are 300. FE must stay 254, which would be -2 if the temperature were read as
    // signed.
    const json sample = decode_shearwater_log(record_of(0x01, {{12, c.status}, {14, 0xFE}, {1, 0x01}, {2, 0x2C}}));
    for (const char* flag : {"status_gas_switch_needed", "status_external_ppo2", "status_high_setpoint",
                             "status_sc_mode", "status_open_circuit", "status_bailout_ccr"}) {
      EXPECT_EQ(sample[flag], c.flags) << flag;
    }
    EXPECT_EQ(sample["water_temp"], 254);
    EXPECT_EQ(sample["depth"], 300);
    EXPECT_EQ(sample["log_type"], 1);
    EXPECT_EQ(sample.size(), 29u);  // log_type, 22 fields and six flags
  }
}

TEST(DecodeShearwaterLog, SubSamplesStopAtTheFirstZeroDepthAndRatesAreSigned) {
  // Slot 0 has depth 0x0010 = 16 and rate 0xFF38 = -200. Slot 1 is left zero, so decoding stops
  // there, and the depths set in slots 2 and 3 (bytes 18 and 26) must not appear.
  const json one = decode_shearwater_log(
      record_of(0x02, {{2, 0x10}, {5, 0xFF}, {6, 0x38}, {7, 0x21}, {18, 0x22}, {26, 0x33}}));
  ASSERT_EQ(one["sub_samples"].size(), 1u);
  EXPECT_EQ(one["sub_samples"][0],
            (json{{"log_type", 2}, {"depth_mbar", 16}, {"temp_x10", 0}, {"ascent_rate_mbar_min", -200}, {"battery_x10", 0x21}}));
  // Byte 10 belongs to the depth of slot 1. Slot 0 has depth zero, so the result is an empty list,
  // not one entry.
  const json none = decode_shearwater_log(record_of(0x02, {{10, 0x10}}));
  EXPECT_EQ(none, (json{{"log_type", 2}, {"sub_samples", json::array()}}));
}

TEST(DecodeShearwaterLog, OnlyEventType38CarriesTheCompassKeys) {
  // Positions 7, 11 and 15 are the lowest bytes of three big-endian 32-bit fields, so the values
  // read back unchanged.
  const json compass = decode_shearwater_log(record_of(0x30, {{1, 38}, {7, 9}, {11, 90}, {15, 2}}));
  EXPECT_EQ(compass, (json{{"log_type", 48}, {"event_type", 38}, {"timestamp", 9}, {"compass_heading", 90}, {"tag_type", 2}}));
  // Byte 11 is set here too, to show that it is ignored for a type other than 38.
  const json other = decode_shearwater_log(record_of(0x30, {{1, 37}, {7, 9}, {11, 90}}));
  EXPECT_EQ(keys_of(other), (std::vector<std::string>{"event_type", "log_type", "timestamp"}));
  const json extra = decode_shearwater_log(record_of(0xE1, {{2, 1}, {4, 2}, {6, 3}, {8, 4}}));
  EXPECT_EQ(extra, (json{{"log_type", 225}, {"ai_t3_data", 1}, {"ai_t4_data", 2}, {"xccr_hp_dil_psi", 3}, {"xccr_hp_o2_psi", 4}}));
}

TEST(OpeningRecords, ValueTablesAndTheirFallbacks) {
  // There are eight mode names, so 8 is the first index past the end. Battery type 0 gives
  // "Unknown" from the table itself, while 6 below gives it through the fallback.
  const json mode8 = decode_shearwater_log(record_of(0x14, {{1, 8}, {9, 0}}));
  EXPECT_EQ(mode8["computer_mode"], "Unknown");
  EXPECT_EQ(mode8["computer_mode_id"], 8);
  EXPECT_EQ(mode8["battery_type"], "Unknown");
  EXPECT_EQ(mode8["battery_type_id"], 0);
  const json battery6 = decode_shearwater_log(record_of(0x14, {{1, 7}, {9, 6}}));
  EXPECT_EQ(battery6["computer_mode"], "Freedive");
  EXPECT_EQ(battery6["battery_type"], "Unknown");
  EXPECT_EQ(battery6["battery_type_id"], 6);
  EXPECT_EQ(decode_shearwater_log(record_of(0x14, {{9, 5}}))["battery_type"], "3.7V Li-Ion");
  EXPECT_EQ(decode_shearwater_log(record_of(0x15, {{31, 11}}))["language"], "Polish");
  EXPECT_EQ(decode_shearwater_log(record_of(0x15, {{31, 12}}))["language"], "Unknown");
  const struct {
    std::uint8_t index;
    // Index 1 is null because its name is empty; 12 and 255 are null because they lie past the
    // end.
    json name;
  } products[] = {{0, "Pursuit"}, {1, nullptr}, {5, "Perdix"}, {11, "Perdix 2"}, {12, nullptr}, {255, nullptr}};
  for (const auto& p : products) {
    EXPECT_EQ(decode_shearwater_log(record_of(0xFF, {{13, p.index}}))["product"], p.name) << int(p.index);
  }
}

TEST(OpeningRecords, SignedTimezoneLatin1NamesAndSerials) {
  // FF FF F1 F0 is -3600 as a signed 32-bit number, and 0E 10 in the low bytes is +3600.
  EXPECT_EQ(decode_shearwater_log(record_of(0x15, {{26, 0xFF}, {27, 0xFF}, {28, 0xF1}, {29, 0xF0}}))["timezone_offset"], -3600);
  EXPECT_EQ(decode_shearwater_log(record_of(0x15, {{28, 0x0E}, {29, 0x10}}))["timezone_offset"], 3600);
  EXPECT_EQ(decode_shearwater_log(record_of(0x15, {{1, 0x0A}, {2, 0xB0}, {3, 0x01}}))["ai_t1_serial"], "0ab001");
  // 41 00 must keep its zero byte as a character. E9 41 grows to three bytes, since E9 takes two
  // in UTF-8.
  const json named = decode_shearwater_log(record_of(0x16, {{20, 0x41}, {21, 0x00}, {23, 0xE9}, {24, 0x41}}));
  EXPECT_EQ(named["ai_t1_name"].get<std::string>(), std::string("A\0", 2));
  EXPECT_EQ(named["ai_t2_name"], "\xC3\xA9" "A");
  // In written JSON the zero character has to appear as an escape, not as a raw byte.
  EXPECT_EQ(engine::core::write_json(named["ai_t1_name"]), "\"A\\u0000\"");
  EXPECT_EQ(decode_shearwater_log(record_of(0x16, {{10, 0x01}, {11, 0x02}, {12, 0x03}}))["depth_alert"], 0x010203);
}

TEST(ClosingRecords, Closing0DropsFiveKeysAndAddsItsOwn) {
  // Bytes 01 7B are 379 and 00 0E 10 are 3600. An opening record would read the same bytes as
  // gradient factors, surface time and depth units.
  const json closing = decode_shearwater_log(record_of(0x20, {{4, 0x01}, {5, 0x7B}, {6, 0x00}, {7, 0x0E}, {8, 0x10}, {15, 0x09}}));
  EXPECT_EQ(closing["log_type"], 32);
  EXPECT_EQ(closing["dive_length"], 3600);
  EXPECT_EQ(closing["max_depth_x10"], 379);
  EXPECT_EQ(closing["dive_end"], 9);
  for (const char* gone : {"gf_low", "gf_high", "depth_units", "dive_start", "surface_time"}) {
    EXPECT_FALSE(closing.contains(gone)) << gone;
  }
  // `log_type`, the 24 rows of opening layout 0 less the five removed, and the three added.
  EXPECT_EQ(closing.size(), 1u + 19u + 3u);
}

TEST(ClosingRecords, Closing1CarriesItsOwnOpeningLayoutFieldsAndRates) {
  // Unlike closing record 0, this one keeps `gf_low` and `gf_high`, here from bytes 14 and 15.
  // Byte 27 is the low byte of `max_ascent_rate`, giving 10.
  const json closing = decode_shearwater_log(
      record_of(0x21, {{1, 35}, {14, 30}, {15, 70}, {18, 0x12}, {19, 0x34}, {20, 0x56}, {21, 0x78}, {27, 0x0A}}));
  EXPECT_EQ(closing["log_type"], 33);
  EXPECT_EQ(closing["gas_2_oc_he"], 35);
  EXPECT_EQ(closing["gf_low"], 30);
  EXPECT_EQ(closing["gf_high"], 70);
  EXPECT_EQ(closing["serial_number"], "12345678");
  EXPECT_EQ(closing["max_ascent_rate"], 10);
  EXPECT_EQ(closing["max_descent_rate"], 0);
  // An all-zero record must still give the added field as an unsigned number, not leave it out or
  // make it null.
  EXPECT_TRUE(decode_shearwater_log(record_of(0x23))["dive_time_with_min_rst"].is_number_unsigned());
  EXPECT_EQ(decode_shearwater_log(record_of(0x25, {{22, 0x07}}))["last_avg_sac_x100"], 7);
  EXPECT_EQ(decode_shearwater_log(record_of(0x27))["log_type"], 39);
}

TEST(FinalRecord, SerialFirmwareAndLogVersion) {
  // The serial keeps its leading zeros, 00 0A B0 01 giving "000ab001", and the checksum is
  // reported just as stored. Comparing the whole map also rules out extra keys.
  const json final_map = decode_shearwater_log(record_of(0xFF, {{2, 0x00}, {3, 0x0A}, {4, 0xB0}, {5, 0x01}, {9, 7}, {10, 90}, {12, 14}, {13, 11}}));
  EXPECT_EQ(final_map, (json{{"log_type", 255}, {"serial_number", "000ab001"}, {"checksum", 7}, {"firmware_version", 90},
                             {"log_version", 14}, {"product", "Perdix 2"}}));
}

// The layouts against the record format as written down, row by row.
std::string describe(Layout layout) {
  // Must list the kinds in the order of `FieldKind`, because the enumerator's value is used as the
  // index.
  static constexpr const char* kKinds[] = {"u8",   "u16",          "u24",          "u32",      "i16",    "i32",    "flag",
                                           "hex",  "latin1",       "computer_mode", "battery_type", "language", "product"};
  std::string text;
  for (const FieldRow& row : layout) {
    text += std::to_string(row.offset) + " " + std::to_string(row.width) + " " + kKinds[static_cast<int>(row.kind)] +
            " " + std::string(row.key) + "\n";
  }
  return text;
}

TEST(RecordLayouts, EveryTableMatchesTheRecordFormatRowByRow) {
  std::ifstream file(std::string(BENTHORIX_SOURCE_DIR) + "/computers/shearwater/testdata/record_layouts.txt");
  // Stops with the file's name when it cannot be opened, which is clearer than a mismatch against
  // empty text.
  ASSERT_TRUE(file) << "record_layouts.txt";
  std::stringstream expected;
  expected << file.rdbuf();
  // Titles and order are part of the compared text, so a table added or moved here needs the same
  // change in the stored file. The name tables and the list of removed keys are not covered.
  const std::pair<const char*, Layout> tables[] = {
      {"sample", kSampleLayout},           {"sub-sample slot", kSubSampleSlotLayout},
      {"event", kEventLayout},             {"event 38", kCompassEventLayout},
      {"extra sensors", kExtraSensorLayout}, {"opening 0", kOpening0Layout},
      {"opening 1", kOpening1Layout},      {"opening 2", kOpening2Layout},
      {"opening 3", kOpening3Layout},      {"opening 4", kOpening4Layout},
      {"opening 5", kOpening5Layout},      {"opening 6", kOpening6Layout},
      {"opening 7", kOpening7Layout},      {"closing 0 added", kClosing0Added},
      {"closing 1 added", kClosing1Added}, {"closing 3 added", kClosing3Added},
      {"closing 5 added", kClosing5Added}, {"final", kFinalLayout},
  };
  std::string actual;
  for (const auto& [name, layout] : tables) actual += std::string("# ") + name + "\n" + describe(layout);
  EXPECT_EQ(actual, expected.str());
}

}  // namespace
}  // namespace benthorix::computers::shearwater
