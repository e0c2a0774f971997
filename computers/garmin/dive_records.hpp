#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "computers/garmin/fit_dives.hpp"
#include "computers/garmin/watch_file_entry.hpp"
#include "computers/records/manifest_entry.hpp"

namespace benthorix::computers::garmin {

// The unit every Garmin download or import answers with: a dive's manifest entry and its log.
struct DivePair {
  records::ManifestEntry manifest;
  nlohmann::json log;  // the DiveLog object, keys in byte order
};

nlohmann::json dive_pair_json(const DivePair& pair);

// One `DivePair` per dive of the file, in order, as a JSON array (empty for no dives). The ids are
// "garmin-{file_index}-{n}" with n counted from 0; every dive gets the file index as its address.
nlohmann::json fit_dive_to_pair(const ParsedFitFile& file, std::uint16_t file_index);

// The DiveLog of one dive: opening, samples, closing and events.
nlohmann::json garmin_dive_log(const FitDive& dive, const FitDeviceIdentity& device);

// Manifest entries of listed files not downloaded yet, with placeholders for depth, times and mode.
records::ManifestEntry manifest_entry_from_listing(const FileSyncEntry& entry, std::uint32_t dive_number);
records::ManifestEntry manifest_entry_from_record(const LegacyDirectoryEntry& entry);

// "apneaHunting" and "apnea" give "Freedive", "gauge" "Gauge", "ccr" "CC", any other kind "OC".
std::string computer_mode_for(std::string_view dive_kind);

}  // namespace benthorix::computers::garmin
