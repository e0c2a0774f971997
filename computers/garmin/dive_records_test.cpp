/*
 * Pins down the JSON that Garmin dives and listed files turn into. Much of it is compared as
 * written text, so key order, null and the difference between 120 and 120.0 count as well as the
 * values. The log cases start from one small dive, change the few fields under test and read back
 * the part of the log they affect. The manifest cases go through the whole pair or the two listing
 * functions and check ids, address bytes and start times.
 */
#include "computers/garmin/dive_records.hpp"

#include <gtest/gtest.h>

#include "engine/core/json_writer.hpp"

namespace benthorix::computers::garmin {
namespace {

using nlohmann::json;

// Two samples ten seconds apart in a two-minute dive. Gases, events and summary values stay unset,
// so a test that doesn't fill them sees the fallbacks.
FitDive simple_dive() {
  FitDive dive;
  dive.start_time = 1700000000;
  dive.duration_min = 2.0;
  dive.dive_kind = "singleGas";
  FitSample first;
  first.time_min = 0;
  first.depth = 1.26;
  FitSample second;
  second.time_min = 1.0 / 6;
  second.depth = 5.0;
  dive.samples = {first, second};
  return dive;
}

FitSample sample_at(double time_min, double depth) {
  FitSample sample;
  sample.time_min = time_min;
  sample.depth = depth;
  return sample;
}

json log_of(const FitDive& dive) { return garmin_dive_log(dive, {}); }

TEST(GarminDiveLog, SampleRateFromTheFirstTwoSamples) {
  struct Case {
    const char* what;
    std::vector<double> times_min;
    std::int64_t expected_ms;
  };
  // Just the gap between the first two times counts: 1/6 min is 10 s, so 10000 ms, and the sample
  // at 0.5 min changes nothing. With fewer than two samples, or a gap that is zero or negative,
  // the rate falls back to 1000 ms.
  const Case cases[] = {
      {"ten seconds", {0, 1.0 / 6, 0.5}, 10000},
      {"one sample", {0}, 1000},
      {"no samples", {}, 1000},
      {"equal times", {1, 1}, 1000},
      {"reversed", {2, 1}, 1000},
  };
  for (const auto& c : cases) {
    FitDive dive = simple_dive();
    dive.samples.clear();
    for (const double t : c.times_min) dive.samples.push_back(sample_at(t, 3));
    EXPECT_EQ(engine::core::write_json(log_of(dive)["opening"]["log_sample_rate_ms"]), std::to_string(c.expected_ms))
        << c.what;
  }
}

TEST(GarminDiveLog, WholePairAsJsonText) {
  ParsedFitFile file;
  file.device = {"3400001234", "Descent Test", "12.5"};
  FitDive dive = simple_dive();
  dive.gf_low = 30;
  // These depths show the rounding: in the closing 30.44 m becomes 304 and 12.25 m becomes 123, a
  // half going up, while the manifest keeps both as they are.
  dive.max_depth = 30.44;
  dive.avg_depth = 12.25;
  dive.end_cns = 8;
  dive.o2_toxicity = 21;
  dive.surface_interval_min = 90;
  dive.dive_number = 41;
  dive.entry_position = FitPosition{45, -9.5};
  dive.gases = {{0, 21, 0, "enabled", "openCircuit"}, {1, 50, 0, "enabled", "openCircuit"}};
  dive.samples[0].temperature = 18;
  dive.samples[0].po2 = 0.214;
  dive.samples[0].ndl_min = 99.6;
  dive.samples[0].cns_load = 2;
  dive.samples[1].next_stop_depth = 5.5;
  dive.samples[1].next_stop_time_min = 2.5;
  dive.samples[1].ndl_min = 0;
  // Event times are minutes and come out as seconds: 0.1 gives 6 and 1.5 gives 90. The switch to
  // gas 1 at 6 s falls between the samples at 0 s and 10 s, so the first shows 21 % oxygen and the
  // second 50 %.
  dive.events = {{"diveGasSwitched", std::nullopt, 1, 0.1}, {"diveAlert", "3", std::nullopt, 1.5}};
  file.dives = {dive};
  EXPECT_EQ(engine::core::write_json(fit_dive_to_pair(file, 0)),
            R"([{"log":{"closing":{"avg_depth_x10":123.0,"cns":8.0,"dive_end":1700000120.0,"dive_length":120.0,)"
            R"("entry_lat":45.0,"entry_lon":-9.5,"exit_lat":null,"exit_lon":null,"firmware_version":"12.5",)"
            R"("max_depth_x10":304.0,"otu":21.0,"product":"Descent Test","serial_number":"3400001234",)"
            R"("surface_interval_min":90.0},"events":[{"detail":null,"event_type":"diveGasSwitched","timestamp":6.0},)"
            R"({"detail":"3","event_type":"diveAlert","timestamp":90.0}],"opening":{"computer_mode":"OC",)"
            R"("depth_units":0,"dive_number":41,"dive_start":1700000000,"gas_0_oc_he":0.0,"gas_0_oc_o2":21.0,)"
            R"("gas_1_oc_he":0.0,"gas_1_oc_o2":50.0,"gas_count":2,"gf_high":null,"gf_low":30.0,)"
            R"("log_sample_rate_ms":10000},"samples":[{"avg_ppo2":21.0,"cns":2.0,"deco_ceiling":0.0,"depth":13.0,)"
            R"("he_percent":0.0,"next_stop_or_ndl_time":100.0,"o2_percent":21.0,"water_temp":18.0},)"
            R"({"avg_ppo2":null,"cns":null,"deco_ceiling":6.0,"depth":50.0,"he_percent":0.0,)"
            R"("next_stop_or_ndl_time":3.0,"o2_percent":50.0,"water_temp":null}]},)"
            R"("manifest":{"avg_depth":12.25,"computer_mode":"OC","depth_units":"meters","dive_number":41,)"
            R"("duration":120,"end_time":1700000120,"id":"garmin-0-0","manifest_version":0,"max_depth":30.44,)"
            R"("record_address_end":[0,0,0,0],"record_address_start":[0,0,0,0],"start_time":1700000000}}])");
}

TEST(GarminDiveLog, WithoutSummaryTheClosingIsNullAndTheManifestZero) {
  ParsedFitFile file;
  file.dives = {simple_dive()};
  const json pairs = fit_dive_to_pair(file, 0);
  const json& closing = pairs[0]["log"]["closing"];
  // The keys must be present with a null value, not left out: `operator[]` on a const json object
  // requires an existing key.
  for (const char* key : {"max_depth_x10", "avg_depth_x10", "cns", "surface_interval_min", "otu", "serial_number"}) {
    EXPECT_TRUE(closing[key].is_null()) << key;
  }
  EXPECT_EQ(engine::core::write_json(pairs[0]["manifest"]["max_depth"]), "0.0");
  EXPECT_EQ(engine::core::write_json(pairs[0]["manifest"]["avg_depth"]), "0.0");
  EXPECT_EQ(engine::core::write_json(pairs[0]["manifest"]["dive_number"]), "0");
}

TEST(GarminDiveLog, DiluentWritesItsClosedAndOpenCircuitKeys) {
  FitDive dive = simple_dive();
  // The gas number, not the position in the list, goes into the key: a single gas numbered 1
  // writes `gas_1_` keys and a count of 1.
  dive.gases = {{1, 21, 35, "enabled", "closedCircuitDiluent"}};
  const json opening = log_of(dive)["opening"];
  EXPECT_EQ(engine::core::write_json(opening),
            R"({"computer_mode":"OC","depth_units":0,"dive_number":0,"dive_start":1700000000,)"
            R"("gas_1_cc_he":35.0,"gas_1_cc_o2":21.0,"gas_1_oc_he":35.0,"gas_1_oc_o2":21.0,"gas_count":1,)"
            R"("gf_high":null,"gf_low":null,"log_sample_rate_ms":10000})");
  // A later gas of the same key wins.
  dive.gases.push_back({1, 32, 0, "enabled", "openCircuit"});
  EXPECT_EQ(log_of(dive)["opening"]["gas_1_oc_o2"].get<double>(), 32.0);
  EXPECT_EQ(log_of(dive)["opening"]["gas_1_cc_o2"].get<double>(), 21.0);
}

std::vector<std::pair<double, double>> sample_gases(const FitDive& dive) {
  std::vector<std::pair<double, double>> gases;
  // Held in a variable because the loop below refers into it; looping over a part of a temporary
  // could leave the reference dangling.
  const json log = log_of(dive);
  for (const auto& sample : log["samples"]) {
    gases.emplace_back(sample["o2_percent"].get<double>(), sample["he_percent"].get<double>());
  }
  return gases;
}

TEST(GarminDiveLog, GasInUsePerSample) {
  using Gases = std::vector<std::pair<double, double>>;
  FitDive dive = simple_dive();
  dive.samples.clear();
  for (const double t : {0.0, 1.0, 2.0, 3.0}) dive.samples.push_back(sample_at(t, 3));
  dive.gases = {{0, 21, 0, "disabled", "openCircuit"}, {1, 32, 0, "enabled", "openCircuit"},
                {2, 50, 0, "enabled", "openCircuit"}, {2, 80, 0, "enabled", "openCircuit"}};
  EXPECT_EQ(sample_gases(dive), (Gases{{32, 0}, {32, 0}, {32, 0}, {32, 0}}));

  // Switches sorted by time, equal times in event order; a number no gas carries falls back.
  dive.events = {{"diveGasSwitched", std::nullopt, 9, 3}, {"diveGasSwitched", std::nullopt, 2, 1},
                 {"x", std::nullopt, 0, 2}, {"y", std::nullopt, 1, 2}};
  // At 1 min two gases carry number 2 and the first, with 50 %, is taken. At 2 min both events
  // name a gas, whatever their type, and the later one in the list wins, giving 32 %. At 3 min
  // number 9 matches nothing, so the first enabled gas is used.
  EXPECT_EQ(sample_gases(dive), (Gases{{32, 0}, {50, 0}, {32, 0}, {32, 0}}));

  dive.events = {{"diveGasSwitched", std::nullopt, 0, 1}};
  EXPECT_EQ(sample_gases(dive), (Gases{{32, 0}, {21, 0}, {21, 0}, {21, 0}}));  // a switch may name a disabled gas

  dive.gases = {{0, 28, 0, "disabled", "openCircuit"}, {1, 32, 0, "disabled", "openCircuit"}};
  EXPECT_EQ(sample_gases(dive), (Gases{{28, 0}, {28, 0}, {28, 0}, {28, 0}}));  // all disabled: the first

  dive.gases.clear();
  EXPECT_EQ(sample_gases(dive), (Gases{{21, 0}, {21, 0}, {21, 0}, {21, 0}}));
}

TEST(GarminDiveLog, NextStopOrNoDecompressionTime) {
  struct Case {
    std::optional<double> stop_depth, stop_time_min, ndl_min;
    const char* ceiling;
    const char* time;
  };
  // A stop depth above zero selects the stop time, otherwise the no-decompression time is written.
  // So a stop time of 4 without a depth is ignored, and a 6 m stop without a time gives null
  // instead of falling back to 20.
  const Case cases[] = {
      {0.0, std::nullopt, 20.0, "0.0", "20.0"},
      {std::nullopt, 4.0, 20.4, "0.0", "20.0"},
      {6.4, 2.5, 20.0, "6.0", "3.0"},
      {6.0, std::nullopt, 20.0, "6.0", "null"},
      {std::nullopt, std::nullopt, std::nullopt, "0.0", "null"},
  };
  for (const auto& c : cases) {
    FitDive dive = simple_dive();
    // The braces fill the members by position, so a member added or moved in `FitSample` would put
    // these values in the wrong place.
    dive.samples = {FitSample{0, 3, std::nullopt, std::nullopt, c.ndl_min, c.stop_depth, c.stop_time_min, std::nullopt}};
    const json sample = log_of(dive)["samples"][0];
    EXPECT_EQ(engine::core::write_json(sample["deco_ceiling"]), c.ceiling);
    EXPECT_EQ(engine::core::write_json(sample["next_stop_or_ndl_time"]), c.time);
  }
}

TEST(GarminDiveLog, ComputerModeFromTheDiveKind) {
  const std::pair<const char*, const char*> cases[] = {
      {"apneaHunting", "Freedive"}, {"apnea", "Freedive"}, {"gauge", "Gauge"}, {"ccr", "CC"},
      {"singleGas", "OC"},          {"multiGas", "OC"},    {"diving", "OC"},   {"obstacle", "OC"},
  };
  for (const auto& [kind, mode] : cases) EXPECT_EQ(computer_mode_for(kind), mode) << kind;
}

TEST(GarminManifest, ThreeDivesShareTheFileIndex) {
  ParsedFitFile file;
  file.dives = {simple_dive(), simple_dive(), simple_dive()};
  const json pairs = fit_dive_to_pair(file, 7);
  ASSERT_EQ(pairs.size(), 3u);
  for (std::size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(pairs[n]["manifest"]["id"], "garmin-7-" + std::to_string(n));
    EXPECT_EQ(engine::core::write_json(pairs[n]["manifest"]["record_address_start"]), "[7,0,0,0]");
    EXPECT_EQ(engine::core::write_json(pairs[n]["manifest"]["record_address_end"]), "[7,0,0,0]");
  }
  EXPECT_EQ(engine::core::write_json(fit_dive_to_pair({}, 7)), "[]");
}

TEST(GarminManifest, ListedFiles) {
  LegacyDirectoryEntry legacy;
  legacy.file_index = 258;
  // 258 is 0x0102, so the address starts with 2, 1: lowest byte first. The average depth is null
  // here, where a dive without a summary has 0.0.
  EXPECT_EQ(engine::core::write_json(records::manifest_entry_sorted_json(manifest_entry_from_record(legacy))),
            R"({"avg_depth":null,"computer_mode":"OC","depth_units":"meters","dive_number":0,"duration":0,)"
            R"("end_time":null,"id":"garmin-258-0","manifest_version":0,"max_depth":0.0,)"
            R"("record_address_end":[2,1,0,0],"record_address_start":[2,1,0,0],"start_time":0})");
  legacy.timestamp = 1000000000;
  // FIT time starts 631065600 s after Unix time, and 1000000000 + 631065600 = 1631065600.
  EXPECT_EQ(manifest_entry_from_record(legacy).start_time, 1631065600);
  legacy.timestamp = 0xFFFFFFFF;
  // The all-ones value is passed on without that shift.
  EXPECT_EQ(manifest_entry_from_record(legacy).start_time, 4294967295);

  FileSyncEntry entry;
  entry.key_a = 0x0123456789ABCDEF;
  entry.key_b = 0x42;
  // The id joins both keys as 16 hex digits each, leading zeros kept. The address holds the same
  // keys as eight bytes each, lowest first, so it begins with 0xEF, which is 239.
  EXPECT_EQ(engine::core::write_json(records::manifest_entry_sorted_json(manifest_entry_from_listing(entry, 12))),
            R"({"avg_depth":null,"computer_mode":"OC","depth_units":"meters","dive_number":12,"duration":0,)"
            R"("end_time":null,"id":"garmin2-0123456789abcdef0000000000000042","manifest_version":0,)"
            R"("max_depth":0.0,"record_address_end":[239,205,171,137,103,69,35,1,66,0,0,0,0,0,0,0],)"
            R"("record_address_start":[239,205,171,137,103,69,35,1,66,0,0,0,0,0,0,0],"start_time":0})");
}

}  // namespace
}  // namespace benthorix::computers::garmin
