/*
 * Feeds hand-written bytes and encoder output to decode_fit and compares the messages or error
 * text that come back. Hand-written record bytes pass through wrap, which adds the header and file
 * CRC, while encode_fit builds whole files from named fields and can damage them on request.
 * Results are mostly compared as text: show turns messages into one line each, and decode_error
 * turns a failed decode into its message. The annotated bytes and annotated_expected form a pair
 * and must be edited together, because one test compares them and another checks that they cover
 * the whole profile table.
 */
#include "computers/garmin/fit/fit_decoder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "computers/garmin/crc16.hpp"
#include "computers/garmin/fit/fit_profile.hpp"
#include "computers/garmin/fit/fit_test_encoder.hpp"

namespace benthorix::computers::garmin::fit {
namespace {

using testing::EncodeMessage;
using testing::FitEncodeOptions;
using testing::encode_fit;
using testing::field;
using testing::raw_field;
using V = FitValue;
using Bytes = std::vector<std::uint8_t>;

// A 12-byte header, the data and the file CRC around hand-written record bytes.
Bytes wrap(const Bytes& data) {
  // The data size field counts only the record bytes, without header or CRC, so tests can pass
  // incomplete records here and still get a well-formed envelope around them. The 14 reserved
  // bytes are the 12 of the header plus the 2 of the file CRC.
  Bytes file;
  file.reserve(data.size() + 14);
  // The first byte gives the header's own length. At 12 there is no room for a header CRC, so
  // files built here depend on the file CRC alone.
  file.assign({12, 0x20, 0x00, 0x00, 0, 0, 0, 0, '.', 'F', 'I', 'T'});
  const auto size = static_cast<std::uint32_t>(data.size());
  // The size is stored little endian in bytes 4 to 7: 14 bytes of data give 0E 00 00 00.
  for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  file.insert(file.end(), data.begin(), data.end());
  // The CRC covers header and data, so it has to be computed after the size is patched in and
  // before its own two bytes are appended, low byte first.
  const std::uint16_t crc = crc16(file);
  file.push_back(static_cast<std::uint8_t>(crc));
  file.push_back(static_cast<std::uint8_t>(crc >> 8));
  return file;
}

// Every message and field of the profile subset, written byte by byte from the protocol's
// documentation. Definition: 0x40|local, reserved, architecture 0 (little endian), global number,
// field count, then (field number, size, base type) triples. Data: local number, then the values.
const Bytes kAnnotatedData = {
    // file_id (0), local 0
    0x40, 0x00, 0x00, 0x00, 0x00, 0x04,
    0x01, 0x02, 0x84,  // manufacturer, uint16 (outside the subset, read for the subfield)
    0x02, 0x02, 0x84,  // product, uint16
    0x03, 0x04, 0x8C,  // serial_number, uint32z
    0x08, 0x08, 0x07,  // product_name, string of 8
    0x00, 0x01, 0x00,              // manufacturer 1: garmin_product applies
    0x4F, 0x0E,                    // product 3663
    0x39, 0x30, 0x00, 0x00,        // serial_number 12345
    'D', 'e', 's', 'c', 'e', 'n', 't', 0x00,
    // device_info (23), local 1
    0x41, 0x00, 0x00, 0x17, 0x00, 0x05,
    0x02, 0x02, 0x84,  // manufacturer
    0x03, 0x04, 0x8C,  // serial_number, uint32z
    0x04, 0x02, 0x84,  // product, uint16
    0x05, 0x02, 0x84,  // software_version, uint16, scale 100
    0x1B, 0x06, 0x07,  // product_name (27), string of 6
    0x01, 0x01, 0x00, 0x40, 0xE2, 0x01, 0x00, 0x4F, 0x0E, 0xE2, 0x04, 'M', 'k', '3', 0x00, 0x00, 0x00,
    // session (18), local 2
    0x42, 0x00, 0x00, 0x12, 0x00, 0x03,
    0x03, 0x04, 0x85,  // start_position_lat, sint32 semicircles
    0x04, 0x04, 0x85,  // start_position_long
    0x06, 0x01, 0x00,  // sub_sport, enum
    0x02, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0xF0, 0x36,  // 2^28, -2^28, 54 multi_gas_diving
    // lap (19), local 3
    0x43, 0x00, 0x00, 0x13, 0x00, 0x07,
    0xFE, 0x02, 0x84,  // message_index, uint16
    0x02, 0x04, 0x86,  // start_time, date_time
    0x03, 0x04, 0x85,  // start_position_lat
    0x04, 0x04, 0x85,  // start_position_long
    0x05, 0x04, 0x85,  // end_position_lat
    0x06, 0x04, 0x85,  // end_position_long
    0x07, 0x04, 0x86,  // total_elapsed_time, uint32, scale 1000, s
    0x03, 0x00, 0x00, 0x00, 0xCA, 0x9A, 0x3B, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x91, 0x82, 0x0B, 0x00,  // ..., 754321 -> 754.321 s
    // record (20), local 4
    0x44, 0x00, 0x00, 0x14, 0x00, 0x0A,
    0xFD, 0x04, 0x86,  // timestamp, date_time
    0x00, 0x04, 0x85,  // position_lat
    0x01, 0x04, 0x85,  // position_long
    0x0D, 0x01, 0x01,  // temperature, sint8, C
    0x5C, 0x04, 0x86,  // depth (92), uint32, scale 1000, m
    0x5D, 0x04, 0x86,  // next_stop_depth (93), scale 1000, m
    0x5E, 0x04, 0x86,  // next_stop_time (94), s
    0x60, 0x04, 0x86,  // ndl_time (96), s
    0x61, 0x01, 0x02,  // cns_load (97), uint8, percent
    0x81, 0x01, 0x02,  // po2 (129), uint8, scale 100
    0x04, 0x0A, 0xCA, 0x9A, 0x3B, 0xFB, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 0x00, 0x00, 0xFD,
    0x24, 0x77, 0x00, 0x00, 0x70, 0x17, 0x00, 0x00, 0x78, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x82,
    // event (21), local 5
    0x45, 0x00, 0x00, 0x15, 0x00, 0x03,
    0xFD, 0x04, 0x86,  // timestamp
    0x00, 0x01, 0x00,  // event, enum
    0x03, 0x04, 0x86,  // data, uint32
    0x05, 0x14, 0xCA, 0x9A, 0x3B, 0x38, 0x02, 0x00, 0x00, 0x00,  // event 56 dive_alert, data 2
    0x05, 0x1E, 0xCA, 0x9A, 0x3B, 0x39, 0x01, 0x00, 0x00, 0x00,  // event 57 dive_gas_switched, data 1
    // dive_settings (258 = 0x0102), local 6
    0x46, 0x00, 0x00, 0x02, 0x01, 0x02,
    0x02, 0x01, 0x02,  // gf_low, uint8, percent
    0x03, 0x01, 0x02,  // gf_high
    0x06, 0x1E, 0x55,
    // dive_gas (259 = 0x0103), local 7
    0x47, 0x00, 0x00, 0x03, 0x01, 0x05,
    0xFE, 0x02, 0x84,  // message_index
    0x00, 0x01, 0x02,  // helium_content, percent
    0x01, 0x01, 0x02,  // oxygen_content, percent
    0x02, 0x01, 0x00,  // status, enum dive_gas_status
    0x03, 0x01, 0x00,  // mode, enum dive_gas_mode
    0x07, 0x01, 0x00, 0x23, 0x15, 0x01, 0x01,  // index 1, 35 % He, 21 %, enabled, closed_circuit_diluent
    // dive_summary (268 = 0x010C), local 8
    0x48, 0x00, 0x00, 0x0C, 0x01, 0x08,
    0x01, 0x02, 0x84,  // reference_index, uint16
    0x02, 0x04, 0x86,  // avg_depth, scale 1000, m
    0x03, 0x04, 0x86,  // max_depth, scale 1000, m
    0x04, 0x04, 0x86,  // surface_interval, s
    0x06, 0x01, 0x02,  // end_cns, percent
    0x09, 0x02, 0x84,  // o2_toxicity, OTUs
    0x0A, 0x04, 0x86,  // dive_number
    0x0B, 0x04, 0x86,  // bottom_time, scale 1000, s
    0x08, 0x00, 0x00, 0x4A, 0x47, 0x00, 0x00, 0x24, 0x77, 0x00, 0x00, 0x10, 0x0E, 0x00, 0x00, 0x0F,
    0x2A, 0x00, 0x07, 0x00, 0x00, 0x00, 0xF4, 0xA0, 0x24, 0x00,
};

// The message name and the field names are views that own nothing. Callers pass string literals,
// whose static storage outlives the returned message.
FitMessage msg(std::uint16_t number, std::string_view name, std::vector<FitField> fields) {
  return {number, name, std::move(fields)};
}

// What kAnnotatedData must decode to, in file order. Scaled fields become floats: software_version
// E2 04 is 1250, divided by 100 gives 12.5, and bottom_time F4 A0 24 00 is 2400500, divided by
// 1000 gives 2400.5. Unscaled numbers stay integers, signed or unsigned by base type, so
// temperature FD is -3. Manufacturer has no entry because it is outside the subset, yet its value
// 1 is what makes garmin_product appear directly after product.
std::vector<FitMessage> annotated_expected() {
  return {
      msg(0, "file_id", {{"product", V::unsigned_integer(3663)}, {"garmin_product", V::unsigned_integer(3663)},
                         {"serial_number", V::unsigned_integer(12345)}, {"product_name", V::text_value("Descent")}}),
      msg(23, "device_info", {{"serial_number", V::unsigned_integer(123456)}, {"product", V::unsigned_integer(3663)},
                              {"garmin_product", V::unsigned_integer(3663)}, {"software_version", V::floating(12.5)},
                              {"product_name", V::text_value("Mk3")}}),
      msg(18, "session", {{"start_position_lat", V::signed_integer(268435456)},
                          {"start_position_long", V::signed_integer(-268435456)},
                          {"sub_sport", V::text_value("multi_gas_diving")}}),
      msg(19, "lap", {{"message_index", V::unsigned_integer(0)}, {"start_time", V::timestamp(1000000000)},
                      {"start_position_lat", V::signed_integer(1)}, {"start_position_long", V::signed_integer(2)},
                      {"end_position_lat", V::signed_integer(3)}, {"end_position_long", V::signed_integer(4)},
                      {"total_elapsed_time", V::floating(754.321)}}),
      msg(20, "record", {{"timestamp", V::timestamp(1000000010)}, {"position_lat", V::signed_integer(-5)},
                         {"position_long", V::signed_integer(7)}, {"temperature", V::signed_integer(-3)},
                         {"depth", V::floating(30.5)}, {"next_stop_depth", V::floating(6.0)},
                         {"next_stop_time", V::unsigned_integer(120)}, {"ndl_time", V::unsigned_integer(0)},
                         {"cns_load", V::unsigned_integer(12)}, {"po2", V::floating(1.3)}}),
      msg(21, "event", {{"timestamp", V::timestamp(1000000020)}, {"event", V::text_value("dive_alert")},
                        {"data", V::unsigned_integer(2)}, {"dive_alert", V::unsigned_integer(2)}}),
      msg(21, "event", {{"timestamp", V::timestamp(1000000030)}, {"event", V::text_value("dive_gas_switched")},
                        {"data", V::unsigned_integer(1)}, {"gas_switched", V::unsigned_integer(1)}}),
      msg(258, "dive_settings", {{"gf_low", V::unsigned_integer(30)}, {"gf_high", V::unsigned_integer(85)}}),
      msg(259, "dive_gas", {{"message_index", V::unsigned_integer(1)}, {"helium_content", V::unsigned_integer(35)},
                            {"oxygen_content", V::unsigned_integer(21)}, {"status", V::text_value("enabled")},
                            {"mode", V::text_value("closed_circuit_diluent")}}),
      msg(268, "dive_summary", {{"reference_index", V::unsigned_integer(0)}, {"avg_depth", V::floating(18.25)},
                                {"max_depth", V::floating(30.5)}, {"surface_interval", V::unsigned_integer(3600)},
                                {"end_cns", V::unsigned_integer(15)}, {"o2_toxicity", V::unsigned_integer(42)},
                                {"dive_number", V::unsigned_integer(7)}, {"bottom_time", V::floating(2400.5)}}),
  };
}

// Prints a value with a mark for its kind, so that equal numbers of different kinds do not compare
// equal: 5 is "u5" unsigned, "s5" signed, "f5" as a float and "@5" as a timestamp. Missing array
// elements print as "nan", which makes them comparable as text although NaN never equals itself.
std::string show(const FitValue& value) {
  switch (value.kind) {
    case FitValueKind::Invalid: return "invalid";
    case FitValueKind::Timestamp: return fmt::format("@{}", value.unsigned_value);
    case FitValueKind::Unsigned: return fmt::format("u{}", value.unsigned_value);
    case FitValueKind::Signed: return fmt::format("s{}", value.signed_value);
    case FitValueKind::Float: return fmt::format("f{}", value.float_value);
    case FitValueKind::Text: return fmt::format("'{}'", value.text);
    case FitValueKind::Array: return fmt::format("[{}]", fmt::join(value.array, ","));
  }
  // Reached only when kind holds a value outside the enumerators. The switch has no default, so a
  // compiler that warns about unhandled enumerators can point here when a kind is added.
  return "?";
}

// Writes each message as "name(number): field=value ..." and a line break, keeping message and
// field order, so a wrong order fails a comparison as surely as a wrong value. The expected
// strings in the tests below depend on this exact layout.
std::string show(const std::vector<FitMessage>& messages) {
  std::string out;
  for (const auto& message : messages) {
    out += fmt::format("{}({}):", message.name, message.number);
    for (const auto& f : message.fields) out += fmt::format(" {}={}", f.name, show(f.value));
    out += "\n";
  }
  return out;
}

// Gives the error text, or the word "decoded" when decoding succeeds. A test that expects an error
// therefore fails with a readable mismatch and does not read an error that is not there.
std::string decode_error(const Bytes& bytes) {
  auto decoded = decode_fit(bytes);
  return decoded ? "decoded" : decoded.error();
}

// The assertion has to stop the test on failure, because dereferencing an expected that holds an
// error is undefined. The text comparison comes first for its readable difference; the comparison
// of the structures then also covers what show leaves out, such as members that the value's kind
// does not use.
TEST(FitDecoder, AnnotatedFileDecodesToItsMessages) {
  const auto decoded = decode_fit(wrap(kAnnotatedData));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(show(*decoded), show(annotated_expected()));
  EXPECT_EQ(*decoded, annotated_expected());
}

// Ties the annotated bytes to the profile tables: a new row in kFitProfileFields or
// kFitProfileSubfields fails here until kAnnotatedData holds a valid value for it, and
// annotated_expected then needs the same addition.
TEST(FitDecoder, EveryProfileRowAndSubfieldOccursInTheAnnotatedFile) {
  const auto decoded = decode_fit(wrap(kAnnotatedData));
  ASSERT_TRUE(decoded);
  // The message number is part of the match because a name can occur in several messages, as
  // product does in file_id and device_info. An invalid value does not count. The search goes on
  // past a message without the field, since the two event messages each carry a different
  // subfield.
  const auto occurs = [&](std::uint16_t number, std::string_view name) {
    for (const auto& message : *decoded) {
      if (message.number == number && find_field(message, name) &&
          find_field(message, name)->kind != FitValueKind::Invalid) {
        return true;
      }
    }
    return false;
  };
  // Each row repeats the name of its message, so the number-to-name lookup is checked against
  // every row as well.
  for (const auto& row : kFitProfileFields) {
    EXPECT_TRUE(occurs(row.message, row.name)) << row.message_name << "." << row.name;
    EXPECT_EQ(fit_message_name(row.message), row.message_name);
  }
  for (const auto& sub : kFitProfileSubfields) EXPECT_TRUE(occurs(sub.message, sub.name)) << sub.name;
}

// Runs the same messages through six files, three header sizes in two byte orders, and expects
// identical output. The values cross the scaling both ways: po2 1.21 is stored as 121 and must
// come back as 1.21. Enum fields accept text or a number, so mode 1 returns as
// closed_circuit_diluent.
TEST(FitDecoder, EncoderRoundTripsEveryHeaderSizeAndByteOrder) {
  const std::vector<EncodeMessage> messages = {
      {"record", {field("timestamp", 1000), field("depth", 12.345), field("temperature", -2), field("po2", 1.21)}},
      {"dive_gas", {field("message_index", 2), field("status", "backup_only"), field("mode", 1)}},
  };
  for (const std::uint8_t header : {12, 14, 16}) {
    for (const bool big : {false, true}) {
      const auto decoded = decode_fit(encode_fit(messages, {.header_size = header, .big_endian = big}));
      ASSERT_TRUE(decoded) << decoded.error();
      EXPECT_EQ(show(*decoded),
                "record(20): timestamp=@1000 depth=f12.345 temperature=s-2 po2=f1.21\n"
                "dive_gas(259): message_index=u2 status='backup_only' mode='closed_circuit_diluent'\n")
          << int{header} << big;
    }
  }
}

// A compressed header keeps only the low five bits of the time. After 1000000030 the low bits are
// 30; offset 31 is larger and gives 1000000031. The next offset, 2, is smaller than 31, so 32
// seconds are added: 1000000000 + 32 + 2 = 1000000034.
TEST(FitDecoder, CompressedTimestampsFollowTheRolloverRule) {
  constexpr std::uint32_t t = 1000000030;  // t mod 32 = 30
  const std::vector<EncodeMessage> messages = {
      {"record", {field("timestamp", t), field("depth", 1)}},
      {"record", {field("timestamp", t + 1), field("depth", 2)}},
      {"record", {field("timestamp", t + 4), field("depth", 3)}},
  };
  // The byte searches matter because the decoded text would be the same if the encoder had written
  // full timestamps. The bytes looked for, 0x9F and 0x82, have the compressed flag in bit 7, local
  // number 0 in bits 5 and 6, and the offset below.
  const auto bytes = encode_fit(messages, {.compressed_timestamps = true});
  // The two later records use compressed headers with offsets 31 and 2.
  EXPECT_NE(std::find(bytes.begin(), bytes.end(), 0x80 | 31), bytes.end());
  EXPECT_NE(std::find(bytes.begin(), bytes.end(), 0x80 | 2), bytes.end());
  const auto decoded = decode_fit(bytes);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(show(*decoded),
            "record(20): timestamp=@1000000030 depth=f1\n"
            "record(20): timestamp=@1000000031 depth=f2\n"
            "record(20): timestamp=@1000000034 depth=f3\n");
}

// With no earlier timestamp the base is 0, so header 0x85 (flag 0x80, local 0, offset 5) gives
// time 5. The definition lists only depth, yet the message gains a timestamp field, placed before
// the defined ones. Depth E8 03 00 00 is 1000, which is 1 m.
TEST(FitDecoder, CompressedTimestampBeforeAnyFullOneCountsFromZero) {
  // record definition with depth only, then a compressed header of local 0, offset 5.
  const Bytes data = {0x40, 0x00, 0x00, 0x14, 0x00, 0x01, 0x5C, 0x04, 0x86, 0x85, 0xE8, 0x03, 0x00, 0x00};
  const auto decoded = decode_fit(wrap(data));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(show(*decoded), "record(20): timestamp=@5 depth=f1\n");
}

// An unreadable field must cost only itself. Three bytes do not divide into uint16 values, and
// 0x55 is no known base type. The odd field sits between two good ones, so depth reads 5.5 only if
// the decoder still advances by the size declared in the definition. The second record, which has
// other fields, shows that the following definition is found too.
TEST(FitDecoder, OddFieldsAreInvalidAndTheRestDecodes) {
  struct Case {
    const char* what;
    testing::EncodeField odd;
  };
  const Case cases[] = {
      {"uint16 of size 3", raw_field("cns_load", static_cast<std::uint8_t>(FitBaseType::Uint16), {1, 2, 3})},
      {"unknown base type", raw_field("cns_load", 0x55, {9, 9})},
  };
  for (const auto& c : cases) {
    const std::vector<EncodeMessage> messages = {
        {"record", {field("timestamp", 1000), c.odd, field("depth", 5.5)}},
        {"record", {field("timestamp", 1001), field("depth", 6)}},
    };
    const auto decoded = decode_fit(encode_fit(messages));
    ASSERT_TRUE(decoded) << c.what << ": " << decoded.error();
    EXPECT_EQ(show(*decoded),
              "record(20): timestamp=@1000 cns_load=invalid depth=f5.5\n"
              "record(20): timestamp=@1001 depth=f6\n")
        << c.what;
  }
}

// Expects the same output whether or not the file describes its developer fields: the size given
// in the definition is enough to step over them, and the describing messages add nothing to the
// result.
TEST(FitDecoder, DeveloperFieldsAreSkippedByTheirSize) {
  const std::vector<EncodeMessage> messages = {
      {"record", {field("timestamp", 1000), field("depth", 5.5)}},
      {"record", {field("timestamp", 1001), field("depth", 6)}},
  };
  for (const bool described : {true, false}) {
    const auto decoded =
        decode_fit(encode_fit(messages, {.developer_fields = true, .describe_developer_fields = described}));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(show(*decoded), "record(20): timestamp=@1000 depth=f5.5\nrecord(20): timestamp=@1001 depth=f6\n");
  }
}

// Covers the missing-value rules. A lone FF FF FF FF in a uint32 field makes the whole field
// invalid, while the same marker inside a longer field becomes NaN for that element only. For
// uint32z the marker is zero. Arrays are scaled per element: D0 07 is 2000 and A0 0F is 4000,
// giving 2 and 4 m.
TEST(FitDecoder, InvalidMarkersArraysAndTextsDecode) {
  const std::vector<EncodeMessage> messages = {
      {"record", {raw_field("depth", static_cast<std::uint8_t>(FitBaseType::Uint32), {0xFF, 0xFF, 0xFF, 0xFF}),
                  raw_field("ndl_time", static_cast<std::uint8_t>(FitBaseType::Uint32), {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
                  raw_field("next_stop_depth", static_cast<std::uint8_t>(FitBaseType::Uint32), {0xD0, 0x07, 0, 0, 0xA0, 0x0F, 0, 0})}},
      {"file_id", {raw_field("serial_number", static_cast<std::uint8_t>(FitBaseType::Uint32z), {0, 0, 0, 0}),
                   raw_field("product_name", static_cast<std::uint8_t>(FitBaseType::String), {'A', 0xFF, 'B', 0, 'C'})}},
  };
  const auto decoded = decode_fit(encode_fit(messages));
  ASSERT_TRUE(decoded) << decoded.error();
  // The text ends at its zero byte, so 'C' is dropped, and the byte 0xFF, which is not valid
  // UTF-8, becomes the replacement character EF BF BD. The literal is split before "B" because B
  // is a hex digit and would otherwise be taken into the \xBD escape.
  EXPECT_EQ(show(*decoded),
            "record(20): depth=invalid ndl_time=[1,nan] next_stop_depth=[2,4]\n"
            "file_id(0): serial_number=invalid product_name='A\xEF\xBF\xBD" "B'\n");
}

// Sizes above 14 are accepted, and the records are then found by the size byte. A size of 11 is
// below the minimum of 12 and is reported at position 0, where that byte lies.
TEST(FitDecoder, HeaderSizes) {
  const std::vector<EncodeMessage> messages = {{"record", {field("timestamp", 1000)}}};
  EXPECT_TRUE(decode_fit(encode_fit(messages, {.header_size = 16})));
  EXPECT_EQ(decode_error(encode_fit(messages, {.header_size = 11})), "parser error: 'file header' at position: 0x0");
}

// Starts from one small valid file and breaks one thing at a time, so each text can be traced to
// its cause. The last case declares two field triples, 6 bytes, but holds only 2 of them, hence 4
// more.
TEST(FitDecoder, EachErrorConditionGivesItsText) {
  const std::vector<EncodeMessage> messages = {{"record", {field("timestamp", 1000), field("depth", 3)}}};
  const auto good = encode_fit(messages);
  // Reads the little-endian CRC stored at `at` and computes the CRC of the first `covered` bytes,
  // the two numbers that the CRC error texts print in that order.
  const auto stored_and_computed = [](const Bytes& bytes, std::size_t at, std::size_t covered) {
    const unsigned stored = bytes[at] | (bytes[at + 1] << 8);
    return std::pair{stored, unsigned{crc16(std::span(bytes).first(covered))}};
  };

  // The header CRC occupies bytes 12 and 13 and covers the 12 bytes before it.
  const auto bad_header = encode_fit(messages, {.corrupt_header_crc = true});
  const auto [header_stored, header_computed] = stored_and_computed(bad_header, 12, 12);
  EXPECT_EQ(decode_error(bad_header), fmt::format("CRC value for header did not match, expected value {}, "
                                                  "calculated value {}", header_stored, header_computed));

  // The file CRC is the last two bytes and covers everything before them, header included.
  const auto bad_data = encode_fit(messages, {.corrupt_file_crc = true});
  const auto [data_stored, data_computed] = stored_and_computed(bad_data, bad_data.size() - 2, bad_data.size() - 2);
  EXPECT_EQ(decode_error(bad_data),
            fmt::format("CRC value for data did not match, expected value {}, calculated value {}", data_stored,
                        data_computed));

  // The record header with local number 15 is the last data byte, directly before the two CRC
  // bytes, hence size - 3. The reported position counts from the start of the file, not from the
  // start of the data.
  const auto undefined = encode_fit(messages, {.undefined_local_number = true});
  EXPECT_EQ(decode_error(undefined),
            fmt::format("No definition found for local message number 15 at position {:#x}", undefined.size() - 3));

  // These four count bytes. Trailing bytes are those after the file CRC; cutting 5 bytes off the
  // end leaves exactly 5 missing. Ten bytes of a 14-byte header lack 4, and empty input, which has
  // no size byte to read, asks for the 12 bytes of the smallest header.
  EXPECT_EQ(decode_error(encode_fit(messages, {.trailing_bytes = 3})), "3 bytes remain past expected EOF location");
  EXPECT_EQ(decode_error(encode_fit(messages, {.truncate_by = 5})), "parser error: requires 5 more bytes");
  EXPECT_EQ(decode_error(Bytes(good.begin(), good.begin() + 10)), "parser error: requires 4 more bytes");
  EXPECT_EQ(decode_error({}), "parser error: requires 12 more bytes");

  // Index 9 is the 'F' of ".FIT", but the error gives 0x8, where the signature starts. The file
  // CRC is left as it was, so the expected text also shows that the signature is judged before
  // that CRC.
  auto no_signature = good;
  no_signature[9] = 'X';
  EXPECT_EQ(decode_error(no_signature), "parser error: 'file header' at position: 0x8");

  // Architecture byte 2 in the first definition (header 14 bytes, then 0x40, reserved, architecture).
  auto architecture = good;
  // Index 16 is the 14-byte header plus the record header and the reserved byte, which is the 0x10
  // in the expected text.
  architecture[16] = 2;
  architecture[12] = architecture[13] = 0;  // a zero header CRC is not checked
  // The file CRC covers the edited byte and the zeroed header CRC, so it is recomputed after both
  // changes. Otherwise the file would also have a CRC mismatch that could be reported in place of
  // the definition error.
  const std::uint16_t crc = crc16(std::span(architecture).first(architecture.size() - 2));
  architecture[architecture.size() - 2] = static_cast<std::uint8_t>(crc);
  architecture[architecture.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
  EXPECT_EQ(decode_error(architecture), "parser error: 'definition message' at position: 0x10");

  // A record whose field runs past the end of the data: depth is 4 bytes, 2 are there.
  EXPECT_EQ(decode_error(wrap({0x40, 0x00, 0x00, 0x14, 0x00, 0x01, 0x5C, 0x04, 0x86, 0x00, 0x01, 0x02})),
            "parser error: requires 2 more bytes");
  // A definition cut inside its field triples.
  EXPECT_EQ(decode_error(wrap({0x40, 0x00, 0x00, 0x14, 0x00, 0x02, 0x5C, 0x04})),
            "parser error: requires 4 more bytes");
}

// The first and third definitions share local number 0, and each data record must use the latest
// one. The unknown message produces no output, but its single data byte still has to be consumed
// to reach the next definition. The third definition sets architecture 1, so its global number 01
// 02 reads as 258; little endian it would be 513.
TEST(FitDecoder, DefinitionsAreLocalAndRedefinable) {
  // Local 0 is record, then redefined as dive_settings; a message of an unknown global number is skipped.
  const Bytes data = {
      0x40, 0x00, 0x00, 0x14, 0x00, 0x01, 0x61, 0x01, 0x02, 0x00, 0x05,  // record cns_load 5
      0x41, 0x00, 0x00, 0x99, 0x00, 0x01, 0x01, 0x01, 0x02, 0x01, 0x07,  // unknown message 153
      0x40, 0x00, 0x01, 0x01, 0x02, 0x01, 0x02, 0x01, 0x02, 0x00, 0x28,  // big-endian dive_settings gf_low 40
  };
  const auto decoded = decode_fit(wrap(data));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(show(*decoded), "record(20): cns_load=u5\ndive_settings(258): gf_low=u40\n");
}

}  // namespace
}  // namespace benthorix::computers::garmin::fit
