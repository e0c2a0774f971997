/*
 * Lists a watch's files and fetches their bytes over one link, by FileSync or by the legacy
 * transfer. Each exchange sends a request and then loops on read_gfdi_frames until its own state
 * is complete, a step fails or a deadline passes; other messages go to answer_watch_message on the
 * way, so the watch still gets its answers. The variant type of the entries from list_watch_files
 * later tells filesync_download which way to use. The loops read the link's frames themselves and
 * share its request id and data handle, so two of these calls must not overlap on one link.
 */
#include "computers/garmin/protocol/watch_files.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "computers/ble/deadline.hpp"
#include "computers/garmin/protocol/filesync_download.hpp"
#include "computers/garmin/zlib_inflate.hpp"
#include "shell/core/log/logger.hpp"

namespace benthorix::computers::garmin::protocol {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLogTarget = "benthorix_lib::garmin::protocol";
// Compared before the offset grows: at 19,900 the listing still asks for 20,000, and the page
// taken at that offset is the last.
constexpr std::uint32_t kLastPagingOffset = 19'999;

bool is_tunnel_message(const GfdiMessage& message) {
  return message.kind == GfdiMessageKind::ProtobufRequest || message.kind == GfdiMessageKind::ProtobufResponse;
}

}  // namespace

// `protobuf` is held by reference while the send is suspended, so a temporary argument works only
// when the call is awaited in the same expression, as the callers here do.
asio::awaitable<LinkResult<>> send_protobuf_request(WatchLink& link, const Bytes& protobuf) {
  // The id is taken before the send can suspend, so a failed send uses it up as well; after 65535
  // the cast wraps it to 0.
  const std::uint16_t request_id = link.next_request_id;
  link.next_request_id = static_cast<std::uint16_t>(link.next_request_id + 1);
  co_return co_await send_gfdi_message(link, GfdiMessageKind::ProtobufRequest, 0,
                                       build_tunnel_payload(request_id, protobuf));
}

asio::awaitable<LinkResult<std::optional<Bytes>>> receive_tunnel_message(WatchLink& link, const GfdiMessage& message,
                                                                         ChunkCollector& collector) {
  auto chunk = parse_tunnel_chunk(message.payload);
  if (!chunk) co_return std::unexpected(std::move(chunk.error()));
  // Acknowledging comes before collecting, so a chunk the collector then ignores is still
  // acknowledged. A chunk that does not parse ends the call with no acknowledgement.
  if (auto acknowledged = co_await acknowledge_message(link, message.kind, message.id, *chunk); !acknowledged) {
    co_return std::unexpected(std::move(acknowledged.error()));
  }
  co_return reassemble_chunks(collector, *chunk);
}

asio::awaitable<LinkResult<std::vector<FileSyncEntry>>> filesync_list_pages(WatchLink& link,
                                                                           std::chrono::milliseconds limit) {
  if (auto sent = co_await send_protobuf_request(link, build_filesync_list_request(false, 0)); !sent) {
    co_return std::unexpected(std::move(sent.error()));
  }
  // The deadline is looked at only between reads, so the last wait can carry the call past
  // `limit`.
  const auto deadline = ble::Deadline::after(*link.clock, limit);
  // Keyed by both ids: an entry that turns up on several pages is kept once, and the result comes
  // out in ascending key order.
  std::map<std::pair<std::uint64_t, std::uint64_t>, FileSyncEntry> entries;
  std::uint32_t offset = 0;
  ChunkCollector collector;
  for (;;) {
    if (deadline.has_passed(*link.clock)) co_return std::unexpected("FileSync listing timed out");
    auto event = co_await read_gfdi_frames(link, 8s);
    if (!event) co_return std::unexpected(std::move(event.error()));
    const auto* message = std::get_if<GfdiMessage>(&*event);
    if (!message) continue;
    if (!is_tunnel_message(*message)) {
      if (auto answered = co_await answer_watch_message(link, *message); !answered) {
        co_return std::unexpected(std::move(answered.error()));
      }
      continue;
    }
    auto reply = co_await receive_tunnel_message(link, *message, collector);
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // An empty optional means the message still lacks chunks; the collector keeps what it has for
    // the next round.
    if (!*reply) continue;
    auto parsed = parse_filesync_response(**reply);
    auto* page = std::get_if<ListingPage>(&parsed);
    if (!page) continue;
    bool is_new = false;
    for (auto& entry : page->entries) {
      const std::pair key{entry.key_a, entry.key_b};
      // try_emplace keeps the first entry of a key and leaves a repeated one unmoved. With `|=`
      // one new entry is enough to mark the page as new, whatever follows it.
      is_new |= entries.try_emplace(key, std::move(entry)).second;
    }
    // An empty page and a page of known entries both end the paging. The offset grows by a fixed
    // 100, however many entries the page held.
    if (!is_new || offset > kLastPagingOffset) break;
    offset += 100;
    if (auto sent = co_await send_protobuf_request(link, build_filesync_list_request(true, offset)); !sent) {
      co_return std::unexpected(std::move(sent.error()));
    }
  }
  shell::log::log_info(kLogTarget, fmt::format("[garmin] FileSync listing: {} file(s) (paged to offset {})",
                                               entries.size(), offset));
  std::vector<FileSyncEntry> listed;
  listed.reserve(entries.size());
  for (auto& [key, entry] : entries) listed.push_back(std::move(entry));
  co_return listed;
}

