/*
 * Builds the ids and record addresses by which watch files are known in dive manifests. The id
 * text of a FileSync file comes from one helper, both for a listing and for the dives read from
 * the file, so the two agree.
 */
#include "computers/garmin/garmin_manifest.hpp"

#include <fmt/format.h>

namespace benthorix::computers::garmin {
namespace {

std::string filesync_id(std::uint64_t key_a, std::uint64_t key_b) { return fmt::format("garmin2-{:016x}{:016x}", key_a, key_b); }

}  // namespace

std::string listed_file_id(const WatchFileEntry& entry) {
  if (const auto* listed = std::get_if<FileSyncEntry>(&entry)) return filesync_id(listed->key_a, listed->key_b);
  return fmt::format("garmin-{}-0", std::get<LegacyDirectoryEntry>(entry).file_index);
}

std::array<std::uint8_t, 16> filesync_record_address(std::uint64_t key_a, std::uint64_t key_b) {
  std::array<std::uint8_t, 16> address{};
  for (int i = 0; i < 8; ++i) {
    // For key_a 0x0102030405060708, index 0 holds 08 and index 7 holds 01; key_b starts at index
    // 8.
    address[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(key_a >> (8 * i));
    address[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(key_b >> (8 * i));
  }
  return address;
}

void garmin_manifest_entries(nlohmann::json& pairs, std::uint64_t key_a, std::uint64_t key_b) {
  if (!pairs.is_array()) return;
  nlohmann::json address = nlohmann::json::array();
  for (const std::uint8_t byte : filesync_record_address(key_a, key_b)) address.push_back(static_cast<std::int64_t>(byte));
  const std::string id = filesync_id(key_a, key_b);
  for (std::size_t n = 0; n < pairs.size(); ++n) {
    auto& element = pairs[n];
    if (!element.is_object() || !element.contains("manifest")) continue;
    auto& manifest = element["manifest"];
    if (!manifest.is_object()) continue;
    // The suffix is the position in the array, and skipped elements count: if element 1 has no
    // manifest, the next one still gets "-2".
    manifest["id"] = n == 0 ? id : fmt::format("{}-{}", id, n);
    manifest["record_address_start"] = address;
    manifest["record_address_end"] = address;
  }
}

}  // namespace benthorix::computers::garmin
