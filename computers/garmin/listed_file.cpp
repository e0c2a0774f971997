/*
 * Turns one file of the watch into dive pairs: the downloaded bytes are checked for the FIT mark,
 * decoded and shaped as JSON. An empty list is a normal outcome for a file that is not FIT, while
 * an error text means that the transfer or the decoding failed.
 */
#include "computers/garmin/listed_file.hpp"

#include <fmt/format.h>

#include "computers/garmin/dive_records.hpp"
#include "computers/garmin/fit_dives.hpp"
#include "computers/garmin/garmin_manifest.hpp"
#include "computers/garmin/protocol/watch_files.hpp"
#include "shell/core/log/logger.hpp"

namespace benthorix::computers::garmin {

std::expected<std::vector<nlohmann::json>, std::string> listed_file_pairs(const WatchFileEntry& entry,
                                                                          std::span<const std::uint8_t> content) {
  // A FIT header has ".FIT" at bytes 8 to 11. The size is tested first, so a shorter file is not
  // read past its end.
  const bool is_fit = content.size() >= 12 && content[8] == '.' && content[9] == 'F' && content[10] == 'I' && content[11] == 'T';
  if (!is_fit) {
    shell::log::log_warn("benthorix_lib::garmin",
                         fmt::format("[garmin] {} is not a FIT file ({} B); skipping (not a dive)", listed_file_id(entry),
                                     content.size()));
    return std::vector<nlohmann::json>{};
  }
  auto parsed = parse_fit_dives(content);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  const auto* legacy = std::get_if<LegacyDirectoryEntry>(&entry);
  // A FileSync file has no index, so 0 stands in and the manifest ids are then set from its keys.
  nlohmann::json pairs = fit_dive_to_pair(*parsed, legacy ? legacy->file_index : std::uint16_t{0});
  if (const auto* listed = std::get_if<FileSyncEntry>(&entry)) garmin_manifest_entries(pairs, listed->key_a, listed->key_b);
  if (!pairs.is_array()) return std::vector<nlohmann::json>{};
  return std::vector<nlohmann::json>(pairs.begin(), pairs.end());
}

asio::awaitable<protocol::LinkResult<std::vector<nlohmann::json>>> download_listed_file(protocol::WatchLink& link,
                                                                                      const WatchFileEntry& entry) {
  auto content = co_await protocol::filesync_download(link, entry);
  if (!content) co_return std::unexpected(std::move(content.error()));
  co_return listed_file_pairs(entry, *content);
}

}  // namespace benthorix::computers::garmin
