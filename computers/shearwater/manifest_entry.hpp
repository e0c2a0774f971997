#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "computers/records/manifest_entry.hpp"

// The manifest of stored dives: raw 32-byte entries from the manifest replies as `ManifestEntry`s.
// Pure: no Asio, so the fuzz build compiles these files alone.
namespace benthorix::computers::shearwater {

// The record both vendors fill; here every optional value is present.
using records::ManifestEntry;

// One raw entry (32 bytes, big-endian fields) as a ManifestEntry. Never fails.
ManifestEntry parse_manifest_entry(std::span<const std::uint8_t, 32> raw);

// The entry as JSON with its twelve keys in their fixed order.
nlohmann::ordered_json manifest_entry_json(const ManifestEntry& entry);
// The get_manifest answer: the entries in order, as compact JSON text.
std::string write_manifest(const std::vector<ManifestEntry>& entries);

// What one complete manifest reply gives: a bad frame, a reply without payload, or the 32-byte
// chunks that begin A5 C4 (a short tail and other chunks are skipped).
struct ManifestBlock {
  bool is_bad_frame = false;
  bool has_payload = false;
  std::vector<std::array<std::uint8_t, 32>> entries;
};
ManifestBlock manifest_block_entries(std::span<const std::uint8_t> raw_reply);

}  // namespace benthorix::computers::shearwater
