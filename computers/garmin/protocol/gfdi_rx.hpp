#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "computers/garmin/protocol/gfdi_message.hpp"

namespace benthorix::computers::garmin::protocol {

// Control frames the host writes on handle 0, as they stand.
inline constexpr std::array<std::uint8_t, 13> kCloseAllRequest = {0x00, 0x05, 0x02, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00};
inline constexpr std::array<std::uint8_t, 13> kRegisterGfdiRequest = {0x00, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00};
inline constexpr std::array<std::uint8_t, 13> kRegisterDataServiceRequest = {0x00, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0x18, 0x20, 0x00};

// Control frames the watch sends.
struct RegisterResponse {
  std::uint16_t service = 0;
  std::uint8_t status = 0;
  std::uint8_t handle = 0;
  bool flag = false;
  bool operator==(const RegisterResponse&) const = default;
};
struct CloseFrame {
  std::uint16_t service = 0;
  bool operator==(const CloseFrame&) const = default;
};
struct CloseAllResponse {
  bool operator==(const CloseAllResponse&) const = default;
};
struct OtherControlFrame {
  std::uint8_t type = 0;
  bool operator==(const OtherControlFrame&) const = default;
};
using ControlFrame = std::variant<RegisterResponse, CloseFrame, CloseAllResponse, OtherControlFrame>;

// Fails with "Not a control-channel frame", "Control frame too short", "Register response too
// short: {}" or "Close frame too short: {}" (the frame's length).
std::expected<ControlFrame, std::string> parse_control_frame(std::span<const std::uint8_t> frame);

// The bytes of a data-handle notification without its handle byte.
struct DataPacket {
  Bytes bytes;
  bool operator==(const DataPacket&) const = default;
};

using LinkEvent = std::variant<GfdiMessage, ControlFrame, DataPacket>;

// What the receive path keeps between packets.
struct GfdiRxState {
  Bytes rx_frame;                  // non-zero bytes since the last 00
  std::deque<GfdiMessage> pending; // decoded, not yet handed out
  std::uint8_t gfdi_handle = 0;
  std::optional<std::uint8_t> data_handle;
};

// One packet taken in: good GFDI messages join `pending`; a data packet or a control frame that
// parses is the event; everything else is dropped. `warnings` are the lines to log at warn level
// ("[garmin] COBS error: {}", "[garmin] bad GFDI frame: {}"), in order.
struct PacketOutcome {
  std::optional<LinkEvent> event;
  std::vector<std::string> warnings;
};
PacketOutcome take_packet(GfdiRxState& state, std::span<const std::uint8_t> packet);

}  // namespace benthorix::computers::garmin::protocol
