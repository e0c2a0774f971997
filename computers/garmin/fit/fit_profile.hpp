#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace benthorix::computers::garmin::fit {

// Base types of the protocol: the byte a definition message carries for a field.
enum class FitBaseType : std::uint8_t {
  Enum = 0x00,
  Sint8 = 0x01,
  Uint8 = 0x02,
  Sint16 = 0x83,
  Uint16 = 0x84,
  Sint32 = 0x85,
  Uint32 = 0x86,
  String = 0x07,
  Float32 = 0x88,
  Float64 = 0x89,
  Uint8z = 0x0A,
  Uint16z = 0x8B,
  Uint32z = 0x8C,
  Byte = 0x0D,
  Sint64 = 0x8E,
  Uint64 = 0x8F,
  Uint64z = 0x90,
};

enum class FitNumberKind : std::uint8_t { Unsigned, Signed, Float, Text, Bytes };

// Size, kind and missing-value marker of one base type.
struct FitBaseTypeInfo {
  FitBaseType type;
  std::uint8_t size;
  FitNumberKind kind;
  std::uint64_t invalid;  // raw bits of the missing-value marker
};

// Profile type of a field beyond its base type: a plain number, a date_time, or an enumeration whose
// named values are listed in kFitEnumNames under `enum_name`.
enum class FitFieldType : std::uint8_t { Plain, DateTime, Enum };

// One field of the profile subset. Decoded value = raw / scale - offset.
struct FitProfileField {
  std::uint16_t message;
  std::uint8_t field;
  std::string_view message_name;
  std::string_view name;
  FitBaseType base_type;
  double scale;
  double offset;
  std::string_view units;
  FitFieldType type;
  std::string_view enum_name;
};

// A field delivered a second time under its own name when another field of the message holds
// `ref_value` (the profile's dynamic subfields).
struct FitProfileSubfield {
  std::uint16_t message;
  std::uint8_t field;
  std::string_view name;
  std::uint8_t ref_field;
  std::uint32_t ref_value;
};

struct FitEnumName {
  std::string_view enum_name;
  std::uint32_t value;
  std::string_view name;
};

inline constexpr std::uint16_t kFitFileId = 0;
inline constexpr std::uint16_t kFitSession = 18;
inline constexpr std::uint16_t kFitLap = 19;
inline constexpr std::uint16_t kFitRecord = 20;
inline constexpr std::uint16_t kFitEvent = 21;
inline constexpr std::uint16_t kFitDeviceInfo = 23;
inline constexpr std::uint16_t kFitFieldDescription = 206;
inline constexpr std::uint16_t kFitDeveloperDataId = 207;
inline constexpr std::uint16_t kFitDiveSettings = 258;
inline constexpr std::uint16_t kFitDiveGas = 259;
inline constexpr std::uint16_t kFitDiveSummary = 268;
inline constexpr std::uint8_t kFitTimestampField = 253;
inline constexpr std::uint8_t kFitMessageIndexField = 254;

