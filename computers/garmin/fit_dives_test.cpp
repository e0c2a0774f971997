/*
 * Checks the dive reader at two levels. Most cases build small message lists with the helpers
 * below and pass them to parse_fit_messages, so each rule can be seen without any encoding. The
 * fixture cases read committed FIT files through parse_fit_dives and compare them with
 * expectations worked out from the message lists those files were made from. Times given to the
 * helpers are FIT seconds, while start times in the results are Unix seconds, hence the added
 * kEpoch.
 */
#include "computers/garmin/fit_dives.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "computers/garmin/fit/fit_fixtures.hpp"
#include "computers/garmin/fit/fit_test_encoder.hpp"

namespace benthorix::computers::garmin {
namespace {

using fit::FitField;
using fit::FitMessage;
using fit::FitValue;
using V = fit::FitValue;

constexpr std::uint32_t kEpoch = 631065600;  // FIT seconds 0 as Unix seconds

FitMessage message(std::string_view name, std::vector<FitField> fields) { return {0, name, std::move(fields)}; }
FitField at(std::uint32_t fit_seconds) { return {"timestamp", V::timestamp(fit_seconds)}; }
// Makes a floating value, and count below an unsigned one, so the cases can feed both numeric
// kinds to the reader.
FitField num(std::string_view name, double value) { return {name, V::floating(value)}; }
FitField count(std::string_view name, std::uint64_t value) { return {name, V::unsigned_integer(value)}; }
FitField text(std::string_view name, std::string value) { return {name, V::text_value(std::move(value))}; }

// A missing elapsed time or index leaves the field out altogether instead of writing a zero, so
// the reader's fallbacks come into play.
FitMessage lap(std::uint32_t start, std::optional<double> elapsed_s, std::optional<std::uint32_t> index = {}) {
  FitMessage m = message("lap", {{"start_time", V::timestamp(start)}});
  if (elapsed_s) m.fields.push_back(num("total_elapsed_time", *elapsed_s));
  if (index) m.fields.push_back(count("message_index", *index));
  return m;
}

FitMessage record(std::uint32_t time, double depth) { return message("record", {at(time), num("depth", depth)}); }

// On an error the check fails with its text and an empty file is returned, so the calling test
// keeps running. Callers therefore use at(0) or assert the count before indexing.
ParsedFitFile parse(const std::vector<FitMessage>& messages) {
  auto parsed = parse_fit_messages(messages);
  EXPECT_TRUE(parsed) << parsed.error();
  return parsed ? *parsed : ParsedFitFile{};
}

// Minutes from the dive's start in stored order, which makes both the window and the ordering
// visible in one comparison.
std::vector<double> sample_times(const FitDive& dive) {
  std::vector<double> times;
  for (const auto& sample : dive.samples) times.push_back(sample.time_min);
  return times;
}

// Runs the three mappings that take a value pointer through one table; fit_event_kind takes text
// and is checked separately below.
TEST(FitMappings, TextAndNumberFormsMapAlike) {
  struct Case {
    const char* what;
    std::string (*map)(const FitValue*);
    std::optional<FitValue> value;
    std::string expected;
  };
  // Unknown numbers and unknown texts behave differently on purpose of the mapping: sub_sport 1
  // gives "diving", but the text "obstacle" is kept. An array counts as neither form and gets the
  // default.
  const Case cases[] = {
      {"sub_sport 54", fit_dive_kind, V::unsigned_integer(54), "multiGas"},
      {"sub_sport text", fit_dive_kind, V::text_value("multi_gas_diving"), "multiGas"},
      {"sub_sport 53", fit_dive_kind, V::unsigned_integer(53), "singleGas"},
      {"sub_sport 55", fit_dive_kind, V::unsigned_integer(55), "gauge"},
      {"sub_sport 56", fit_dive_kind, V::unsigned_integer(56), "apnea"},
      {"sub_sport 57", fit_dive_kind, V::unsigned_integer(57), "apneaHunting"},
      {"sub_sport 63", fit_dive_kind, V::unsigned_integer(63), "ccr"},
      {"sub_sport ccr text", fit_dive_kind, V::text_value("ccr_diving"), "ccr"},
      {"sub_sport 1", fit_dive_kind, V::unsigned_integer(1), "diving"},
      {"sub_sport other text", fit_dive_kind, V::text_value("obstacle"), "obstacle"},
      {"sub_sport array", fit_dive_kind, V::array_value({54}), "diving"},
      {"sub_sport absent", fit_dive_kind, std::nullopt, "diving"},
      {"status 0", fit_gas_status, V::unsigned_integer(0), "disabled"},
      {"status 1", fit_gas_status, V::unsigned_integer(1), "enabled"},
      {"status 2", fit_gas_status, V::unsigned_integer(2), "backupOnly"},
      {"status 7", fit_gas_status, V::unsigned_integer(7), "enabled"},
      {"status backup text", fit_gas_status, V::text_value("backup_only"), "backupOnly"},
      {"status disabled text", fit_gas_status, V::text_value("disabled"), "disabled"},
      {"status absent", fit_gas_status, std::nullopt, "enabled"},
      {"mode 1", fit_gas_mode, V::unsigned_integer(1), "closedCircuitDiluent"},
      {"mode diluent text", fit_gas_mode, V::text_value("closed_circuit_diluent"), "closedCircuitDiluent"},
      {"mode open text", fit_gas_mode, V::text_value("open_circuit"), "openCircuit"},
      {"mode 0", fit_gas_mode, V::unsigned_integer(0), "openCircuit"},
      {"mode other text", fit_gas_mode, V::text_value("semi_closed"), "semi_closed"},
      {"mode absent", fit_gas_mode, std::nullopt, "openCircuit"},
  };
  for (const auto& c : cases) {
    // An empty optional becomes a null pointer, which is how the mappings are told that a field is
    // absent.
    EXPECT_EQ(c.map(c.value ? &*c.value : nullptr), c.expected) << c.what;
  }
  EXPECT_EQ(fit_event_kind("56"), "diveAlert");
  EXPECT_EQ(fit_event_kind("dive_alert"), "diveAlert");
  EXPECT_EQ(fit_event_kind("57"), "diveGasSwitched");
  EXPECT_EQ(fit_event_kind("dive_gas_switched"), "diveGasSwitched");
  // An event outside the two known pairs keeps its text.
  EXPECT_EQ(fit_event_kind("timer"), "timer");
}

// Covers the edges of the clamp, the unit factors and which value kinds have a number or a text.
TEST(FitConversions, NumbersTextsAndUnits) {
  EXPECT_EQ(fit_u32(-5), 0u);
  EXPECT_EQ(fit_u32(3.99), 3u);
  EXPECT_EQ(fit_u32(1e12), 4294967295u);
  // NaN must be caught before the integer cast, where it would be undefined.
  EXPECT_EQ(fit_u32(std::nan("")), 0u);
  EXPECT_DOUBLE_EQ(fit_degrees(2147483648.0), 180.0);
  EXPECT_EQ(fit_degrees(1.0), 8.381903171539307e-08);
  EXPECT_EQ(fit_minutes(90), 1.5);
  // Raw timestamp 0 is the FIT epoch, so the result is the bare offset.
  EXPECT_EQ(fit_value_number(V::timestamp(0)), 631065600.0);
  EXPECT_EQ(fit_value_number(V::signed_integer(-4)), -4.0);
  // Digits in a text are not parsed; only numeric kinds count as numbers.
  EXPECT_EQ(fit_value_number(V::text_value("5")), std::nullopt);
  EXPECT_EQ(fit_value_number(V::array_value({1, 2})), std::nullopt);
  EXPECT_EQ(fit_value_number(V::invalid()), std::nullopt);
  EXPECT_EQ(fit_value_text(V::text_value("dive_alert")), "dive_alert");
  EXPECT_EQ(fit_value_text(V::unsigned_integer(56)), "56");
  EXPECT_EQ(fit_value_text(V::floating(12.5)), "12.5");
  EXPECT_EQ(fit_value_text(V::invalid()), std::nullopt);
}

// Each item is settled by the first message that can supply it, independently of the other two.
TEST(FitDives, DeviceIdentityTakesTheFirstOfEachItem) {
  const auto parsed = parse({
      message("file_id", {text("serial_number", "n/a"), count("product", 3663)}),
      message("device_info", {count("serial_number", 77), num("software_version", 13.0),
                              count("garmin_product", 4000), text("product_name", "Mk3")}),
      message("device_info", {count("serial_number", 88), num("software_version", 12.5)}),
  });
  // The serial is 77 because "n/a" is no number and leaves the item open. The product stays 3663
  // from file_id although a later message has a name, and the second device_info changes nothing.
  EXPECT_EQ(parsed.device, (FitDeviceIdentity{"77", "3663", "13"}));
  const auto second = parse({message("device_info", {num("software_version", 12.5), count("product", 1),
                                                     count("garmin_product", 2)})});
  // Within one message garmin_product is preferred to product, whatever the field order, so 2 wins
  // over 1. Without a serial number that item stays empty.
  EXPECT_EQ(second.device, (FitDeviceIdentity{std::nullopt, "2", "12.5"}));
}

// The window includes both ends: the lap from 1000 to 1060 takes the record at 1060 and leaves out
// the one at 1061.
TEST(FitDives, LapsGiveOneDivePerLapHoldingARecord) {
  const auto parsed = parse({
      lap(1000, 60, 0),
      message("lap", {num("total_elapsed_time", 60)}),  // no start_time: never counts
      lap(5000, 60, 1),                                    // no records: vanishes
      lap(2000, 120, 2),
      record(1000, 1), record(1030, 2), record(1060, 3), record(1061, 4),
      record(2000, 5), record(2120, 6),
  });
  // Stops the test here on a wrong count, since the lines below index both dives.
  ASSERT_EQ(parsed.dives.size(), 2u);
  EXPECT_EQ(parsed.dives[0].start_time, 1000 + kEpoch);
  // Records at 1000, 1030 and 1060 lie 0, 30 and 60 s after the start, giving 0, 0.5 and 1 minute.
  EXPECT_EQ(sample_times(parsed.dives[0]), (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(parsed.dives[0].duration_min, 1.0);
  EXPECT_EQ(parsed.dives[1].start_time, 2000 + kEpoch);
  EXPECT_EQ(sample_times(parsed.dives[1]), (std::vector<double>{0, 2}));
}

// The start comes from the first record that has a timestamp, here 1000, and not from the smallest
// time, 990.
TEST(FitDives, WithoutLapsOneDiveFromTheFirstTimestampedRecord) {
  const auto parsed = parse({
      message("record", {num("depth", 9)}),  // no timestamp: skipped
      record(1000, 1), record(1060, 2), record(990, 7), record(1030, 3), record(1120, 4),
      message("dive_summary", {num("bottom_time", 600)}),
  });
  ASSERT_EQ(parsed.dives.size(), 1u);
  const auto& dive = parsed.dives[0];
  EXPECT_EQ(dive.start_time, 1000 + kEpoch);
  EXPECT_EQ(sample_times(dive), (std::vector<double>{0, 1, 0.5, 2}));  // file order, the earlier one left out
  // The bottom time of 600 s gives 10 minutes and takes precedence over the 2 minutes of the last
  // sample.
  EXPECT_EQ(dive.duration_min, 10.0);
  // Without a file-level bottom time, the last sample's time.
  const auto no_summary = parse({record(1000, 1), record(1120, 2), record(1060, 3)});
  // The last sample in file order is the one at 1060, so the duration is 1 minute although another
  // sample lies at 2.
  EXPECT_EQ(no_summary.dives.at(0).duration_min, 1.0);
}

// Without a lap the window needs a timestamped record to start from. A session and a record
// without a time are not enough, and the result is an empty list rather than an error.
TEST(FitDives, NoLapsAndNoTimestampedRecordsGiveNoDive) {
  const auto parsed = parse({message("session", {count("sub_sport", 1)}), message("record", {num("depth", 3)})});
  EXPECT_TRUE(parsed.dives.empty());
}

// A missing elapsed time counts as 0, so the window runs from 1000 to 1000. Both records of that
// second are kept and the one at 1001 is not.
TEST(FitDives, LapWithoutElapsedTimeHoldsOnlyRecordsAtItsStart) {
  const auto parsed = parse({lap(1000, std::nullopt), record(1000, 1), record(1000, 2), record(1001, 3)});
  ASSERT_EQ(parsed.dives.size(), 1u);
  EXPECT_EQ(parsed.dives[0].duration_min, 0.0);
  EXPECT_EQ(parsed.dives[0].samples.size(), 2u);
}

// Three laps cover the three outcomes: an index with a matching summary, an index without one, and
// no index at all. The last two get the file-level summary.
TEST(FitDives, SummaryChoiceByReferenceIndex) {
  const auto parsed = parse({
      lap(1000, 60, 0), lap(2000, 60, 5), lap(3000, 60),
      record(1000, 1), record(2000, 1), record(3000, 1),
      message("dive_summary", {count("reference_index", 0), num("max_depth", 30), count("dive_number", 1)}),
      message("dive_summary", {num("max_depth", 99), count("dive_number", 9), num("surface_interval", 120)}),
  });
  ASSERT_EQ(parsed.dives.size(), 3u);
  EXPECT_EQ(parsed.dives[0].max_depth, 30.0);
  EXPECT_EQ(parsed.dives[0].dive_number, 1u);
  // The matching summary lacks this field, and the file-level 120 s is not borrowed to fill the
  // gap.
  EXPECT_EQ(parsed.dives[0].surface_interval_min, std::nullopt);
  EXPECT_EQ(parsed.dives[1].max_depth, 99.0);  // no summary references 5
  EXPECT_EQ(parsed.dives[2].dive_number, 9u);  // no message_index
  EXPECT_EQ(parsed.dives[2].surface_interval_min, 2.0);
}

// The second message has no gf_high, so the 85 from the first must not survive next to the new
// gf_low.
TEST(FitDives, LastDiveSettingsWinsAndALackingFieldClears) {
  const auto parsed = parse({
      message("dive_settings", {count("gf_low", 30), count("gf_high", 85)}),
      message("dive_settings", {count("gf_low", 40)}),
      record(1000, 1),
  });
  EXPECT_EQ(parsed.dives.at(0).gf_low, 40.0);
  EXPECT_EQ(parsed.dives.at(0).gf_high, std::nullopt);
}

// The dive_gas message without fields shows all the defaults at once; the other sets every field,
// mixing text and numeric forms.
TEST(FitDives, GasesTakeTheirDefaultsAndEveryDiveCopiesThem) {
  const auto parsed = parse({
      message("dive_gas", {}),
      message("dive_gas", {count("message_index", 1), count("oxygen_content", 50), count("helium_content", 10),
                           text("status", "backup_only"), count("mode", 1)}),
      lap(1000, 60), lap(2000, 60), record(1000, 1), record(2000, 1),
  });
  // Gases belong to the file and not to a lap, so both dives are expected to carry this same list.
  const std::vector<FitGas> gases = {{0, 21, 0, "enabled", "openCircuit"},
                                     {1, 50, 10, "backupOnly", "closedCircuitDiluent"}};
  ASSERT_EQ(parsed.dives.size(), 2u);
  EXPECT_EQ(parsed.dives[0].gases, gases);
  EXPECT_EQ(parsed.dives[1].gases, gases);
}

// Covers where the gas number comes from, how an alert becomes the detail text, and which events
// are dropped.
TEST(FitDives, EventsTheirGasAndDetail) {
  const auto parsed = parse({
      record(1000, 1),
      message("event", {at(1030), count("event", 57), count("data", 2)}),
      message("event", {at(1040), text("event", "dive_gas_switched"), count("data", 2), count("gas_switched", 3)}),
      message("event", {at(1050), text("event", "dive_alert"), count("data", 4), count("dive_alert", 4)}),
      message("event", {at(1060), count("event", 12), count("data", 4)}),
      message("event", {at(1070), count("data", 4)}),     // no event field: skipped
      message("event", {text("event", "dive_alert")}),  // no timestamp: skipped
      message("event", {at(990), text("event", "dive_alert")}),  // before the dive
  });
  // Worked out from the start at 1000: the event at 1030 is at 0.5 minutes and takes gas 2 from
  // data. At 1040 gas_switched 3 overrides data 2. The alert's data is not read as a gas, and its
  // number 4 becomes the text "4".
  const std::vector<FitEvent> expected = {
      {"diveGasSwitched", std::nullopt, 2, 0.5},
      {"diveGasSwitched", std::nullopt, 3, 40.0 / 60},
      {"diveAlert", "4", std::nullopt, 50.0 / 60},
      {"12", std::nullopt, std::nullopt, 1},
  };
  EXPECT_EQ(parsed.dives.at(0).events, expected);
}

// The reader selects by time through a sorted index, then has to undo that order; times running
// backwards in the input make a forgotten step visible.
TEST(FitDives, SamplesAndEventsKeepFileOrder) {
  const auto parsed = parse({
      lap(1000, 600),
      record(1000, 1), record(1300, 2), record(1120, 3),
      message("event", {at(1200), text("event", "dive_alert")}),
      message("event", {at(1100), text("event", "timer")}),
  });
  const auto& dive = parsed.dives.at(0);
  // The record at 1300 comes before the one at 1120 in the file, so 5 minutes stands before 2.
  EXPECT_EQ(sample_times(dive), (std::vector<double>{0, 5, 2}));
  ASSERT_EQ(dive.events.size(), 2u);
  EXPECT_EQ(dive.events[0].kind, "diveAlert");
  EXPECT_EQ(dive.events[1].kind, "timer");
}

// Walks the fallbacks one source at a time: lap positions, then positions in the records, then the
// session's alone.
TEST(FitDives, PositionsAndTheirFallbacks) {
  constexpr double kHalfTurn = 1073741824.0;  // 90 degrees
  // A quarter of the full 2^32 range is 90 degrees, and half of that is 45, so the expected values
  // are exact.
  FitMessage with_positions = lap(1000, 60);
  with_positions.fields.push_back(num("start_position_lat", kHalfTurn));
  with_positions.fields.push_back(num("start_position_long", kHalfTurn / 2));
  with_positions.fields.push_back(num("end_position_lat", -kHalfTurn));
  with_positions.fields.push_back(num("end_position_long", -kHalfTurn / 2));
  const auto from_lap = parse({
      message("session", {num("start_position_lat", 1), num("start_position_long", 2)}),
      with_positions, record(1000, 1),
  });
  // The record has no position, so the lap's start is used ahead of the session's, and the lap's
  // end becomes the exit.
  EXPECT_EQ(from_lap.dives.at(0).entry_position, (FitPosition{90, 45}));
  EXPECT_EQ(from_lap.dives.at(0).exit_position, (FitPosition{-90, -45}));

  const auto from_records = parse({
      message("session", {num("start_position_lat", kHalfTurn)}),  // one half only: no session position
      message("session", {num("start_position_lat", kHalfTurn), num("start_position_long", 0)}),
      message("record", {at(1000), num("position_lat", 0), num("position_long", kHalfTurn)}),
      message("record", {at(1010), num("position_lat", kHalfTurn)}),
      message("record", {at(1020), num("position_lat", -kHalfTurn), num("position_long", kHalfTurn)}),
  });
  // The record at 1010 has a latitude only and is passed over. The first and last complete
  // positions, at 1000 and 1020, become entry and exit, and the session is not consulted.
  EXPECT_EQ(from_records.dives.at(0).entry_position, (FitPosition{0, 90}));
  EXPECT_EQ(from_records.dives.at(0).exit_position, (FitPosition{-90, 90}));

  const auto from_session = parse({
      message("session", {num("start_position_lat", kHalfTurn), num("start_position_long", 0)}),
      record(1000, 1),
  });
  EXPECT_EQ(from_session.dives.at(0).entry_position, (FitPosition{90, 0}));
  // A session gives only a starting point, so the exit remains empty.
  EXPECT_EQ(from_session.dives.at(0).exit_position, std::nullopt);
}

// Mixes unsigned and floating fields to show that both kinds are read alike.
TEST(FitDives, SampleFieldsAndDefaults) {
  const auto parsed = parse({
      message("record", {at(1000), count("temperature", 12), num("po2", 1.3), count("ndl_time", 1200),
                         num("next_stop_depth", 6), count("next_stop_time", 90), count("cns_load", 14)}),
  });
  // Members in declaration order, starting with time and depth. The depth is 0 because the record
  // has none; 1200 s becomes 20 minutes and 90 s becomes 1.5.
  const FitSample expected{0, 0, 12, 1.3, 20, 6, 1.5, 14};
  EXPECT_EQ(parsed.dives.at(0).samples.at(0), expected);
}

// A later session replaces the kind only if it has a sub_sport, so the empty third one leaves
// "gauge" in place.
TEST(FitDives, DiveKindFromTheLastSessionWithASubSport) {
  const auto parsed = parse({
      message("session", {count("sub_sport", 63)}),
      message("session", {text("sub_sport", "gauge_diving")}),
      message("session", {}),
      record(1000, 1),
  });
  EXPECT_EQ(parsed.dives.at(0).dive_kind, "gauge");
}

// Errors from the decoder must come through parse_fit_dives with their text unchanged and without
// a partial result.
TEST(FitDives, CorruptFileGivesTheDecoderTextAndNoDives) {
  const auto fixture = fit::testing::two_lap_multi_gas_fixture();
  auto options = fixture.options;
  options.corrupt_file_crc = true;
  const auto corrupt = parse_fit_dives(fit::testing::encode_fit(fixture.messages, options));
  ASSERT_FALSE(corrupt);
  // Only the start of the message is compared; what follows it is left open.
  EXPECT_THAT(corrupt.error(), ::testing::StartsWith("CRC value for data did not match"));
  // Starts again from the fixture's own options, so the bad checksum does not carry over into the
  // truncated case.
  options = fixture.options;
  options.truncate_by = 10;
  const auto truncated = parse_fit_dives(fit::testing::encode_fit(fixture.messages, options));
  ASSERT_FALSE(truncated);
  EXPECT_EQ(truncated.error(), "parser error: requires 10 more bytes");
}

// Every lap spans 100000 s from 1000 and so covers all 1000 records. That makes 2000 × 1000 =
// 2000000 entries, twice the limit, from only 3000 messages.
TEST(FitDives, OverlappingLapsAreRefusedBeforeTheWork) {
  std::vector<FitMessage> messages;
  for (int i = 0; i < 2000; ++i) messages.push_back(lap(1000, 100000));
  for (std::uint32_t i = 0; i < 1000; ++i) messages.push_back(record(1000 + i, 1));
  const auto parsed = parse_fit_messages(messages);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(),
            "This FIT file is too large to import: its dives would hold 2000000 samples, events and gases "
            "(at most 1000000)");
}

// The counterpart to the refusal above: 2 × 40000 = 80000 entries stay well below the limit, so
// overlapping laps alone are no reason to refuse a file.
TEST(FitDives, TwoLapsOverFortyThousandRecordsDecode) {
  std::vector<FitMessage> messages = {lap(1000, 40000), lap(1000, 40000)};
  for (std::uint32_t i = 0; i < 40000; ++i) messages.push_back(record(1000 + i, 1));
  const auto parsed = parse_fit_messages(messages);
  ASSERT_TRUE(parsed) << parsed.error();
  ASSERT_EQ(parsed->dives.size(), 2u);
  // The second dive holds all the records too, since a record may belong to several laps.
  EXPECT_EQ(parsed->dives[1].samples.size(), 40000u);
}

// The fixtures, decoded from their committed bytes, against what their message lists say.
std::vector<std::uint8_t> fixture_bytes(const std::string& name) {
  std::ifstream in(std::filesystem::path(BENTHORIX_SOURCE_DIR) / "computers/garmin/testdata/fit" / name,
                   std::ios::binary);
  // Reads the stream byte by byte to its end; binary mode keeps line-ending translation from
  // altering the data.
  return {std::istreambuf_iterator<char>(in), {}};
}

// The samples the fixture's records give inside [start, end], in profile units from the encoder's input.
std::vector<FitSample> expected_samples(const fit::testing::FitFixture& fixture, double start, double end) {
  std::vector<FitSample> samples;
  for (const auto& m : fixture.messages) {
    if (m.name != "record") continue;
    std::map<std::string, double> values;
    // Requires the fields of a fixture's record to hold doubles; std::get throws for another type.
    for (const auto& f : m.fields) values[f.name] = std::get<double>(f.value);
    // Presence is checked first because operator[] would insert a zero time. Both borders count as
    // inside, as in the reader's window.
    if (!values.contains("timestamp") || values["timestamp"] < start || values["timestamp"] > end) continue;
    const auto get = [&](const char* name) {
      return values.contains(name) ? std::optional(values[name]) : std::nullopt;
    };
    FitSample sample;
    sample.time_min = (values["timestamp"] - start) / 60;
    // For a record without a depth, operator[] yields 0, the same default the reader uses.
    sample.depth = values["depth"];
    sample.temperature = get("temperature");
    sample.po2 = get("po2");
    sample.ndl_min = get("ndl_time").transform([](double s) { return s / 60; });
    sample.next_stop_depth = get("next_stop_depth");
    sample.next_stop_time_min = get("next_stop_time").transform([](double s) { return s / 60; });
    sample.cns_load = get("cns_load");
    samples.push_back(sample);
  }
  return samples;
}

// Compares complete dives, so a field that is filled in unexpectedly fails as well as one that is
// missing.
TEST(FitDives, TwoLapFixture) {
  const auto fixture = fit::testing::two_lap_multi_gas_fixture();
  const auto parsed = parse_fit_dives(fixture_bytes(fixture.name));
  ASSERT_TRUE(parsed) << parsed.error();
  const double t0 = fit::testing::kFixtureStart;
  EXPECT_EQ(parsed->device, (FitDeviceIdentity{"3400001234", "Descent Test", "12.5"}));
  ASSERT_EQ(parsed->dives.size(), 2u);
  const std::vector<FitGas> gases = {{0, 21, 0, "enabled", "openCircuit"},
                                     {1, 50, 0, "enabled", "openCircuit"},
                                     {2, 100, 0, "backupOnly", "openCircuit"}};
  FitDive first;
  first.start_time = static_cast<std::uint32_t>(t0) + kEpoch;
  first.duration_min = 10;
  first.dive_kind = "multiGas";
  first.gf_low = 30;
  first.gf_high = 85;
  first.max_depth = 30;
  first.avg_depth = 18.5;
  first.surface_interval_min = 1440;
  first.end_cns = 8;
  first.o2_toxicity = 21;
  first.dive_number = 41;
  first.entry_position = FitPosition{fit_degrees(400000100), fit_degrees(-100000100)};
  first.exit_position = FitPosition{fit_degrees(400000200), fit_degrees(-100000200)};
  first.samples = expected_samples(fixture, t0, t0 + 600);
  first.events = {{"diveGasSwitched", std::nullopt, 1, 7.5}};
  first.gases = gases;
  // Pins the size of the expected list itself; otherwise an error in the helper that left both
  // lists short could go unnoticed.
  EXPECT_EQ(first.samples.size(), 61u);
  EXPECT_EQ(parsed->dives[0], first);

  // Starts as a copy because kind, gradient factors and gases are shared by the file. Whatever
  // differs in the second lap has to be overwritten below, including fields that become empty.
  FitDive second = first;
  second.start_time = static_cast<std::uint32_t>(t0 + 3600) + kEpoch;
  // The duration keeps the half second, while the window used for the samples below rounds 900.5 s
  // up to 901.
  second.duration_min = 900.5 / 60;
  second.max_depth = 40;
  second.avg_depth = 24.25;
  second.surface_interval_min = 40;
  second.end_cns = 19;
  second.o2_toxicity = 45;
  second.dive_number = 42;
  second.entry_position = FitPosition{fit_degrees(400000000), fit_degrees(-100000000)};  // the session's
  second.exit_position = std::nullopt;
  second.samples = expected_samples(fixture, t0 + 3600, t0 + 3600 + 901);
  // Event times count from the second lap's start, not from the start of the file.
  second.events = {{"diveAlert", "3", std::nullopt, 200.0 / 60}, {"diveGasSwitched", std::nullopt, 2, 700.0 / 60}};
  EXPECT_EQ(second.samples.size(), 91u);
  EXPECT_EQ(parsed->dives[1], second);
}

// One block per fixture, checking mainly what sets that file apart instead of the whole dive.
TEST(FitDives, OtherFixtures) {
  const double t0 = fit::testing::kFixtureStart;
  {
    const auto fixture = fit::testing::no_laps_fixture();
    const auto parsed = parse_fit_dives(fixture_bytes(fixture.name));
    ASSERT_TRUE(parsed) << parsed.error();
    ASSERT_EQ(parsed->dives.size(), 1u);
    const auto& dive = parsed->dives[0];
    EXPECT_EQ(dive.dive_kind, "singleGas");
    EXPECT_EQ(dive.duration_min, 1210.0 / 60);
    EXPECT_EQ(dive.dive_number, 7u);
    // Without laps the window has no upper end; 1e12 lies beyond any 32-bit time and so stands for
    // an open end.
    EXPECT_EQ(dive.samples, expected_samples(fixture, t0, 1e12));
    EXPECT_EQ(dive.gases, (std::vector<FitGas>{{0, 32, 0, "enabled", "openCircuit"}}));
    EXPECT_EQ(parsed->device.firmware_version, "13");
  }
  {
    const auto fixture = fit::testing::ccr_diluent_fixture();
    const auto parsed = parse_fit_dives(fixture_bytes(fixture.name));
    ASSERT_TRUE(parsed) << parsed.error();
    ASSERT_EQ(parsed->dives.size(), 1u);
    const auto& dive = parsed->dives[0];
    EXPECT_EQ(dive.dive_kind, "ccr");
    EXPECT_EQ(dive.samples, expected_samples(fixture, t0, t0 + 1800));
    EXPECT_EQ(dive.samples.at(3).po2, 1.3);
    // The first gas has index 1, which shows that the index is read from the message and not
    // counted from the list position.
    EXPECT_EQ(dive.gases, (std::vector<FitGas>{{1, 21, 35, "enabled", "closedCircuitDiluent"},
                                               {2, 50, 0, "enabled", "openCircuit"}}));
    EXPECT_EQ(dive.max_depth, 60.0);
  }
  {
    const auto fixture = fit::testing::compressed_timestamps_fixture();
    const auto parsed = parse_fit_dives(fixture_bytes(fixture.name));
    ASSERT_TRUE(parsed) << parsed.error();
    ASSERT_EQ(parsed->dives.size(), 1u);
    const auto& dive = parsed->dives[0];
    EXPECT_EQ(dive.samples.size(), 101u);
    // This dive begins 30 s after the fixture's start time, and its sample times count from there.
    EXPECT_EQ(dive.samples, expected_samples(fixture, t0 + 30, 1e12));
    EXPECT_EQ(dive.events, (std::vector<FitEvent>{{"diveAlert", "1", std::nullopt, 100.0 / 60}}));
    EXPECT_EQ(dive.duration_min, 5.0);
  }
  {
    const auto parsed = parse_fit_dives(fixture_bytes(fit::testing::non_dive_fixture().name));
    ASSERT_TRUE(parsed) << parsed.error();
    // A valid file without dives is no error: the list is empty and the device is still
    // identified.
    EXPECT_TRUE(parsed->dives.empty());
    EXPECT_EQ(parsed->device.serial_number, "3400001357");
  }
}

}  // namespace
}  // namespace benthorix::computers::garmin
