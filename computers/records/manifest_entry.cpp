/*
 * Writes a manifest entry as a JSON object, giving null for an absent end time or average depth.
 * nlohmann's default object sorts its keys, so the order of the assignments does not shape the
 * output.
 */
#include "computers/records/manifest_entry.hpp"

namespace benthorix::computers::records {
namespace {

// Builds the array number by number; an empty address gives [] and not null.
nlohmann::json byte_array(const std::vector<std::uint8_t>& bytes) {
  nlohmann::json array = nlohmann::json::array();
  for (const std::uint8_t byte : bytes) array.push_back(static_cast<std::int64_t>(byte));
  return array;
}

}  // namespace

nlohmann::json manifest_entry_sorted_json(const ManifestEntry& entry) {
  nlohmann::json json = nlohmann::json::object();
  json["id"] = entry.id;
  json["dive_number"] = entry.dive_number;
  json["start_time"] = entry.start_time;
  // Both branches are wrapped in json because the conditional needs one common type.
  json["end_time"] = entry.end_time ? nlohmann::json(*entry.end_time) : nlohmann::json(nullptr);
  json["duration"] = entry.duration;
  json["max_depth"] = entry.max_depth;
  json["avg_depth"] = entry.avg_depth ? nlohmann::json(*entry.avg_depth) : nlohmann::json(nullptr);
  json["record_address_start"] = byte_array(entry.record_address_start);
  json["record_address_end"] = byte_array(entry.record_address_end);
  json["depth_units"] = entry.depth_units;
  json["computer_mode"] = entry.computer_mode;
  json["manifest_version"] = entry.manifest_version;
  return json;
}

}  // namespace benthorix::computers::records
