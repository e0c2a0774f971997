#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace benthorix::computers::records {

// One dive stored on a dive computer, as a dive list shows it before its log is downloaded. Both
// vendors fill it; an absent optional value is written as null.
struct ManifestEntry {
  std::string id;
  std::int64_t dive_number = 0;
  std::int64_t start_time = 0;  // Unix seconds; 0 or less when unknown
  std::optional<std::int64_t> end_time;
  std::int64_t duration = 0;  // seconds
  double max_depth = 0.0;     // in `depth_units`
  std::optional<double> avg_depth;
  std::vector<std::uint8_t> record_address_start;
  std::vector<std::uint8_t> record_address_end;
  std::string depth_units = "meters";
  std::string computer_mode;
  std::int64_t manifest_version = 0;
  bool operator==(const ManifestEntry&) const = default;
};

// The entry as a JSON object with its keys in byte order; the integers as JSON integers, the depths
// as floating numbers, the record addresses as arrays of byte values.
nlohmann::json manifest_entry_sorted_json(const ManifestEntry& entry);

}  // namespace benthorix::computers::records
