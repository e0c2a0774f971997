#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "computers/garmin/watch_file_entry.hpp"

namespace benthorix::computers::garmin {

// The manifest id of a listed file: "garmin2-" and key_a and key_b as 16 lower-case hex digits
// each, or "garmin-{file_index}-0" for a legacy entry.
std::string listed_file_id(const WatchFileEntry& entry);
// The record address of a FileSync file: key_a's eight bytes, then key_b's, least significant first.
std::array<std::uint8_t, 16> filesync_record_address(std::uint64_t key_a, std::uint64_t key_b);
// In a JSON array of dive pairs, each element's `manifest` gets the file's id (with "-n" from the
// second element on) and the record address as both addresses; anything else is left alone.
void garmin_manifest_entries(nlohmann::json& pairs, std::uint64_t key_a, std::uint64_t key_b);

}  // namespace benthorix::computers::garmin