// The subset of the FIT profile (profile version 21.171) that the dive reader uses: only the
// messages and fields it reads. Field numbers, base types, scales, offsets and units as the
// profile gives them; positions stay in semicircles.
// clang-format off
inline constexpr std::array kFitProfileFields = std::to_array<FitProfileField>({
  // message                 field  message name      field name              base type              scale   offset units          type                   enum
  {kFitFileId,        2,  "file_id",       "product",               FitBaseType::Uint16,  1,    0, "",            FitFieldType::Plain,    ""},
  {kFitFileId,        3,  "file_id",       "serial_number",         FitBaseType::Uint32z, 1,    0, "",            FitFieldType::Plain,    ""},
  {kFitFileId,        8,  "file_id",       "product_name",          FitBaseType::String,  1,    0, "",            FitFieldType::Plain,    ""},
  {kFitSession,       3,  "session",       "start_position_lat",    FitBaseType::Sint32,  1,    0, "semicircles", FitFieldType::Plain,    ""},
  {kFitSession,       4,  "session",       "start_position_long",   FitBaseType::Sint32,  1,    0, "semicircles", FitFieldType::Plain,    ""},
  {kFitSession,       6,  "session",       "sub_sport",             FitBaseType::Enum,    1,    0, "",            FitFieldType::Enum,     "sub_sport"},
  {kFitLap,           2,  "lap",           "start_time",            FitBaseType::Uint32,  1,    0, "",            FitFieldType::DateTime, ""},
  {kFitLap,           3,  "lap",           "start_position_lat",    FitBaseType::Sint32,  1,    0, "semicircles", FitFieldType::Plain,    ""},
  {kFitLap,           4,  "lap",           "start_position_long",   FitBaseType::Sint32,  1,    0, "semicircles", FitFieldType::Plain,    ""},
  {kFitLap,           5,  "lap",           "end_position_lat",      FitBaseType::Sint32,  1,    0, "semicircles", FitFieldType::Plain,    ""},
  {kFitLap,           6,  "lap",           "end_position_long",     FitBaseType::Sint32,  1,    0, "semicircles", FitFieldType::Plain,    ""},
  {kFitLap,           7,  "lap",           "total_elapsed_time",    FitBaseType::Uint32,  1000, 0, "s",           FitFieldType::Plain,    ""},
  {kFitLap,         254,  "lap",           "message_index",         FitBaseType::Uint16,  1,    0, "",            FitFieldType::Plain,    ""},
  {kFitRecord,        0,  "record",        "position_lat",          FitBaseType::Sint32,  1,    0, "semicircles", FitFieldType::Plain,    ""},
  {kFitRecord,        1,  "record",        "position_long",         FitBaseType::Sint32,  1,    0, "semicircles", FitFieldType::Plain,    ""},
  {kFitRecord,       13,  "record",        "temperature",           FitBaseType::Sint8,   1,    0, "C",           FitFieldType::Plain,    ""},
  {kFitRecord,       92,  "record",        "depth",                 FitBaseType::Uint32,  1000, 0, "m",           FitFieldType::Plain,    ""},
  {kFitRecord,       93,  "record",        "next_stop_depth",       FitBaseType::Uint32,  1000, 0, "m",           FitFieldType::Plain,    ""},
  {kFitRecord,       94,  "record",        "next_stop_time",        FitBaseType::Uint32,  1,    0, "s",           FitFieldType::Plain,    ""},
  {kFitRecord,       96,  "record",        "ndl_time",              FitBaseType::Uint32,  1,    0, "s",           FitFieldType::Plain,    ""},
  {kFitRecord,       97,  "record",        "cns_load",              FitBaseType::Uint8,   1,    0, "percent",     FitFieldType::Plain,    ""},
  {kFitRecord,      129,  "record",        "po2",                   FitBaseType::Uint8,   100,  0, "bar",         FitFieldType::Plain,    ""},
  {kFitRecord,      253,  "record",        "timestamp",             FitBaseType::Uint32,  1,    0, "s",           FitFieldType::DateTime, ""},
  {kFitEvent,         0,  "event",         "event",                 FitBaseType::Enum,    1,    0, "",            FitFieldType::Enum,     "event"},
  {kFitEvent,         3,  "event",         "data",                  FitBaseType::Uint32,  1,    0, "",            FitFieldType::Plain,    ""},
  {kFitEvent,       253,  "event",         "timestamp",             FitBaseType::Uint32,  1,    0, "s",           FitFieldType::DateTime, ""},
  {kFitDeviceInfo,    3,  "device_info",   "serial_number",         FitBaseType::Uint32z, 1,    0, "",            FitFieldType::Plain,    ""},
  {kFitDeviceInfo,    4,  "device_info",   "product",               FitBaseType::Uint16,  1,    0, "",            FitFieldType::Plain,    ""},
  {kFitDeviceInfo,    5,  "device_info",   "software_version",      FitBaseType::Uint16,  100,  0, "",            FitFieldType::Plain,    ""},
  {kFitDeviceInfo,   27,  "device_info",   "product_name",          FitBaseType::String,  1,    0, "",            FitFieldType::Plain,    ""},
  {kFitDiveSettings,  2,  "dive_settings", "gf_low",                FitBaseType::Uint8,   1,    0, "percent",     FitFieldType::Plain,    ""},
  {kFitDiveSettings,  3,  "dive_settings", "gf_high",               FitBaseType::Uint8,   1,    0, "percent",     FitFieldType::Plain,    ""},
  {kFitDiveGas,       0,  "dive_gas",      "helium_content",        FitBaseType::Uint8,   1,    0, "percent",     FitFieldType::Plain,    ""},
  {kFitDiveGas,       1,  "dive_gas",      "oxygen_content",        FitBaseType::Uint8,   1,    0, "percent",     FitFieldType::Plain,    ""},
  {kFitDiveGas,       2,  "dive_gas",      "status",                FitBaseType::Enum,    1,    0, "",            FitFieldType::Enum,     "dive_gas_status"},
  {kFitDiveGas,       3,  "dive_gas",      "mode",                  FitBaseType::Enum,    1,    0, "",            FitFieldType::Enum,     "dive_gas_mode"},
  {kFitDiveGas,     254,  "dive_gas",      "message_index",         FitBaseType::Uint16,  1,    0, "",            FitFieldType::Plain,    ""},
  {kFitDiveSummary,   1,  "dive_summary",  "reference_index",       FitBaseType::Uint16,  1,    0, "",            FitFieldType::Plain,    ""},
  {kFitDiveSummary,   2,  "dive_summary",  "avg_depth",             FitBaseType::Uint32,  1000, 0, "m",           FitFieldType::Plain,    ""},
  {kFitDiveSummary,   3,  "dive_summary",  "max_depth",             FitBaseType::Uint32,  1000, 0, "m",           FitFieldType::Plain,    ""},
  {kFitDiveSummary,   4,  "dive_summary",  "surface_interval",      FitBaseType::Uint32,  1,    0, "s",           FitFieldType::Plain,    ""},
  {kFitDiveSummary,   6,  "dive_summary",  "end_cns",               FitBaseType::Uint8,   1,    0, "percent",     FitFieldType::Plain,    ""},
  {kFitDiveSummary,   9,  "dive_summary",  "o2_toxicity",           FitBaseType::Uint16,  1,    0, "OTUs",        FitFieldType::Plain,    ""},
  {kFitDiveSummary,  10,  "dive_summary",  "dive_number",           FitBaseType::Uint32,  1,    0, "",            FitFieldType::Plain,    ""},
  {kFitDiveSummary,  11,  "dive_summary",  "bottom_time",           FitBaseType::Uint32,  1000, 0, "s",           FitFieldType::Plain,    ""},
});

