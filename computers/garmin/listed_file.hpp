#pragma once

#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "computers/garmin/protocol/watch_link.hpp"
#include "computers/garmin/watch_file_entry.hpp"

namespace benthorix::computers::garmin {

// The dive pairs of a downloaded file: none, with a warning, when it is not a FIT file; a FileSync
// file's pairs carry its manifest ids and record address. Fails with the FIT decoder's text.
std::expected<std::vector<nlohmann::json>, std::string> listed_file_pairs(const WatchFileEntry& entry,
                                                                          std::span<const std::uint8_t> content);
// `filesync_download` of the file, then its dive pairs.
asio::awaitable<protocol::LinkResult<std::vector<nlohmann::json>>> download_listed_file(protocol::WatchLink& link,
                                                                                      const WatchFileEntry& entry);

}  // namespace benthorix::computers::garmin
