/*
 * Turns manifest replies from the computer into entries and entries into JSON text. A raw reply
 * goes through manifest_block_entries, which checks the frame and cuts the payload into marked
 * 32-byte chunks; parse_manifest_entry reads the fields of one chunk, and write_manifest joins the
 * results into one array. The functions share no state, and the parser relies on the chunking step
 * for the marker check.
 */
#include "computers/shearwater/manifest_entry.hpp"

#include <algorithm>

#include "computers/shearwater/hex_string.hpp"
#include "computers/shearwater/log_record.hpp"
#include "computers/shearwater/protocol/framing.hpp"
#include "engine/core/json_writer.hpp"

namespace benthorix::computers::shearwater {
namespace {

// The first byte ends up highest: 01 7B gives 0x017B, or 379. Four bytes fill the result; with
// more, the leading ones would be shifted out.
std::uint32_t big_endian(std::span<const std::uint8_t> bytes) {
  std::uint32_t value = 0;
  for (const std::uint8_t byte : bytes) value = (value << 8) | byte;
  return value;
}

std::string depth_units_name(std::uint8_t value) {
  if (value == 0) return "meters";
  if (value == 1) return "feet";
  return "unknown";
}

nlohmann::ordered_json byte_array(const std::vector<std::uint8_t>& bytes) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const std::uint8_t byte : bytes) array.push_back(byte);
  return array;
}

}  // namespace

// Bytes 0 and 1 are not looked at here, so a chunk without the A5 C4 mark would be parsed like any
// other.
ManifestEntry parse_manifest_entry(std::span<const std::uint8_t, 32> raw) {
  ManifestEntry entry;
  entry.dive_number = static_cast<std::uint16_t>(big_endian(raw.subspan(2, 2)));
  entry.start_time = big_endian(raw.subspan(4, 4));
  entry.end_time = big_endian(raw.subspan(8, 4));
  entry.duration = big_endian(raw.subspan(12, 4));
  entry.max_depth = static_cast<double>(big_endian(raw.subspan(16, 2))) / 10.0;
  entry.avg_depth = static_cast<double>(big_endian(raw.subspan(18, 2))) / 10.0;
  entry.record_address_start.assign(raw.begin() + 20, raw.begin() + 24);
  entry.record_address_end.assign(raw.begin() + 24, raw.begin() + 28);
  entry.id = hex_string(raw.subspan(20, 4)) + "-" + hex_string(raw.subspan(24, 4));
  entry.depth_units = depth_units_name(raw[28]);
  entry.computer_mode = std::string(computer_mode_name(raw[30]));
  entry.manifest_version = raw[31];
  return entry;
}

nlohmann::ordered_json manifest_entry_json(const ManifestEntry& entry) {
  nlohmann::ordered_json json;
  // The order of these assignments is the order of the keys in the output, because ordered_json
  // keeps insertion order.
  json["id"] = entry.id;
  json["dive_number"] = entry.dive_number;
  json["start_time"] = entry.start_time;
  // Tests whether a value is present, not whether it is nonzero: a stored 0 is written as 0, and
  // null means absent.
  json["end_time"] = entry.end_time ? nlohmann::ordered_json(*entry.end_time) : nlohmann::ordered_json(nullptr);
  json["duration"] = entry.duration;
  json["max_depth"] = entry.max_depth;
  json["avg_depth"] = entry.avg_depth ? nlohmann::ordered_json(*entry.avg_depth) : nlohmann::ordered_json(nullptr);
  json["record_address_start"] = byte_array(entry.record_address_start);
  json["record_address_end"] = byte_array(entry.record_address_end);
  json["depth_units"] = entry.depth_units;
  json["computer_mode"] = entry.computer_mode;
  json["manifest_version"] = entry.manifest_version;
  return json;
}

std::string write_manifest(const std::vector<ManifestEntry>& entries) {
  // Starting from an explicit array makes an empty list print as [] and not as null.
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const ManifestEntry& entry : entries) array.push_back(manifest_entry_json(entry));
  return engine::core::write_json(array);
}

ManifestBlock manifest_block_entries(std::span<const std::uint8_t> raw_reply) {
  ManifestBlock block;
  const auto payload = decode_strict_reply(raw_reply);
  if (!payload) {
    block.is_bad_frame = true;
    return block;
  }
  block.has_payload = !payload->empty();
  // Chunks start only at multiples of 32; a marker elsewhere is not searched for. With a 70-byte
  // payload the loop visits 0 and 32 and leaves the last 6 bytes.
  for (std::size_t at = 0; at + 32 <= payload->size(); at += 32) {
    if ((*payload)[at] != 0xA5 || (*payload)[at + 1] != 0xC4) continue;
    std::array<std::uint8_t, 32> entry{};
    std::copy_n(payload->begin() + static_cast<std::ptrdiff_t>(at), 32, entry.begin());
    block.entries.push_back(entry);
  }
  return block;
}

}  // namespace benthorix::computers::shearwater
