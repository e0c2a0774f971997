// A manifest reply frame from a dive computer through the strict reading, the chunking into
// entries and the entry parser; the written manifest must read back as a JSON array.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "computers/shearwater/manifest_entry.hpp"
#include "engine/input/json_text.hpp"

namespace shearwater = benthorix::computers::shearwater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto block = shearwater::manifest_block_entries(std::span<const std::uint8_t>(data, size));
  std::vector<shearwater::ManifestEntry> entries;
  for (const auto& raw : block.entries) entries.push_back(shearwater::parse_manifest_entry(raw));
  const auto read = benthorix::engine::input::parse_json_text(shearwater::write_manifest(entries));
  if (!read || !read->is_array() || read->size() != entries.size()) __builtin_trap();
  return 0;
}
