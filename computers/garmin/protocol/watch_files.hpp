#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "computers/garmin/protocol/filesync.hpp"
#include "computers/garmin/protocol/watch_link.hpp"
#include "shell/core/runtime/asio.hpp"

// The watch's files over a ready link: the protobuf tunnel, the FileSync listing with its legacy
// fallback, the legacy transfer and the download.
namespace benthorix::computers::garmin::protocol {

// One `ProtobufRequest` carrying `protobuf` whole, under the link's next request id.
asio::awaitable<LinkResult<>> send_protobuf_request(WatchLink& link, const Bytes& protobuf);
// A tunnel message from the watch: parsed, acknowledged at once, then collected; the complete
// protobuf message once it is.
asio::awaitable<LinkResult<std::optional<Bytes>>> receive_tunnel_message(WatchLink& link, const GfdiMessage& message,
                                                                         ChunkCollector& collector);
// Every entry the FileSync service lists, paging until a page adds nothing; fails with "FileSync
// listing timed out" past `limit` or with the first read or send error.
asio::awaitable<LinkResult<std::vector<FileSyncEntry>>> filesync_list_pages(WatchLink& link,
                                                                           std::chrono::milliseconds limit);
// A listed file's bytes: a legacy entry by the legacy transfer (150 s) and a `Message5008`, a
// FileSync entry over the tunnel and the data service (300 s), inflated.
asio::awaitable<LinkResult<Bytes>> filesync_download(WatchLink& link, const WatchFileEntry& entry);
// The watch's dive files, newest first: by FileSync, or else from the legacy directory file.
asio::awaitable<LinkResult<std::vector<WatchFileEntry>>> list_watch_files(WatchLink& link);
// The bytes of a file read with the legacy transfer; fails with "File {} download timed out" past
// `limit`, or with the transfer's own texts.
asio::awaitable<LinkResult<Bytes>> receive_file_transfer(WatchLink& link, std::uint16_t file_index,
                                                         std::chrono::milliseconds limit);
// A listed file's bytes: a legacy entry by the legacy transfer (150 s) and a `Message5008`, a
// FileSync entry over the tunnel and the data service (300 s), inflated.
asio::awaitable<LinkResult<Bytes>> filesync_download(WatchLink& link, const WatchFileEntry& entry);

}  // namespace benthorix::computers::garmin::protocol
