#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "computers/ble/bytes.hpp"
#include "computers/garmin/watch_file_entry.hpp"

// The pure steps of the watch's file services: the protobuf tunnel, FileSync replies and entries,
// the legacy directory and the legacy transfer's checks. No I/O here, so the fuzz build takes them.
namespace benthorix::computers::garmin::protocol {

using ble::Bytes;

// A parsed protobuf-tunnel payload.
struct TunnelChunk {
  std::uint16_t request_id = 0;
  std::uint32_t data_offset = 0;
  std::uint32_t total_length = 0;
  Bytes chunk;
  bool operator==(const TunnelChunk&) const = default;
};

// The tunnel payload the host sends: request id, offset 0, total L, chunk length L, the L bytes.
Bytes build_tunnel_payload(std::uint16_t request_id, std::span<const std::uint8_t> protobuf);
// Fails with "Protobuf tunnel payload too short" under 14 bytes; the chunk holds as many bytes as
// announced, but no more than the payload has.
std::expected<TunnelChunk, std::string> parse_tunnel_chunk(std::span<const std::uint8_t> payload);

// The bytes of one exchange collected so far; expected_total 0 is none yet.
struct ChunkCollector {
  Bytes collected;
  std::uint32_t expected_total = 0;
};
// The complete message once the expected total is reached; a chunk at offset 0 restarts, and one
// whose offset is not the count collected is ignored.
std::optional<Bytes> reassemble_chunks(ChunkCollector& collector, const TunnelChunk& chunk);

// The forms of a complete FileSync reply.
struct NoReply {
  bool operator==(const NoReply&) const = default;
};
struct EmptyReply {
  bool operator==(const EmptyReply&) const = default;
};
struct ListingPage {
  std::vector<FileSyncEntry> entries;
  std::uint64_t field_3 = 0;
  bool operator==(const ListingPage&) const = default;
};
struct DownloadGrant {
  std::uint32_t status = 0;
  std::uint32_t transfer_handle = 0;
  bool operator==(const DownloadGrant&) const = default;
};
struct SingleEntry {
  FileSyncEntry entry;
  bool operator==(const SingleEntry&) const = default;
};
using FileSyncReply = std::variant<NoReply, EmptyReply, ListingPage, DownloadGrant, SingleEntry>;

// Malformed protobuf is read up to the damage; the rest is ignored.
FileSyncReply parse_filesync_response(std::span<const std::uint8_t> reply);
FileSyncEntry parse_filesync_entry(std::span<const std::uint8_t> entry);
// Text decoded as UTF-8, each malformed sequence replaced by U+FFFD.
std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes);

// Type name "FIT_TYPE_4", or no type name and at least 3000 bytes; in their order.
std::vector<FileSyncEntry> select_dive_files(const std::vector<FileSyncEntry>& entries);
// {43: {9: [2: offset] 4: S 5: S}} with S = {1: fixed64 0, 2: fixed64 0}.
Bytes build_filesync_list_request(bool paged, std::uint32_t offset);

// Unix seconds of a FileSync file: the FIT seconds in key_a's high half.
std::int64_t filesync_unix_time(const FileSyncEntry& entry);
// "[garmin] listing: ..." with the dive time span and the histogram over every listed file.
std::string listing_summary_line(const std::vector<FileSyncEntry>& listed, const std::vector<FileSyncEntry>& dives);
// The warn line when more than 4 files gave fewer than 2 dives.
std::optional<std::string> listing_warning_line(std::size_t listed, std::size_t dives);

// The 16-byte records of a legacy directory file; fails with "Directory length {} is not a
// multiple of 16".
std::expected<std::vector<LegacyDirectoryEntry>, std::string> parse_legacy_directory(std::span<const std::uint8_t> directory);
// Records of data type 128 and sub type 4, newest first (stable).
std::vector<LegacyDirectoryEntry> legacy_dive_files(std::vector<LegacyDirectoryEntry> records);

// The legacy transfer's state between messages.
struct FileTransferState {
  Bytes received;
  bool is_size_known = false;
  std::uint32_t size = 0;
  std::uint16_t running_crc = 0;
  bool is_done = false;
};
// The 13-byte `DownloadRequest` payload for a file index.
Bytes build_download_request(std::uint16_t file_index);
// A `Response` during a transfer: ignored unless it answers 5002; fails with the texts of a short
// payload, a rejection or a file that is not ready. A size of 0 is done.
std::expected<void, std::string> take_transfer_response(FileTransferState& state, std::span<const std::uint8_t> payload);
// One `FileTransferData` payload checked (offset, running CRC) and kept; the byte count to
// acknowledge. A chunk that fails keeps nothing.
std::expected<std::uint32_t, std::string> take_transfer_chunk(FileTransferState& state, std::span<const std::uint8_t> payload);
// The 8-byte acknowledgement: 5004, 0, 0, the bytes received so far.
Bytes build_chunk_acknowledgement(std::uint32_t received);

}  // namespace benthorix::computers::garmin::protocol