asio::awaitable<LinkResult<std::vector<WatchFileEntry>>> list_watch_files(WatchLink& link) {
  auto listed = co_await filesync_list_pages(link, 60s);
  std::vector<WatchFileEntry> files;
  // A listing that succeeds without any dives returns an empty list from this branch; only a
  // failed one goes on to the legacy directory.
  if (listed) {
    auto dives = select_dive_files(*listed);
    // The listing arrives in ascending key order, so newest first depends on this sort; entries
    // with equal key_a keep their order.
    std::stable_sort(dives.begin(), dives.end(),
                     [](const FileSyncEntry& a, const FileSyncEntry& b) { return a.key_a > b.key_a; });
    shell::log::log_info(kLogTarget, listing_summary_line(*listed, dives));
    if (auto warning = listing_warning_line(listed->size(), dives.size())) shell::log::log_warn(kLogTarget, *warning);
    files.reserve(dives.size());
    for (auto& dive : dives) files.emplace_back(std::move(dive));
    co_return files;
  }
  shell::log::log_info(kLogTarget, fmt::format("[garmin] FileSync v2 listing failed ({}); trying legacy directory",
                                               listed.error()));
  // The legacy directory is itself a file, read from index 0 with the ordinary transfer.
  auto directory = co_await receive_file_transfer(link, 0, 30s);
  if (!directory) co_return std::unexpected(std::move(directory.error()));
  auto records = parse_legacy_directory(*directory);
  if (!records) co_return std::unexpected(std::move(records.error()));
  for (auto& record : legacy_dive_files(std::move(*records))) files.emplace_back(record);
  co_return files;
}

asio::awaitable<LinkResult<Bytes>> receive_file_transfer(WatchLink& link, std::uint16_t file_index,
                                                         std::chrono::milliseconds limit) {
  if (auto sent = co_await send_gfdi_message(link, GfdiMessageKind::DownloadRequest, 0, build_download_request(file_index));
      !sent) {
    co_return std::unexpected(std::move(sent.error()));
  }
  const auto deadline = ble::Deadline::after(*link.clock, limit);
  FileTransferState state;
  // Either take function can finish the state: a response announcing size 0 ends the transfer
  // without a chunk, and an empty chunk ends one whose announced size was not reached.
  while (!state.is_done) {
    if (deadline.has_passed(*link.clock)) co_return std::unexpected(fmt::format("File {} download timed out", file_index));
    auto event = co_await read_gfdi_frames(link, 15s);
    if (!event) co_return std::unexpected(std::move(event.error()));
    const auto* message = std::get_if<GfdiMessage>(&*event);
    if (!message) continue;
    if (message->kind == GfdiMessageKind::Response) {
      if (auto taken = take_transfer_response(state, message->payload); !taken) co_return std::unexpected(taken.error());
    } else if (message->kind == GfdiMessageKind::FileTransferData) {
      auto received = take_transfer_chunk(state, message->payload);
      if (!received) co_return std::unexpected(std::move(received.error()));
      // Sent only for a chunk that passed its checks, and it names the bytes received so far: 400,
      // 800 and 1000 for a 1000-byte file in 400-byte chunks.
      if (auto sent = co_await send_cobs_frame(
              link, build_gfdi_message(GfdiMessageKind::Response, 0, build_chunk_acknowledgement(*received)));
          !sent) {
        co_return std::unexpected(std::move(sent.error()));
      }
    } else if (auto answered = co_await answer_watch_message(link, *message); !answered) {
      co_return std::unexpected(std::move(answered.error()));
    }
  }
  co_return std::move(state.received);
}

