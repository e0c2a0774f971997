// Arbitrary bytes through the capped inflate, and through the FileSync download's pure steps: the
// input cut at each 0xFE byte into messages, each read by its first byte as a tunnel payload whose
// reply is taken, a control frame or a data packet.
#include <cstddef>
#include <cstdint>
#include <span>

#include "computers/garmin/protocol/filesync_download.hpp"
#include "computers/garmin/zlib_inflate.hpp"

namespace garmin = benthorix::computers::garmin;
namespace protocol = benthorix::computers::garmin::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  if (auto inflated = garmin::inflate_zlib(input, 1 << 20); inflated && inflated->size() > (1u << 20)) __builtin_trap();

  protocol::FileSyncDownloadState state;
  std::optional<std::uint8_t> data_handle;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != 0xFE) continue;
    const auto piece = input.subspan(start, i - start);
    start = i + 1;
    if (piece.empty()) continue;
    const auto body = piece.subspan(1);
    switch (piece[0] % 3) {
      case 0: {
        auto chunk = protocol::parse_tunnel_chunk(body);
        if (!chunk) break;
        if (auto reply = protocol::reassemble_chunks(state.collector, *chunk)) {
          (void)protocol::take_download_reply(state, protocol::parse_filesync_response(*reply));
        }
        break;
      }
      case 1: {
        auto frame = protocol::parse_control_frame(body);
        if (frame) (void)protocol::take_download_control_frame(state, *frame, data_handle);
        break;
      }
      default:
        protocol::take_data_packet(state, protocol::DataPacket{{body.begin(), body.end()}});
    }
  }
  if (state.compressed.size() > size) __builtin_trap();
  (void)garmin::inflate_zlib(state.compressed, 1 << 20);
  return 0;
}
