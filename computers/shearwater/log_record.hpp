#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "computers/shearwater/log_layouts.hpp"

// The decoders of the 32-byte dive-log records: one JSON map (keys in byte order) per record,
// never failing. Pure: no Asio, so the fuzz build compiles these files alone.
namespace benthorix::computers::shearwater {

// One record's map: {"error": "record too short", "raw"} under 32 bytes; otherwise dispatched on
// byte 0 (unknown types give {"log_type", "raw"}). Only the first 32 bytes are read; `raw` covers
// every byte given.
nlohmann::json decode_shearwater_log(std::span<const std::uint8_t> record);

// Opening record n (0..7) of at least 32 bytes: log_type 16 + n and layout n's fields.
nlohmann::json decode_opening_record(int n, std::span<const std::uint8_t> record);
// Closing record n: opening layout n, log_type 32 + n, then its changes.
nlohmann::json decode_closing_record(int n, std::span<const std::uint8_t> record);
nlohmann::json decode_final_record(std::span<const std::uint8_t> record);

// Two ISO 8859-1 bytes as two characters of UTF-8 text; 00 is kept as U+0000, nothing trimmed.
std::string decode_latin1_pair(std::uint8_t first, std::uint8_t second);

// Reads every row of `layout` from `record` (at least as long as the layout reaches) into `map`.
void read_fields(Layout layout, std::span<const std::uint8_t> record, nlohmann::json& map);

// A value table's name for `index`, or its fallback ("Unknown").
std::string_view computer_mode_name(std::uint8_t index);
std::string_view battery_type_name(std::uint8_t index);
std::string_view language_name(std::uint8_t index);
// The product name, or null.
nlohmann::json product_name(std::uint8_t index);

}  // namespace benthorix::computers::shearwater