namespace {

asio::awaitable<LinkResult<Bytes>> download_legacy(WatchLink& link, std::uint16_t file_index) {
  // A failed transfer returns before Message5008, which is sent only for a file that arrived
  // whole.
  auto file = co_await receive_file_transfer(link, file_index, 150s);
  if (!file) co_return std::unexpected(std::move(file.error()));
  // The index goes low byte first, so file 9 gives 9, 0, 0x10.
  const Bytes done = {static_cast<std::uint8_t>(file_index), static_cast<std::uint8_t>(file_index >> 8), 0x10};
  auto closed = co_await send_gfdi_message(link, GfdiMessageKind::Message5008, 0, done);
  (void)closed;  // the file is ours either way
  co_return std::move(*file);
}

asio::awaitable<LinkResult<Bytes>> download_filesync(WatchLink& link, const FileSyncEntry& listed) {
  // The error returns below leave the handle as it is, so one left by a failed download is dropped
  // before this download starts.
  link.rx.data_handle.reset();
  FileSyncDownloadState state;
  shell::log::log_info(kLogTarget, fmt::format("[garmin] FileSync download: id {:x}/{:x}, {} B listed", listed.key_a,
                                               listed.key_b, listed.size));
  if (auto sent = co_await send_protobuf_request(link, build_filesync_download_request(listed)); !sent) {
    co_return std::unexpected(std::move(sent.error()));
  }
  const auto deadline = ble::Deadline::after(*link.clock, 300s);
  for (;;) {
    if (deadline.has_passed(*link.clock)) co_return std::unexpected("FileSync download timed out");
    auto event = co_await read_gfdi_frames(link, 10s);
    if (!event) co_return std::unexpected(std::move(event.error()));
    if (const auto* packet = std::get_if<DataPacket>(&*event)) {
      // Packets are gathered still compressed and inflated in one go when the stream closes.
      take_data_packet(state, *packet);
      continue;
    }
    if (const auto* message = std::get_if<GfdiMessage>(&*event)) {
      if (!is_tunnel_message(*message)) {
        if (auto answered = co_await answer_watch_message(link, *message); !answered) {
          co_return std::unexpected(std::move(answered.error()));
        }
        continue;
      }
      auto reply = co_await receive_tunnel_message(link, *message, state.collector);
      if (!reply) co_return std::unexpected(std::move(reply.error()));
      if (!*reply) continue;
      // True means the data service has to be registered now. A refusal, or a grant that comes
      // before the file handle is known, is returned as an error.
      auto registers = take_download_reply(state, parse_filesync_response(**reply));
      if (!registers) co_return std::unexpected(std::move(registers.error()));
      if (*registers) {
        const Bytes request(kRegisterDataServiceRequest.begin(), kRegisterDataServiceRequest.end());
        // Written as a raw packet, with no GFDI message around it.
        if (auto written = co_await write_to_watch(link, request); !written) co_return std::unexpected(written.error());
      }
      continue;
    }
    // Data packets and messages have been dealt with above, so the event must be a ControlFrame
    // here; std::get would throw on another type.
    auto action = take_download_control_frame(state, std::get<ControlFrame>(*event), link.rx.data_handle);
    if (!action) co_return std::unexpected(std::move(action.error()));
    // An action that is neither a start packet nor a close needs no write, and the loop reads on.
    if (auto* start = std::get_if<WriteStartPacket>(&*action)) {
      if (auto written = co_await write_to_watch(link, std::move(start->packet)); !written) {
        co_return std::unexpected(written.error());
      }
    } else if (std::holds_alternative<StreamClosed>(*action)) {
      shell::log::log_info(kLogTarget, fmt::format("[garmin] transfer closed after {} compressed bytes", state.compressed.size()));
      // Cleared before inflating, so the handle is gone even when the bytes do not inflate.
      link.rx.data_handle.reset();
      auto inflated = inflate_zlib(state.compressed);
      if (!inflated) co_return std::unexpected(fmt::format("zlib inflate failed: {}", describe(inflated.error())));
      co_return std::move(*inflated);
    }
  }
}

}  // namespace

// `entry` is a reference used across the whole download, so the caller has to keep it alive until
// the result is there.
asio::awaitable<LinkResult<Bytes>> filesync_download(WatchLink& link, const WatchFileEntry& entry) {
  if (const auto* legacy = std::get_if<LegacyDirectoryEntry>(&entry)) co_return co_await download_legacy(link, legacy->file_index);
  co_return co_await download_filesync(link, std::get<FileSyncEntry>(entry));
}

}  // namespace benthorix::computers::garmin::protocol
