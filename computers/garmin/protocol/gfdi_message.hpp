#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "computers/ble/bytes.hpp"

namespace benthorix::computers::garmin::protocol {

using ble::Bytes;

// The watch's Bluetooth LE endpoints.
inline constexpr std::string_view kWatchService = "6A4E2800-667B-11E3-949A-0800200C9A66";
inline constexpr std::string_view kWatchNotify = "6A4E2810-667B-11E3-949A-0800200C9A66";
inline constexpr std::string_view kWatchWrite = "6A4E2820-667B-11E3-949A-0800200C9A66";

// The message kinds the host tells apart; the value is the position.
enum class GfdiMessageKind : std::uint8_t {
  Response,
  DownloadRequest,
  FileTransferData,
  DeviceInformation,
  Message5050,
  Message5030,
  Message5031,
  Message5008,
  Message5009,
  CurrentTimeRequest,
  ProtobufRequest,
  ProtobufResponse,
  Message5101,
  Other,
};

struct GfdiKindId {
  GfdiMessageKind kind;
  std::uint16_t id;
};

// clang-format off
inline constexpr std::array kGfdiKindIds = std::to_array<GfdiKindId>({
  {GfdiMessageKind::Response,           5000},
  {GfdiMessageKind::DownloadRequest,    5002},
  {GfdiMessageKind::FileTransferData,   5004},
  {GfdiMessageKind::DeviceInformation,  5024},
  {GfdiMessageKind::Message5050,        5050},
  {GfdiMessageKind::Message5030,        5030},
  {GfdiMessageKind::Message5031,        5031},
  {GfdiMessageKind::Message5008,        5008},
  {GfdiMessageKind::Message5009,        5009},
  {GfdiMessageKind::CurrentTimeRequest, 5052},
  {GfdiMessageKind::ProtobufRequest,    5043},
  {GfdiMessageKind::ProtobufResponse,   5044},
  {GfdiMessageKind::Message5101,        5101},
});
// clang-format on

inline constexpr std::uint16_t kGfdiFirstId = 5000;

// Kind by id - 5000 for the ids 5000 ... 5101: the thirteen above, `Other` everywhere else.
inline constexpr std::array<GfdiMessageKind, 102> kGfdiIdTable = [] {
  std::array<GfdiMessageKind, 102> table{};
  table.fill(GfdiMessageKind::Other);
  for (const auto& row : kGfdiKindIds) table[row.id - kGfdiFirstId] = row.kind;
  return table;
}();

GfdiMessageKind gfdi_kind_of(std::uint16_t id);
// The id a kind is sent with; `Other` sends `raw_id`.
std::uint16_t gfdi_id_of(GfdiMessageKind kind, std::uint16_t raw_id);

struct GfdiMessage {
  GfdiMessageKind kind = GfdiMessageKind::Other;
  std::uint16_t id = 0;  // as received, or to be sent
  Bytes payload;
  bool operator==(const GfdiMessage&) const = default;
};

// Length n = payload + 6 (LE), id (LE), payload, CRC-16 of everything before it (LE).
Bytes build_gfdi_message(GfdiMessageKind kind, std::uint16_t raw_id, std::span<const std::uint8_t> payload);

// The COBS encoding of a message, already between its two 00 delimiters, in one buffer of
// n + n / 254 + 3 bytes: the empty input gives 00 01 00.
Bytes cobs_frame(std::span<const std::uint8_t> message);
// The bytes of one frame without its delimiters; fails with "COBS: zero code byte inside a frame"
// or "COBS: truncated frame".
std::expected<Bytes, std::string> cobs_decode(std::span<const std::uint8_t> frame);

// A decoded frame checked in order (length at least 6, the length field, the CRC) and read with
// the compact-id rule; fails with "GFDI frame too short: {} bytes", "GFDI length mismatch: header
// says {}, buffer is {}" or "GFDI CRC mismatch: expected {:#06x}, computed {:#06x}".
std::expected<GfdiMessage, std::string> read_gfdi_message(std::span<const std::uint8_t> frame);

// The fixed reply payloads.
Bytes build_echo_reply(std::uint32_t value);
Bytes build_current_time_reply(std::uint32_t fit_seconds);
Bytes build_device_information_reply(std::uint16_t version);
// The generic acknowledgement: the acknowledged id, status 0.
Bytes build_acknowledgement(GfdiMessageKind kind, std::uint16_t raw_id);

// Seconds since 1989-12-31 00:00:00 UTC; 0 at or before that instant.
std::uint32_t fit_epoch_seconds(std::chrono::system_clock::time_point when);

}  // namespace benthorix::computers::garmin::protocol
