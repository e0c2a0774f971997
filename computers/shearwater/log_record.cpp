/*
 * Decodes one dive-log record at a time into a JSON map. `decode_shearwater_log` checks the
 * length, picks a decoder from byte 0 and hands it exactly 32 bytes; the decoders then mostly call
 * `read_fields`, which lets `field_value` convert each layout row. Length is checked just once, at
 * that entry, so the functions below it rely on their caller for a long enough span. Records that
 * are short or of an unknown type come back as raw hexadecimal text instead of failing.
 */
#include "computers/shearwater/log_record.hpp"

#include <algorithm>
#include <cstddef>

#include "computers/shearwater/hex_string.hpp"

namespace benthorix::computers::shearwater {
namespace {

// Takes up to four bytes; a fifth would shift the first one out. Bytes 0E 10 give 14 x 256 + 16 =
// 3600, and an empty span gives 0.
std::uint32_t big_endian(std::span<const std::uint8_t> bytes) {
  std::uint32_t value = 0;
  for (const std::uint8_t byte : bytes) value = (value << 8) | byte;
  return value;
}

// N comes from the array itself, so the bound follows when a table grows.
template <std::size_t N>
std::string_view name_or_unknown(const std::string_view (&names)[N], std::uint8_t index) {
  return index < N ? names[index] : std::string_view("Unknown");
}

nlohmann::json field_value(const FieldRow& row, std::span<const std::uint8_t> record) {
  // For a flag, `width` is a bit number and may be 0, so it cannot serve as the length; one byte
  // is taken instead.
  const auto bytes = record.subspan(row.offset, row.kind == FieldKind::Flag ? 1 : row.width);
  switch (row.kind) {
    case FieldKind::U8:
    case FieldKind::U16:
    case FieldKind::U24:
    case FieldKind::U32:
      return big_endian(bytes);
    case FieldKind::I16:
      // The narrowing gives the sign: FF 38 is 65336 unsigned and -200 as 16 bits.
      return static_cast<std::int16_t>(big_endian(bytes));
    case FieldKind::I32:
      return static_cast<std::int32_t>(big_endian(bytes));
    case FieldKind::Flag:
      return ((bytes[0] >> row.width) & 1U) != 0;
    case FieldKind::Hex:
      return hex_string(bytes);
    case FieldKind::Latin1Pair:
      return decode_latin1_pair(bytes[0], bytes[1]);
    case FieldKind::ComputerMode:
      return computer_mode_name(bytes[0]);
    case FieldKind::BatteryType:
      return battery_type_name(bytes[0]);
    case FieldKind::Language:
      return language_name(bytes[0]);
    case FieldKind::Product:
      return product_name(bytes[0]);
  }
  // Reached only if `kind` holds a value outside the enumeration.
  return nullptr;
}

nlohmann::json decode_sub_samples(std::span<const std::uint8_t> record) {
  nlohmann::json slots = nlohmann::json::array();
  for (std::size_t slot = 0; slot < 4; ++slot) {
    const auto bytes = record.subspan(8 * slot, 8);
    // A zero depth ends the list rather than skipping one slot, so data in later slots is ignored.
    // Byte 0 of a slot is not read; in the first slot it is the record type.
    if (big_endian(bytes.subspan(1, 2)) == 0) break;
    nlohmann::json sub_sample = {{"log_type", 2}};
    read_fields(kSubSampleSlotLayout, bytes, sub_sample);
    slots.push_back(std::move(sub_sample));
  }
  return {{"log_type", 2}, {"sub_samples", std::move(slots)}};
}

nlohmann::json decode_event(std::span<const std::uint8_t> record) {
  nlohmann::json event = {{"log_type", 48}};
  read_fields(kEventLayout, record, event);
  if (record[1] == 38) read_fields(kCompassEventLayout, record, event);
  return event;
}

}  // namespace

void read_fields(Layout layout, std::span<const std::uint8_t> record, nlohmann::json& map) {
  // Assignment replaces a key that is already in the map.
  for (const FieldRow& row : layout) map[std::string(row.key)] = field_value(row, record);
}

std::string_view computer_mode_name(std::uint8_t index) { return name_or_unknown(kComputerModeNames, index); }
std::string_view battery_type_name(std::uint8_t index) { return name_or_unknown(kBatteryTypeNames, index); }
std::string_view language_name(std::uint8_t index) { return name_or_unknown(kLanguageNames, index); }

nlohmann::json product_name(std::uint8_t index) {
  // The range test has to come first, as it guards the table access after it.
  if (index >= std::size(kProductNames) || kProductNames[index].empty()) return nullptr;
  return kProductNames[index];
}

std::string decode_latin1_pair(std::uint8_t first, std::uint8_t second) {
  std::string text;
  for (const std::uint8_t byte : {first, second}) {
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
    } else {
      // Latin-1 values equal the Unicode code points, so two UTF-8 bytes are enough: E9 becomes C3
      // (C0 | 3) and A9 (80 | 29).
      text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return text;
}

nlohmann::json decode_opening_record(int n, std::span<const std::uint8_t> record) {
  nlohmann::json map = {{"log_type", 16 + n}};
  // `n` is not checked here; values outside 0 to 7 would index past the table.
  read_fields(kOpeningLayouts[static_cast<std::size_t>(n)], record, map);
  return map;
}

nlohmann::json decode_closing_record(int n, std::span<const std::uint8_t> record) {
  nlohmann::json map = decode_opening_record(n, record);
  // Overwrites the 16 + n that the opening decoder stored.
  map["log_type"] = 32 + n;
  if (n == 0) {
    for (const std::string_view key : kClosing0Removed) map.erase(std::string(key));
  }
  read_fields(kClosingAdded[static_cast<std::size_t>(n)], record, map);
  return map;
}

nlohmann::json decode_final_record(std::span<const std::uint8_t> record) {
  nlohmann::json map = {{"log_type", 255}};
  read_fields(kFinalLayout, record, map);
  return map;
}

nlohmann::json decode_shearwater_log(std::span<const std::uint8_t> record) {
  // Must precede the read of `record[0]`, which an empty span does not have.
  if (record.size() < 32) return {{"error", "record too short"}, {"raw", hex_string(record)}};
  const auto fixed = record.first(32);
  const std::uint8_t type = record[0];
  if (type == 0x01) {
    nlohmann::json sample = {{"log_type", 1}};
    read_fields(kSampleLayout, fixed, sample);
    return sample;
  }
  if (type == 0x02) return decode_sub_samples(fixed);
  if (type >= 0x10 && type <= 0x17) return decode_opening_record(type - 0x10, fixed);
  if (type >= 0x20 && type <= 0x27) return decode_closing_record(type - 0x20, fixed);
  if (type == 0x30) return decode_event(fixed);
  if (type == 0xE1) {
    nlohmann::json extra = {{"log_type", 225}};
    read_fields(kExtraSensorLayout, fixed, extra);
    return extra;
  }
  if (type == 0xFF) return decode_final_record(fixed);
  // `raw` is taken from `record`, not `fixed`, so bytes after the 32nd are kept.
  return {{"log_type", type}, {"raw", hex_string(record)}};
}

}  // namespace benthorix::computers::shearwater
