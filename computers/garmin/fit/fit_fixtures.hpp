/*
 * Builds five dive and non-dive message lists in memory, each paired with a file name and the
 * encoder options it should be written with. The fixture functions start from small helpers for
 * the identity and gas messages, then add_records appends a computed depth profile, and events and
 * summaries follow. The order of the vector is the order of messages in the file, so it is not
 * strictly chronological: events come after the records they fall between. Nothing is encoded or
 * written here.
 */
#pragma once

// Test support only: the message lists of the committed FIT fixtures (computers/garmin/testdata/fit),
// made with the test encoder. Times are FIT seconds; depths in metres; durations in seconds.

#include <string>
#include <vector>

#include "computers/garmin/fit/fit_test_encoder.hpp"

namespace benthorix::computers::garmin::fit::testing {

// One file to produce: the messages go to the encoder in this order, together with the options
// that choose header size and timestamp form.
struct FitFixture {
  std::string name;  // file name under computers/garmin/testdata/fit
  std::vector<EncodeMessage> messages;
  FitEncodeOptions options;
};

// A multiple of 32, so offsets added to it show directly what a compressed timestamp holds: +30
// has the low five bits 30. A double represents whole seconds of this size exactly.
inline constexpr double kFixtureStart = 1100000000;  // 2024-11-09 10:13:20 UTC as FIT seconds

// Field 1 is the manufacturer, given by number because the profile subset has no name for it. Its
// value 1, little endian, is what makes the decoder add garmin_product after product. Serials are
// passed as doubles, which hold 32-bit integers exactly.
inline EncodeMessage fixture_file_id(double serial, const char* product_name) {
  return {"file_id",
          {numbered_field(1, static_cast<std::uint8_t>(FitBaseType::Uint16), {1, 0}), field("product", 3663),
           field("serial_number", serial), field("product_name", product_name)}};
}

inline EncodeMessage fixture_device_info(double serial, double software_version) {
  return {"device_info",
          {numbered_field(2, static_cast<std::uint8_t>(FitBaseType::Uint16), {1, 0}), field("serial_number", serial),
           field("product", 3663), field("software_version", software_version)}};
}

// Oxygen comes before helium in the parameters but after it in the message. Both are doubles, so
// swapped arguments still compile.
inline EncodeMessage fixture_gas(double index, double o2, double he, const char* status, const char* mode) {
  return {"dive_gas",
          {field("message_index", index), field("helium_content", he), field("oxygen_content", o2),
           field("status", status), field("mode", mode)}};
}

// A square profile: down at 20 m/min, a bottom at `bottom_m`, up at 10 m/min, a record every
// `step_s` seconds over `duration_s`.
inline void add_records(std::vector<EncodeMessage>& out, double start, double duration_s, double step_s,
                        double bottom_m, bool with_po2) {
  // Both ends are included: 600 s in steps of 10 s give 61 records.
  for (double t = 0; t <= duration_s; t += step_s) {
    // 20 m/min is one metre in 3 s and 10 m/min one metre in 6 s. The smallest of the three lines
    // is the depth: for 600 s and 30 m, the descent ends at 90 s, the ascent starts at 420 s, and
    // both ends are at 0 m.
    const double down = t / 3.0;
    const double up = (duration_s - t) / 6.0;
    const double depth = std::min({down, bottom_m, up});
    // Depth is rounded to the millimetre, the resolution of its scale of 1000. CNS is a whole
    // percent that rises by one every 120 s.
    EncodeMessage record{"record",
                         {field("timestamp", start + t), field("depth", std::round(depth * 1000) / 1000),
                          field("temperature", depth > 10 ? 12 : 18), field("cns_load", std::floor(t / 120))}};
    // A record carries either a stop or a no-decompression time, not both. In the last metre above
    // the bottom it has the stop, so the set of fields changes twice within a dive.
    if (depth > bottom_m - 1) {
      record.fields.push_back(field("next_stop_depth", 3));
      record.fields.push_back(field("next_stop_time", 60));
    } else {
      record.fields.push_back(field("ndl_time", 1200));
    }
    if (with_po2) record.fields.push_back(field("po2", 1.3));
    out.push_back(std::move(record));
  }
}

// Two dives in one file. Each lap has a summary whose reference_index equals the lap's
// message_index.
inline FitFixture two_lap_multi_gas_fixture() {
  // The first lap lasts 600 s, which leaves a gap of 3000 s without records.
  const double lap2 = kFixtureStart + 3600;
  std::vector<EncodeMessage> m = {
      fixture_file_id(3400001234, "Descent Test"),
      fixture_device_info(3400001234, 12.5),
      {"session", {field("sub_sport", "multi_gas_diving"), field("start_position_lat", 400000000),
                   field("start_position_long", -100000000)}},
      {"dive_settings", {field("gf_low", 30), field("gf_high", 85)}},
      fixture_gas(0, 21, 0, "enabled", "open_circuit"),
      fixture_gas(1, 50, 0, "enabled", "open_circuit"),
      fixture_gas(2, 100, 0, "backup_only", "open_circuit"),
      {"lap", {field("message_index", 0), field("start_time", kFixtureStart), field("total_elapsed_time", 600),
               field("start_position_lat", 400000100), field("start_position_long", -100000100),
               field("end_position_lat", 400000200), field("end_position_long", -100000200)}},
  };
  add_records(m, kFixtureStart, 600, 10, 30, false);
  m.push_back({"event", {field("timestamp", kFixtureStart + 450), field("event", "dive_gas_switched"), field("data", 1)}});
  m.push_back({"dive_summary", {field("reference_index", 0), field("max_depth", 30), field("avg_depth", 18.5),
                                field("bottom_time", 600), field("surface_interval", 86400), field("end_cns", 8),
                                field("o2_toxicity", 21), field("dive_number", 41)}});
  m.push_back({"lap", {field("message_index", 1), field("start_time", lap2), field("total_elapsed_time", 900.5)}});
  add_records(m, lap2, 900, 10, 40, false);
  m.push_back({"event", {field("timestamp", lap2 + 200), field("event", "dive_alert"), field("data", 3)}});
  m.push_back({"event", {field("timestamp", lap2 + 700), field("event", "dive_gas_switched"), field("data", 2)}});
  m.push_back({"dive_summary", {field("reference_index", 1), field("max_depth", 40), field("avg_depth", 24.25),
                                field("bottom_time", 900), field("surface_interval", 2400), field("end_cns", 19),
                                field("o2_toxicity", 45), field("dive_number", 42)}});
  // This summary has no reference_index and covers both laps: bottom time 600 + 900 = 1500, oxygen
  // toxicity 21 + 45 = 66, and the greater maximum depth, 40.
  m.push_back({"dive_summary", {field("max_depth", 40), field("avg_depth", 21.5), field("bottom_time", 1500),
                                field("end_cns", 19), field("o2_toxicity", 66), field("dive_number", 42)}});
  return {"two_lap_multi_gas.fit", std::move(m), {}};
}

// With no lap messages, the only summary has no reference_index. Its bottom time of 1210 s differs
// from the 1200 s that the records span, so a test can tell which one was used. The 12-byte header
// has no CRC of its own.
inline FitFixture no_laps_fixture() {
  std::vector<EncodeMessage> m = {
      fixture_file_id(3400005678, "Descent Test"),
      fixture_device_info(3400005678, 13),
      {"session", {field("sub_sport", "single_gas_diving")}},
      {"dive_settings", {field("gf_low", 40), field("gf_high", 70)}},
      fixture_gas(0, 32, 0, "enabled", "open_circuit"),
  };
  add_records(m, kFixtureStart, 1200, 20, 18, false);
  m.push_back({"dive_summary", {field("max_depth", 18), field("avg_depth", 12.4), field("bottom_time", 1210),
                                field("end_cns", 6), field("o2_toxicity", 9), field("dive_number", 7)}});
  return {"no_laps.fit", std::move(m), {.header_size = 12}};
}

// Gas indexes start at 1 here, so an index is not the position in the list. This is the one
// fixture whose records carry po2.
inline FitFixture ccr_diluent_fixture() {
  std::vector<EncodeMessage> m = {
      fixture_file_id(3400009999, "Descent Test"),
      fixture_device_info(3400009999, 20.1),
      {"session", {field("sub_sport", "ccr_diving")}},
      {"dive_settings", {field("gf_low", 45), field("gf_high", 80)}},
      fixture_gas(1, 21, 35, "enabled", "closed_circuit_diluent"),
      fixture_gas(2, 50, 0, "enabled", "open_circuit"),
      {"lap", {field("message_index", 0), field("start_time", kFixtureStart), field("total_elapsed_time", 1800)}},
  };
  add_records(m, kFixtureStart, 1800, 30, 60, true);
  m.push_back({"dive_summary", {field("reference_index", 0), field("max_depth", 60), field("avg_depth", 41.7),
                                field("bottom_time", 1800), field("end_cns", 35), field("o2_toxicity", 80),
                                field("dive_number", 3)}});
  return {"ccr_diluent.fit", std::move(m), {.header_size = 16}};
}

// Steps of 3 s stay well below the 32 s that a five-bit offset can span: the first record has
// offset 30 and the next 33 mod 32 = 1.
inline FitFixture compressed_timestamps_fixture() {
  std::vector<EncodeMessage> m = {
      fixture_file_id(3400002468, "Descent Test"),
      {"session", {field("sub_sport", "gauge_diving")}},
  };
  add_records(m, kFixtureStart + 30, 300, 3, 12, false);  // starts at 30 mod 32, so offsets roll over
  // This event lies 200 s before the last record, a step back that a compressed offset cannot
  // express.
  m.push_back({"event", {field("timestamp", kFixtureStart + 130), field("event", "dive_alert"), field("data", 1)}});
  m.push_back({"dive_summary", {field("max_depth", 12), field("avg_depth", 8), field("bottom_time", 300),
                                field("dive_number", 12)}});
  return {"compressed_timestamps.fit", std::move(m), {.compressed_timestamps = true}};
}

// Has no dive messages, and its one record has neither timestamp nor depth. The sub_sport is given
// as a number, not as a profile text.
inline FitFixture non_dive_fixture() {
  std::vector<EncodeMessage> m = {
      fixture_file_id(3400001357, "Descent Test"),
      fixture_device_info(3400001357, 12.5),
      {"session", {field("sub_sport", 0), field("start_position_lat", 500000000),
                   field("start_position_long", 80000000)}},
      {"record", {field("position_lat", 500000000), field("position_long", 80000000), field("temperature", 21)}},
  };
  return {"non_dive.fit", std::move(m), {}};
}

// A new fixture must be added to this list to be included. Every call builds all of them afresh.
inline std::vector<FitFixture> all_fit_fixtures() {
  return {two_lap_multi_gas_fixture(), no_laps_fixture(), ccr_diluent_fixture(), compressed_timestamps_fixture(),
          non_dive_fixture()};
}

}  // namespace benthorix::computers::garmin::fit::testing
