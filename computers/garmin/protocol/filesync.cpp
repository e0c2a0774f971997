/*
 * Builds and reads the payloads for listing and downloading watch files, without any I/O of its
 * own. For FileSync, a request is wrapped in a tunnel payload; reply chunks are parsed, joined by
 * reassemble_chunks and read by parse_filesync_response, and select_dive_files picks the dives
 * from the entries. For files known by index, a directory of 16-byte records is read, and a
 * FileTransferState carries the size, CRC and bytes from one response or chunk to the next.
 * Numbers outside protobuf are little-endian.
 */
#include "computers/garmin/protocol/filesync.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "computers/garmin/crc16.hpp"
#include "computers/garmin/protocol/protobuf.hpp"

namespace benthorix::computers::garmin::protocol {
namespace {

// Request id (2 bytes), data offset (4), total length (4) and chunk length (4).
constexpr std::size_t kTunnelHeader = 14;
// The start of FIT time in Unix seconds, added to a FIT timestamp to get Unix time.
constexpr std::int64_t kFitEpochUnix = 631'065'600;

void put_u16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put_u32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
// Does no bounds check, like u32_at: the caller makes sure the bytes are there.
std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Goes from the highest byte down: 01 02 00 00 gives 0x0201, which is 513.
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// Fields 1 and 2 of a pair message such as an entry's id.
std::pair<std::uint64_t, std::uint64_t> read_pair(std::span<const std::uint8_t> bytes) {
  // A missing field stays 0, and of a repeated one the last counts.
  std::pair<std::uint64_t, std::uint64_t> pair{0, 0};
  ProtobufReader reader{bytes};
  while (const auto field = read_protobuf_field(reader)) {
    if (field->number == 1) pair.first = field_number_value(*field);
    if (field->number == 2) pair.second = field_number_value(*field);
  }
  return pair;
}

ListingPage read_listing_page(std::span<const std::uint8_t> bytes) {
  ListingPage page;
  ProtobufReader reader{bytes};
  while (const auto field = read_protobuf_field(reader)) {
    // A field with the right number but another wire type is skipped; entries keep their order.
    if (field->number == 4 && field->wire_type == 2) page.entries.push_back(parse_filesync_entry(field->bytes));
    if (field->number == 3 && field->wire_type == 0) page.field_3 = field->value;
  }
  return page;
}

DownloadGrant read_grant(std::span<const std::uint8_t> bytes) {
  DownloadGrant grant;
  ProtobufReader reader{bytes};
  while (const auto field = read_protobuf_field(reader)) {
    if (field->number == 1) grant.status = static_cast<std::uint32_t>(field_number_value(*field));
    if (field->number == 3) grant.transfer_handle = static_cast<std::uint32_t>(field_number_value(*field));
  }
  return grant;
}

}  // namespace

Bytes build_tunnel_payload(std::uint16_t request_id, std::span<const std::uint8_t> protobuf) {
  Bytes payload;
  payload.reserve(kTunnelHeader + protobuf.size());
  put_u16(payload, request_id);
  // The message goes out as one chunk, so the offset is 0 and both lengths are equal: 5 bytes of
  // protobuf make a payload of 19.
  put_u32(payload, 0);
  put_u32(payload, static_cast<std::uint32_t>(protobuf.size()));
  put_u32(payload, static_cast<std::uint32_t>(protobuf.size()));
  payload.insert(payload.end(), protobuf.begin(), protobuf.end());
  return payload;
}

std::expected<TunnelChunk, std::string> parse_tunnel_chunk(std::span<const std::uint8_t> payload) {
  if (payload.size() < kTunnelHeader) return std::unexpected("Protobuf tunnel payload too short");
  TunnelChunk chunk;
  chunk.request_id = u16_at(payload, 0);
  chunk.data_offset = u32_at(payload, 2);
  chunk.total_length = u32_at(payload, 6);
  const std::size_t announced = u32_at(payload, 10);
  // The announced length is capped at what arrived: a 20-byte payload announcing 50 gives 6 bytes.
  const std::size_t length = std::min(announced, payload.size() - kTunnelHeader);
  chunk.chunk.assign(payload.begin() + kTunnelHeader, payload.begin() + static_cast<std::ptrdiff_t>(kTunnelHeader + length));
  return chunk;
}

std::optional<Bytes> reassemble_chunks(ChunkCollector& collector, const TunnelChunk& chunk) {
  // Offset 0 starts a new message and drops what an unfinished one had gathered.
  if (chunk.data_offset == 0) {
    collector.collected.clear();
    collector.expected_total = chunk.total_length;
  }
  // Chunks must join without a gap: with 100 bytes held, only offset 100 continues the message.
  // Another offset is ignored and the bytes held stay.
  if (chunk.data_offset != collector.collected.size()) return std::nullopt;
  collector.collected.insert(collector.collected.end(), chunk.chunk.begin(), chunk.chunk.end());
  // A total of 0 never completes. Bytes past the total are cut off: with 10 expected, 8 held and a
  // chunk of 4, the message is the first 10.
  if (collector.expected_total == 0 || collector.collected.size() < collector.expected_total) return std::nullopt;
  Bytes message(collector.collected.begin(), collector.collected.begin() + collector.expected_total);
  collector.collected.clear();
  collector.expected_total = 0;
  return message;
}

FileSyncReply parse_filesync_response(std::span<const std::uint8_t> reply) {
  ProtobufReader top{reply};
  std::optional<ProtobufField> field43;
  while (const auto field = read_protobuf_field(top)) {
    // The first length-delimited field 43 is the one read. Without it the answer is NoReply; with
    // it but no known field inside, EmptyReply.
    if (field->number == 43 && field->wire_type == 2) {
      field43 = field;
      break;
    }
  }
  if (!field43) return NoReply{};
  ProtobufReader inner{field43->bytes};
  while (const auto field = read_protobuf_field(inner)) {
    if (field->number == 2) return read_grant(field->bytes);
    if (field->number == 10) return read_listing_page(field->bytes);
    if (field->number == 12) return SingleEntry{parse_filesync_entry(field->bytes)};
  }
  return EmptyReply{};
}

FileSyncEntry parse_filesync_entry(std::span<const std::uint8_t> bytes) {
  FileSyncEntry entry;
  // The verbatim copy also keeps the fields that the switch below ignores.
  entry.raw_entry.assign(bytes.begin(), bytes.end());
  ProtobufReader reader{bytes};
  while (const auto field = read_protobuf_field(reader)) {
    switch (field->number) {
      case 1: {
        std::tie(entry.key_a, entry.key_b) = read_pair(field->bytes);
        break;
      }
      case 2: {
        // A repeated field 2 replaces the whole type, so the name of one is not mixed with the
        // code of another.
        entry.type_name.clear();
        entry.type_code = 0;
        ProtobufReader type{field->bytes};
        while (const auto sub = read_protobuf_field(type)) {
          if (sub->number == 2) entry.type_name = sub->wire_type == 2 ? decode_utf8_lossy(sub->bytes) : std::string();
          if (sub->number == 3) entry.type_code = static_cast<std::uint32_t>(field_number_value(*sub));
        }
        break;
      }
      case 3:
        entry.size = static_cast<std::uint32_t>(field_number_value(*field));
        break;
      case 5:
        entry.entry_field_5 = static_cast<std::uint32_t>(field_number_value(*field));
        break;
      default:
        break;
    }
  }
  return entry;
}

// An invalid sequence gives one replacement character for its lead byte and the continuation bytes
// that fitted, and decoding resumes at the first byte that did not. E2 82 41 becomes one
// replacement and then "A".
std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  std::string text;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::uint8_t lead = bytes[at];
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // The narrower second-byte ranges keep out overlong forms (E0, F0), surrogates (ED) and
      // values above U+10FFFF (F4).
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // A stray continuation byte, C0, C1 or F5 and above cannot start a character, so that one byte
    // is replaced.
    if (length == 0) {
      text += kReplacement;
      ++at;
      continue;
    }
    std::size_t good = 1;
    while (good < length && at + good < bytes.size()) {
      const std::uint8_t next = bytes[at + good];
      const bool fits = good == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
      if (!fits) break;
      ++good;
    }
    if (good == length) {
      text.append(reinterpret_cast<const char*>(bytes.data() + at), length);
    } else {
      text += kReplacement;
    }
    at += good;
  }
  return text;
}

