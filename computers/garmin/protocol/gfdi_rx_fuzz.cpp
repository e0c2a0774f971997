// The receive path's packet step over arbitrary packet sequences, control frames included: the
// input is cut into packets at each 0xFE byte; handles 3 (GFDI) and 5 (data) are set.
#include <cstddef>
#include <cstdint>
#include <span>

#include "computers/garmin/protocol/gfdi_rx.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace protocol = benthorix::computers::garmin::protocol;
  protocol::GfdiRxState state;
  state.gfdi_handle = size > 0 && data[0] == 0xFF ? 0 : 3;
  state.data_handle = 5;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != 0xFE) continue;
    (void)protocol::take_packet(state, std::span(data + start, i - start));
    start = i + 1;
    while (state.pending.size() > 64) state.pending.pop_front();
  }
  for (const auto& message : state.pending) {
    if (message.payload.size() + 6 > size) __builtin_trap();
  }
  return 0;
}
