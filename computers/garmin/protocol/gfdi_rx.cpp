/*
 * Sorts incoming packets by their first byte, the handle, into GFDI stream bytes, raw data or
 * control frames. GFDI bytes gather in the caller's GfdiRxState until a zero ends the frame, so a
 * frame may span packets and a packet may hold several frames. Data and control packets are
 * complete in themselves and come back as the outcome's event.
 */
#include "computers/garmin/protocol/gfdi_rx.hpp"

#include <fmt/format.h>

namespace benthorix::computers::garmin::protocol {

std::expected<ControlFrame, std::string> parse_control_frame(std::span<const std::uint8_t> frame) {
  if (frame.empty() || frame[0] != 0) return std::unexpected("Not a control-channel frame");
  if (frame.size() == 1) return std::unexpected("Control frame too short");
  const std::uint8_t type = frame[1];
  const auto u16_at = [&](std::size_t at) { return static_cast<std::uint16_t>(frame[at] | (frame[at + 1] << 8)); };
  if (type == 1) {
    // 14 bytes reach the handle at offset 13; the flag at offset 14 is optional and reads as false
    // when absent.
    if (frame.size() < 14) return std::unexpected(fmt::format("Register response too short: {}", frame.size()));
    return RegisterResponse{u16_at(10), frame[12], frame[13], frame.size() > 14 && frame[14] != 0};
  }
  if (type == 2 || type == 3) {
    if (frame.size() < 12) return std::unexpected(fmt::format("Close frame too short: {}", frame.size()));
    return CloseFrame{u16_at(10)};
  }
  if (type == 6) return CloseAllResponse{};
  return OtherControlFrame{type};
}

PacketOutcome take_packet(GfdiRxState& state, std::span<const std::uint8_t> packet) {
  PacketOutcome outcome;
  if (packet.empty()) return outcome;
  const std::uint8_t handle = packet[0];
  // Tested first, so while gfdi_handle is 0, packets on handle 0 count as GFDI bytes and not as
  // control frames.
  if (handle == state.gfdi_handle) {
    for (const std::uint8_t byte : packet.subspan(1)) {
      if (byte != 0) {
        state.rx_frame.push_back(byte);
        continue;
      }
      if (state.rx_frame.empty()) continue;  // the leading delimiter of a frame
      const Bytes frame = std::move(state.rx_frame);
      // Emptied before decoding, so a frame that fails leaves nothing behind to spoil the next
      // one.
      state.rx_frame.clear();
      auto decoded = cobs_decode(frame);
      if (!decoded) {
        outcome.warnings.push_back(fmt::format("[garmin] COBS error: {}", decoded.error()));
        continue;
      }
      auto message = read_gfdi_message(*decoded);
      if (!message) {
        outcome.warnings.push_back(fmt::format("[garmin] bad GFDI frame: {}", message.error()));
        continue;
      }
      state.pending.push_back(std::move(*message));
    }
    return outcome;
  }
  if (state.data_handle && handle == *state.data_handle) {
    outcome.event = DataPacket{Bytes(packet.begin() + 1, packet.end())};
    return outcome;
  }
  if (handle == 0) {
    if (auto frame = parse_control_frame(packet)) outcome.event = std::move(*frame);
  }
  return outcome;
}

}  // namespace benthorix::computers::garmin::protocol
