// The pure steps of the watch's file services over arbitrary bytes: the input read as a tunnel
// payload, as a FileSync reply and entry, as a legacy directory and as legacy transfer messages,
// and cut at each 0xFE byte into tunnel payloads that are reassembled and parsed.
#include <cstddef>
#include <cstdint>
#include <span>

#include "computers/garmin/protocol/filesync.hpp"

namespace protocol = benthorix::computers::garmin::protocol;

namespace {

void check_entry(const benthorix::computers::garmin::FileSyncEntry& entry, std::size_t size) {
  if (entry.raw_entry.size() > size) __builtin_trap();
}

void check_reply(std::span<const std::uint8_t> bytes) {
  const auto reply = protocol::parse_filesync_response(bytes);
  if (const auto* page = std::get_if<protocol::ListingPage>(&reply)) {
    for (const auto& entry : page->entries) check_entry(entry, bytes.size());
  }
  if (const auto* single = std::get_if<protocol::SingleEntry>(&reply)) check_entry(single->entry, bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  check_reply(input);
  check_entry(protocol::parse_filesync_entry(input), size);
  (void)protocol::parse_legacy_directory(input);
  protocol::FileTransferState state;
  (void)protocol::take_transfer_response(state, input);
  (void)protocol::take_transfer_chunk(state, input);

  protocol::ChunkCollector collector;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != 0xFE) continue;
    const auto payload = input.subspan(start, i - start);
    start = i + 1;
    auto chunk = protocol::parse_tunnel_chunk(payload);
    if (!chunk) continue;
    if (chunk->chunk.size() + 14 > payload.size()) __builtin_trap();
    (void)protocol::take_transfer_chunk(state, payload);
    if (auto message = protocol::reassemble_chunks(collector, *chunk)) {
      if (message->size() > size) __builtin_trap();
      check_reply(*message);
    }
    if (collector.collected.size() > size) __builtin_trap();
  }
  return 0;
}
