#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace benthorix::computers::garmin {

// A file listed by the watch's FileSync service.
struct FileSyncEntry {
  std::vector<std::uint8_t> raw_entry;  // the entry message exactly as received
  std::uint64_t key_a = 0;              // its high 32 bits are the file's time in FIT seconds
  std::uint64_t key_b = 0;
  std::string type_name;
  std::uint32_t type_code = 0;
  std::uint32_t size = 0;  // bytes
  std::uint32_t entry_field_5 = 0;
  bool operator==(const FileSyncEntry&) const = default;
};

// A 16-byte record of the watch's legacy directory file.
struct LegacyDirectoryEntry {
  std::uint16_t file_index = 0;
  std::uint8_t data_type = 0;
  std::uint8_t sub_type = 0;
  std::uint16_t file_number = 0;
  std::uint8_t flags = 0;
  std::uint32_t size = 0;       // bytes
  std::uint32_t timestamp = 0;  // FIT seconds
  bool operator==(const LegacyDirectoryEntry&) const = default;
};

// One listed watch file, in either form.
using WatchFileEntry = std::variant<FileSyncEntry, LegacyDirectoryEntry>;

}  // namespace benthorix::computers::garmin