// Subfields: `garmin_product` for the products of the manufacturers the profile names for it
// (1, 13, 15, 89; the manufacturer field is read by number only, as the dive reader never uses it);
// `dive_alert` and `gas_switched` for an event's data.
inline constexpr std::array kFitProfileSubfields = std::to_array<FitProfileSubfield>({
  {kFitFileId,     2, "garmin_product", 1, 1},
  {kFitFileId,     2, "garmin_product", 1, 13},
  {kFitFileId,     2, "garmin_product", 1, 15},
  {kFitFileId,     2, "garmin_product", 1, 89},
  {kFitDeviceInfo, 4, "garmin_product", 2, 1},
  {kFitDeviceInfo, 4, "garmin_product", 2, 13},
  {kFitDeviceInfo, 4, "garmin_product", 2, 15},
  {kFitDeviceInfo, 4, "garmin_product", 2, 89},
  {kFitEvent,      3, "dive_alert",     0, 56},
  {kFitEvent,      3, "gas_switched",   0, 57},
});

// The named enumeration values the dive reader maps; every other value is delivered as its number.
inline constexpr std::array kFitEnumNames = std::to_array<FitEnumName>({
  {"sub_sport",       53, "single_gas_diving"},
  {"sub_sport",       54, "multi_gas_diving"},
  {"sub_sport",       55, "gauge_diving"},
  {"sub_sport",       56, "apnea_diving"},
  {"sub_sport",       57, "apnea_hunting"},
  {"sub_sport",       63, "ccr_diving"},
  {"event",           56, "dive_alert"},
  {"event",           57, "dive_gas_switched"},
  {"dive_gas_status",  0, "disabled"},
  {"dive_gas_status",  1, "enabled"},
  {"dive_gas_status",  2, "backup_only"},
  {"dive_gas_mode",    0, "open_circuit"},
  {"dive_gas_mode",    1, "closed_circuit_diluent"},
});
// clang-format on

// Size, kind and marker of a base type byte; nothing for a byte the protocol does not define.
std::optional<FitBaseTypeInfo> fit_base_type_info(std::uint8_t base_type);

// The profile name of a message number, or nothing for a message outside the subset.
std::optional<std::string_view> fit_message_name(std::uint16_t message);
std::optional<std::uint16_t> fit_message_number(std::string_view name);

// The profile row of a field, by number or by name; nothing outside the subset.
const FitProfileField* fit_profile_field(std::uint16_t message, std::uint8_t field);
const FitProfileField* fit_profile_field(std::uint16_t message, std::string_view name);

// The profile name of an enumeration value, when the subset names it.
std::optional<std::string_view> fit_enum_name(std::string_view enum_name, std::uint32_t value);

}  // namespace benthorix::computers::garmin::fit
