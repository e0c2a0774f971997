/*
 * Answers lookups on the FIT profile by scanning small constant tables from front to back and
 * returning the first match. Base types and message names live here, while fields and enumeration
 * names come from the header. A miss is an ordinary result, given as an empty optional or a null
 * pointer.
 */
#include "computers/garmin/fit/fit_profile.hpp"

namespace benthorix::computers::garmin::fit {
namespace {

// clang-format off
constexpr std::array kBaseTypes = std::to_array<FitBaseTypeInfo>({
  {FitBaseType::Enum,    1, FitNumberKind::Unsigned, 0xFF},
  {FitBaseType::Sint8,   1, FitNumberKind::Signed,   0x7F},
  {FitBaseType::Uint8,   1, FitNumberKind::Unsigned, 0xFF},
  {FitBaseType::Sint16,  2, FitNumberKind::Signed,   0x7FFF},
  {FitBaseType::Uint16,  2, FitNumberKind::Unsigned, 0xFFFF},
  {FitBaseType::Sint32,  4, FitNumberKind::Signed,   0x7FFFFFFF},
  {FitBaseType::Uint32,  4, FitNumberKind::Unsigned, 0xFFFFFFFF},
  {FitBaseType::String,  1, FitNumberKind::Text,     0x00},
  {FitBaseType::Float32, 4, FitNumberKind::Float,    0xFFFFFFFF},
  {FitBaseType::Float64, 8, FitNumberKind::Float,    0xFFFFFFFFFFFFFFFF},
  {FitBaseType::Uint8z,  1, FitNumberKind::Unsigned, 0x00},
  {FitBaseType::Uint16z, 2, FitNumberKind::Unsigned, 0x0000},
  {FitBaseType::Uint32z, 4, FitNumberKind::Unsigned, 0x00000000},
  {FitBaseType::Byte,    1, FitNumberKind::Bytes,    0xFF},
  {FitBaseType::Sint64,  8, FitNumberKind::Signed,   0x7FFFFFFFFFFFFFFF},
  {FitBaseType::Uint64,  8, FitNumberKind::Unsigned, 0xFFFFFFFFFFFFFFFF},
  {FitBaseType::Uint64z, 8, FitNumberKind::Unsigned, 0x0000000000000000},
});

struct MessageName {
  std::uint16_t number;
  std::string_view name;
};

// Serves both lookup directions, so each number and each name must appear only once. Developer
// data messages have no row and are reachable only by number.
constexpr std::array kMessageNames = std::to_array<MessageName>({
  {kFitFileId, "file_id"}, {kFitSession, "session"}, {kFitLap, "lap"}, {kFitRecord, "record"},
  {kFitEvent, "event"}, {kFitDeviceInfo, "device_info"}, {kFitDiveSettings, "dive_settings"},
  {kFitDiveGas, "dive_gas"}, {kFitDiveSummary, "dive_summary"},
});
// clang-format on

}  // namespace

// Compares the whole byte, high bit included: 0x84 finds Uint16, but 0x04 finds nothing.
std::optional<FitBaseTypeInfo> fit_base_type_info(std::uint8_t base_type) {
  for (const auto& info : kBaseTypes) {
    if (static_cast<std::uint8_t>(info.type) == base_type) return info;
  }
  return std::nullopt;
}

std::optional<std::string_view> fit_message_name(std::uint16_t message) {
  for (const auto& row : kMessageNames) {
    if (row.number == message) return row.name;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> fit_message_number(std::string_view name) {
  for (const auto& row : kMessageNames) {
    if (row.name == name) return row.number;
  }
  return std::nullopt;
}

// Field numbers repeat between messages, so both keys are needed: field 3 is gf_high in
// dive_settings but max_depth in dive_summary. The pointer refers to the constant table and stays
// valid for the whole program.
const FitProfileField* fit_profile_field(std::uint16_t message, std::uint8_t field) {
  for (const auto& row : kFitProfileFields) {
    if (row.message == message && row.field == field) return &row;
  }
  return nullptr;
}

// Names repeat as well: "product" is field 2 in file_id and field 4 in device_info.
const FitProfileField* fit_profile_field(std::uint16_t message, std::string_view name) {
  for (const auto& row : kFitProfileFields) {
    if (row.message == message && row.name == name) return &row;
  }
  return nullptr;
}

// Values are unique only within one enumeration: 56 is "apnea_diving" for sub_sport and
// "dive_alert" for event.
std::optional<std::string_view> fit_enum_name(std::string_view enum_name, std::uint32_t value) {
  for (const auto& row : kFitEnumNames) {
    if (row.enum_name == enum_name && row.value == value) return row.name;
  }
  return std::nullopt;
}

}  // namespace benthorix::computers::garmin::fit
