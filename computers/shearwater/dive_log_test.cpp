/*
 * Feeds record maps to `assemble_dive_log` and compares the resulting log. The short cases use
 * small maps written by hand, or records packed by `build_record` and decoded by
 * `decode_shearwater_log`, so they isolate one merging or rate rule at a time. The whole-dive case
 * runs the full chain of building, decoding, assembling and writing, and compares the text with a
 * stored golden file. `ascent_descent_rates` is also called directly for its pairing and overflow
 * rules, and the last test checks the builder against the decoder, since the other cases rely on
 * the two agreeing.
 */
#include "computers/shearwater/dive_log.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "computers/shearwater/log_record.hpp"
#include "computers/sim/record_builder.hpp"
#include "engine/core/invariant.hpp"
#include "engine/core/json_writer.hpp"

namespace benthorix::computers::shearwater {
namespace {

using nlohmann::json;
using sim::build_record;

json sample(int depth) { return {{"log_type", 1}, {"depth", depth}}; }
// The extra braces matter: `sub_samples` is an array holding one map. That map has `depth_mbar`
// but no `depth`, so it takes no part in averages or rates.
json sub_sample() { return {{"log_type", 2}, {"sub_samples", {{{"log_type", 2}, {"depth_mbar", 1200}}}}}; }

// Three samples are expected: the one with depth 100 and the two sub-samples unpacked from one
// record. The empty sub-sample list at the end adds nothing.
TEST(AssembleDiveLog, DropsWhatItCannotUseAndMergesExtraSensorsIntoTheLastSample) {
  const std::vector<json> records = {
      {{"error", "record too short"}, {"raw", "01"}},
      {{"log_type", 5}, {"raw", "05"}},
      {{"log_type", -1}},
      json::array(),
      {{"log_type", 225}, {"ai_t3_data", 1}},  // before any sample: dropped
      sample(100),
      {{"log_type", 2}, {"sub_samples", {{{"log_type", 2}, {"depth_mbar", 1}}, {{"log_type", 2}, {"depth_mbar", 2}}}}},
      {{"log_type", 225}, {"ai_t3_data", 7}},
      {{"log_type", 2}, {"sub_samples", json::array()}},
  };
  const json log = assemble_dive_log(records);
  ASSERT_EQ(log["samples"].size(), 3u);
  EXPECT_EQ(log["samples"][0], (json{{"log_type", 1}, {"depth", 100}}));
  // The late sensor record joins the second sub-sample, which was last when it arrived. Its
  // `log_type` of 225 is not copied, so the entry stays a type 2.
  EXPECT_EQ(log["samples"][2], (json{{"log_type", 2}, {"depth_mbar", 2}, {"ai_t3_data", 7}}));
  EXPECT_EQ(log["events"], json::array());
  EXPECT_EQ(log["opening"], json::object());
  // One depth is enough for an average but not for a rate, so no rate keys appear.
  EXPECT_EQ(log["closing"], (json{{"avg_depth_x10", 100}}));
}

// Record 0x11 is placed before 0x10 on purpose: both carry the gradient keys, and 30/70 must win
// because it arrived later, whatever the type numbers say.
TEST(AssembleDiveLog, LaterOpeningAndClosingRecordsWin) {
  const std::vector<json> records = {
      decode_shearwater_log(build_record(0x11, {{"gf_low", 40}, {"gf_high", 85}})),
      decode_shearwater_log(build_record(0x10, {{"gf_low", 30}, {"gf_high", 70}})),
      decode_shearwater_log(build_record(0x20, {{"firmware_version", 80}})),
      decode_shearwater_log(build_record(0x24, {{"log_version", 13}})),
      decode_shearwater_log(build_record(0xFF, {{"firmware_version", 90}, {"serial_number", "0000abcd"}, {"log_version", 14}})),
  };
  const json log = assemble_dive_log(records);
  EXPECT_EQ(log["opening"]["gf_low"], 30);
  EXPECT_EQ(log["opening"]["gf_high"], 70);
  // The merged map stands for several records, so a single record's `log_type` must not leak into
  // it.
  EXPECT_FALSE(log["opening"].contains("log_type"));
  EXPECT_EQ(log["closing"]["firmware_version"], 90);
  EXPECT_EQ(log["closing"]["serial_number"], "0000abcd");
  EXPECT_EQ(log["closing"]["log_version"], 14);
  EXPECT_FALSE(log["closing"].contains("log_type"));
}

TEST(AssembleDiveLog, AverageDepthRoundsHalfAwayAndNeedsADepth) {
  // (10 + 11) / 2 is 10.5, which becomes 11.
  EXPECT_EQ(assemble_dive_log({sample(10), sample(11)})["closing"]["avg_depth_x10"], 11);
  // Two samples at depth 0 average to 0, and then the key is left out rather than written as 0.
  EXPECT_FALSE(assemble_dive_log({sample(0), sample(0)})["closing"].contains("avg_depth_x10"));
  EXPECT_EQ(engine::core::write_json(assemble_dive_log({})), R"({"closing":{},"events":[],"opening":{},"samples":[]})");
}

// A null `expected_closing` marks the case whose closing map comes from a real record and has too
// many keys to list; the loop checks selected keys for it instead.
struct RateCase {
  const char* name;
  std::vector<json> records;
  json expected_closing;
};

TEST(AssembleDiveLog, RatesAreComputedOnlyWhenTheLogHasNone) {
  const json closing1_with_ascent = decode_shearwater_log(build_record(0x21, {{"max_ascent_rate", 5}}));
  // 21 is 0x15, the opening record that carries `log_sample_rate_ms`.
  const json rate_zero = {{"log_type", 21}, {"log_sample_rate_ms", 0}};
  const json rate_5000 = {{"log_type", 21}, {"log_sample_rate_ms", 5000}};
  // At 10000 ms the factor is 600000 / 10000 = 60, so a step of 10 gives 600; at 5000 ms the
  // factor is 120 and the same step gives 1200. Where no pair counts, as with equal depths, a 0.4
  // change or a zero interval, the rate keys must be absent, not zero.
  const RateCase cases[] = {
      {"100 then 110 at the default 10000 ms",
       {sample(100), sample(110)},
       {{"avg_depth_x10", 105}, {"max_descent_rate", 600}, {"avg_descent_rate", 600}, {"max_ascent_rate", 0}, {"avg_ascent_rate", 0}}},
      {"a sample interval of 5000 ms",
       {rate_5000, sample(100), sample(110), sample(100)},
       {{"avg_depth_x10", 103}, {"max_descent_rate", 1200}, {"avg_descent_rate", 1200}, {"max_ascent_rate", 1200}, {"avg_ascent_rate", 1200}}},
      {"the log's own ascent rate", {closing1_with_ascent, sample(100), sample(110)}, nullptr},
      {"interval 0", {rate_zero, sample(100), sample(110)}, {{"avg_depth_x10", 105}}},
      {"a sub-sample between equal depths", {sample(120), sub_sample(), sample(120)}, {{"avg_depth_x10", 120}}},
      {"one sample and two sub-samples", {sample(120), sub_sample(), sub_sample()}, {{"avg_depth_x10", 120}}},
      {"changes under half a tenth", {sample(100), {{"log_type", 1}, {"depth", 100.4}}}, {{"avg_depth_x10", 100}}},
  };
  for (const RateCase& c : cases) {
    const json closing = assemble_dive_log(c.records)["closing"];
    if (c.expected_closing.is_null()) {
      EXPECT_EQ(closing["max_ascent_rate"], 5) << c.name;
      EXPECT_EQ(closing["max_descent_rate"], 0) << c.name;
      // With an average depth present, this requires `avg_descent_rate` to keep the record's 0;
      // computing it from 100 to 110 would have given 600.
      EXPECT_FALSE(closing.contains("avg_depth_x10") && closing["avg_descent_rate"] != 0) << c.name;
    } else {
      EXPECT_EQ(closing, c.expected_closing) << c.name;
    }
  }
}

TEST(AscentDescentRates, PairsOnlySamplesWithADepth) {
  EXPECT_EQ(ascent_descent_rates(json::array({sample(100), sample(110)}), 10000), (Rates{600, 600, 0, 0}));
  // The middle entry has no `depth`, so the two samples around it form the pair, and 120 to 120
  // yields no rate.
  EXPECT_EQ(ascent_descent_rates(json::array({sample(120), sub_sample()["sub_samples"][0], sample(120)}), 10000), Rates{});
  EXPECT_EQ(ascent_descent_rates(json::array({sample(100)}), 10000), Rates{});
  // 60000 x 600000 is 36,000,000,000, which does not fit 32 bits; the result must stop at the
  // largest value instead of wrapping.
  EXPECT_EQ(ascent_descent_rates(json::array({sample(0), sample(60000)}), 1), (Rates{4294967295U, 4294967295U, 0, 0}));
}

// One whole dive built with the record builder: its DiveLog text, byte for byte.
std::vector<std::vector<std::uint8_t>> whole_dive() {
  std::vector<std::vector<std::uint8_t>> records;
  records.push_back(build_record(0x10, {{"dive_number", 42}, {"gf_low", 30}, {"gf_high", 70}, {"depth_units", 0},
                                        {"dive_start", 1704103200}, {"firmware_version", 88}, {"gas_0_oc_o2", 21},
                                        {"gas_1_oc_o2", 50}, {"gas_0_oc_he", 0}}));
  // Repeats the gradient keys of the record before it with other values, so the golden text shows
  // 35/75 in the opening map.
  records.push_back(build_record(0x11, {{"gf_low", 35}, {"gf_high", 75}, {"serial_number", "0ab00142"}, {"surface_pressure_mbars", 1013}}));
  records.push_back(build_record(0x12, {{"deco_model", 1}, {"last_stop_depth", 3}}));
  records.push_back(build_record(0x13, {{"salinity", 1025}, {"calibration_status", 1}}));
  records.push_back(build_record(0x14, {{"computer_mode", "OC Tec"}, {"computer_mode_id", 1}, {"battery_type", "3.7V Li-Ion"},
                                        {"battery_type_id", 5}, {"log_version", 13}}));
  records.push_back(build_record(0x15, {{"ai_t1_serial", "0ab001"}, {"log_sample_rate_ms", 10000}, {"timezone_offset", -3600},
                                        {"language", "German"}}));
  // The explicit length of 2 keeps the zero byte, which a plain literal would lose.
  records.push_back(build_record(0x16, {{"ai_t1_on", 1}, {"ai_t1_name", std::string("T\0", 2)}, {"depth_alert", 400}}));
  // The literal is split because A is a hexadecimal digit and would otherwise be read as part of
  // the \xA9 escape.
  records.push_back(build_record(0x17, {{"ai_t3_name", "\xC3\xA9" "A"}, {"extended_dive_samples_in_log", 1}}));
  // The depths sum to 690 over seven samples, an average of 98.57 that rounds to 99.
  const int depths[] = {0, 60, 120, 180, 180, 120, 30};
  for (const int depth : depths) {
    records.push_back(build_record(0x01, {{"depth", depth}, {"o2_percent", 21}, {"water_temp", 14}, {"status_open_circuit", true}}));
  }
  records.push_back(build_record(0x02, {{"sub_samples", {{{"depth_mbar", 1300}, {"temp_x10", 140}, {"ascent_rate_mbar_min", -200}, {"battery_x10", 37}}}}}));
  // Must directly follow the sub-sample record, because extra sensors merge into whatever sample
  // is last at that point.
  records.push_back(build_record(0xE1, {{"ai_t3_data", 1500}, {"xccr_hp_o2_psi", 2900}}));
  records.push_back(build_record(0x30, {{"event_type", 38}, {"timestamp", 120}, {"compass_heading", 270}, {"tag_type", 1}}));
  records.push_back(build_record(0x30, {{"event_type", 2}, {"timestamp", 300}}));
  records.push_back(build_record(0x20, {{"max_depth_x10", 180}, {"dive_length", 3600}, {"dive_end", 1704106800}, {"firmware_version", 88}}));
  records.push_back(build_record(0x21, {{"gf_low", 35}, {"gf_high", 75}}));
  // With no values given, the fields decode as zeros, yet their keys still enter the closing map.
  for (const std::uint8_t type : {0x22, 0x23, 0x24, 0x26, 0x27}) records.push_back(build_record(type, json::object()));
  records.push_back(build_record(0x25, {{"last_avg_sac_x100", 1450}}));
  // Comes last so that its firmware and log versions replace those of the earlier closing records.
  records.push_back(build_record(0xFF, {{"serial_number", "0ab00142"}, {"firmware_version", 89}, {"log_version", 14}, {"product", "Perdix 2"}}));
  return records;
}

TEST(AssembleDiveLog, AWholeBuiltDiveGivesTheGoldenText) {
  std::vector<json> decoded;
  for (const auto& record : whole_dive()) decoded.push_back(decode_shearwater_log(record));
  const std::string text = engine::core::write_json(assemble_dive_log(decoded));
  // An unreadable file leaves `expected` empty, so the comparison below fails rather than passing
  // by accident.
  std::ifstream file(std::string(BENTHORIX_SOURCE_DIR) + "/computers/shearwater/testdata/whole_dive_log.json");
  std::stringstream golden;
  golden << file.rdbuf();
  // Newlines at the end of the stored file are not part of the log text, so they are stripped
  // before comparing.
  std::string expected = golden.str();
  while (!expected.empty() && expected.back() == '\n') expected.pop_back();
  EXPECT_EQ(text, expected);
  EXPECT_TRUE(text.starts_with(R"({"closing":{)"));
  // Whole numbers, the computed average included, must be written as integers and not in a form
  // like 99.0.
  EXPECT_EQ(text.find(".0"), std::string::npos);
  EXPECT_NE(text.find(R"("ai_t1_name":"T\u0000")"), std::string::npos);
}

TEST(RecordBuilder, DecodingWhatItBuildsGivesBackTheValues) {
  const json values = {{"depth", 305}, {"water_temp", 254}, {"status_bailout_ccr", true}, {"sac", 1700}};
  const json sample_map = decode_shearwater_log(build_record(0x01, values));
  // Compares just the keys that were set, since the decoded sample also holds the layout's other
  // fields.
  for (const auto& [key, value] : values.items()) EXPECT_EQ(sample_map[key], value) << key;
  const json timezone = decode_shearwater_log(build_record(0x15, {{"timezone_offset", -3600}, {"language", "Polish"}}));
  EXPECT_EQ(timezone["timezone_offset"], -3600);
  EXPECT_EQ(timezone["language"], "Polish");
  const json slots = decode_shearwater_log(
      build_record(0x02, {{"sub_samples", {{{"depth_mbar", 1}, {"ascent_rate_mbar_min", -200}}, {{"depth_mbar", 2}}}}}));
  ASSERT_EQ(slots["sub_samples"].size(), 2u);
  EXPECT_EQ(slots["sub_samples"][0]["ascent_rate_mbar_min"], -200);
  // An unknown key has to throw; otherwise a misspelled key in a test would silently build a
  // record without the intended value.
  EXPECT_THROW((void)build_record(0x01, {{"no_such_key", 1}}), engine::core::InvariantViolation);
}

}  // namespace
}  // namespace benthorix::computers::shearwater