std::vector<FileSyncEntry> select_dive_files(const std::vector<FileSyncEntry>& entries) {
  std::vector<FileSyncEntry> dives;
  for (const auto& entry : entries) {
    // A named type must match exactly, whatever the size. Without a name the size decides, and
    // 3000 itself is enough.
    if (entry.type_name == "FIT_TYPE_4" || (entry.type_name.empty() && entry.size >= 3000)) dives.push_back(entry);
  }
  return dives;
}

Bytes build_filesync_list_request(bool paged, std::uint32_t offset) {
  // Two fixed 64-bit zeros: tag 0x09 is field 1 and 0x11 is field 2, the same fields as in an
  // entry's key pair.
  const Bytes s = {0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes inner;
  if (paged) {
    // Field 2 as a varint, seven bits a byte, lowest first, the high bit set on all but the last:
    // offset 300 becomes AC 02. An unpaged request leaves the field out.
    inner.push_back(0x10);
    std::uint64_t value = offset;
    while (value >= 0x80) {
      inner.push_back(static_cast<std::uint8_t>(value | 0x80));
      value >>= 7;
    }
    inner.push_back(static_cast<std::uint8_t>(value));
  }
  write_protobuf_field(inner, 4, s);
  write_protobuf_field(inner, 5, s);
  return wrap_in_field43(9, inner);
}

std::int64_t filesync_unix_time(const FileSyncEntry& entry) {
  // The upper half of key_a counts seconds of FIT time: 100 there gives 631065700.
  return static_cast<std::int64_t>(entry.key_a >> 32) + kFitEpochUnix;
}

std::string listing_summary_line(const std::vector<FileSyncEntry>& listed, const std::vector<FileSyncEntry>& dives) {
  // The span covers the dives only, while the buckets count every listed file. Without dives both
  // ends read None.
  std::optional<std::int64_t> earliest, latest;
  for (const auto& dive : dives) {
    const std::int64_t time = filesync_unix_time(dive);
    if (!earliest || time < *earliest) earliest = time;
    if (!latest || time > *latest) latest = time;
  }
  const auto option = [](const std::optional<std::int64_t>& value) {
    return value ? fmt::format("Some({})", *value) : std::string("None");
  };
  std::map<std::tuple<std::uint8_t, std::uint32_t, bool>, std::size_t> buckets;
  for (const auto& entry : listed) {
    // The map is ordered by key, so the text does not depend on the order of the listing.
    ++buckets[{static_cast<std::uint8_t>(entry.key_a >> 56), entry.type_code, !entry.type_name.empty()}];
  }
  std::string histogram = "{";
  for (const auto& [key, count] : buckets) {
    if (histogram.size() > 1) histogram += ", ";
    histogram += fmt::format("({}, {}, {}): {}", std::get<0>(key), std::get<1>(key), std::get<2>(key), count);
  }
  histogram += "}";
  return fmt::format("[garmin] listing: {} file(s) \u2192 {} dive(s); dive time span unix {}..{}; buckets (id1_top, code, named)\u2192count: {}",
                     listed.size(), dives.size(), option(earliest), option(latest), histogram);
}

std::optional<std::string> listing_warning_line(std::size_t listed, std::size_t dives) {
  // Five files with one dive give the warning; four files, or two dives, do not.
  if (listed <= 4 || dives >= 2) return std::nullopt;
  return fmt::format("[garmin] only {} dive(s) from {} files \u2014 dive classification may be off; see the bucket histogram above",
                     dives, listed);
}

std::expected<std::vector<LegacyDirectoryEntry>, std::string> parse_legacy_directory(std::span<const std::uint8_t> directory) {
  // Checked first, so that the fixed offsets below stay inside each record. An empty directory
  // passes and gives no records.
  if (directory.size() % 16 != 0) {
    return std::unexpected(fmt::format("Directory length {} is not a multiple of 16", directory.size()));
  }
  std::vector<LegacyDirectoryEntry> records;
  records.reserve(directory.size() / 16);
  for (std::size_t at = 0; at < directory.size(); at += 16) {
    const auto record = directory.subspan(at, 16);
    // Byte 6 of the record is not read.
    records.push_back({u16_at(record, 0), record[2], record[3], u16_at(record, 4), record[7], u32_at(record, 8),
                       u32_at(record, 12)});
  }
  return records;
}

std::vector<LegacyDirectoryEntry> legacy_dive_files(std::vector<LegacyDirectoryEntry> records) {
  std::erase_if(records, [](const LegacyDirectoryEntry& r) { return r.data_type != 128 || r.sub_type != 4; });
  // Newest first; records with equal timestamps stay in directory order.
  std::stable_sort(records.begin(), records.end(),
                   [](const LegacyDirectoryEntry& a, const LegacyDirectoryEntry& b) { return a.timestamp > b.timestamp; });
  return records;
}

Bytes build_download_request(std::uint16_t file_index) {
  Bytes payload;
  payload.reserve(13);
  put_u16(payload, file_index);
  put_u32(payload, 0);
  payload.push_back(1);
  put_u16(payload, 0);
  put_u32(payload, 0);
  return payload;
}

std::expected<void, std::string> take_transfer_response(FileTransferState& state, std::span<const std::uint8_t> payload) {
  if (payload.size() < 3) return std::unexpected("Response payload too short");
  // A response to another message is accepted without touching the state.
  if (u16_at(payload, 0) != 5002) return {};
  const std::uint8_t status = payload[2];
  // Tested before the longer size check, so that a refusal of only three bytes still reports its
  // status.
  if (status >= 1 && status <= 5) return std::unexpected(fmt::format("Download request rejected (status {})", status));
  if (payload.size() < 8) return std::unexpected("Download status payload too short");
  if (payload[3] != 0) return std::unexpected(fmt::format("Download not ready (download status {})", payload[3]));
  state.size = u32_at(payload, 4);
  state.is_size_known = true;
  // An empty file is complete at once, with no chunk to wait for.
  if (state.size == 0) state.is_done = true;
  return {};
}

std::expected<std::uint32_t, std::string> take_transfer_chunk(FileTransferState& state, std::span<const std::uint8_t> payload) {
  if (payload.size() < 7) return std::unexpected("FileTransferData payload too short");
  // Bytes 1 and 2 hold the CRC, 3 to 6 the offset, and the data starts at 7. The state changes
  // only after both checks pass, so a refused chunk leaves it as it was.
  const std::uint16_t chunk_crc = u16_at(payload, 1);
  const std::uint32_t offset = u32_at(payload, 3);
  const auto received = static_cast<std::uint32_t>(state.received.size());
  if (offset != received) return std::unexpected(fmt::format("Chunk offset mismatch: expected {}, got {}", received, offset));
  const auto data = payload.subspan(7);
  // The CRC runs on across chunks: each one starts from the value of the last accepted chunk, so
  // it covers the file up to here.
  const std::uint16_t computed = crc16(data, state.running_crc);
  if (computed != chunk_crc) {
    return std::unexpected(
        fmt::format("Chunk CRC mismatch at offset {}: expected {:#06x}, computed {:#06x}", offset, chunk_crc, computed));
  }
  state.running_crc = chunk_crc;
  state.received.insert(state.received.end(), data.begin(), data.end());
  // An empty chunk also ends the transfer, even when the size is not known.
  if ((state.is_size_known && state.received.size() >= state.size) || data.empty()) state.is_done = true;
  return static_cast<std::uint32_t>(state.received.size());
}

Bytes build_chunk_acknowledgement(std::uint32_t received) {
  Bytes payload;
  payload.reserve(8);
  // 5004 goes out as 8C 13, so with 512 bytes received the payload is 8C 13 00 00 00 02 00 00.
  put_u16(payload, 5004);
  payload.push_back(0);
  payload.push_back(0);
  put_u32(payload, received);
  return payload;
}

}  // namespace benthorix::computers::garmin::protocol
