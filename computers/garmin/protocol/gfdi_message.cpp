/*
 * Builds GFDI messages and their COBS frames as byte buffers, and turns received frames back into
 * checked messages. Outgoing, a payload goes through build_gfdi_message, which adds length, id and
 * CRC, and then cobs_frame. Incoming, cobs_decode restores the bytes and read_gfdi_message tests
 * them before it fills a GfdiMessage. The reply builders give bare payloads that still need both
 * outgoing steps. No state is kept between calls.
 */
#include "computers/garmin/protocol/gfdi_message.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "computers/garmin/crc16.hpp"

namespace benthorix::computers::garmin::protocol {
namespace {

constexpr std::int64_t kFitEpochUnixSeconds = 631065600;

void put_u16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low byte first: 0x04030201 becomes 01 02 03 04.
void put_u32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_text(Bytes& out, std::string_view text) {
  out.push_back(static_cast<std::uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

GfdiMessageKind gfdi_kind_of(std::uint16_t id) {
  // Both ends are ruled out before indexing: 4999 fails the first test, and 5102 gives index 102,
  // one past the last entry.
  if (id < kGfdiFirstId || static_cast<std::size_t>(id - kGfdiFirstId) >= kGfdiIdTable.size()) {
    return GfdiMessageKind::Other;
  }
  return kGfdiIdTable[id - kGfdiFirstId];
}

std::uint16_t gfdi_id_of(GfdiMessageKind kind, std::uint16_t raw_id) {
  // A listed kind ignores raw_id; Other has no row, so the loop runs out and raw_id is used.
  for (const auto& row : kGfdiKindIds) {
    if (row.kind == kind) return row.id;
  }
  return raw_id;
}

Bytes build_gfdi_message(GfdiMessageKind kind, std::uint16_t raw_id, std::span<const std::uint8_t> payload) {
  Bytes message;
  message.reserve(payload.size() + 6);
  put_u16(message, static_cast<std::uint16_t>(payload.size() + 6));
  put_u16(message, gfdi_id_of(kind, raw_id));
  message.insert(message.end(), payload.begin(), payload.end());
  // The CRC is computed before its own two bytes are appended, so it covers length, id and
  // payload.
  put_u16(message, crc16(message));
  return message;
}

Bytes cobs_frame(std::span<const std::uint8_t> message) {
  Bytes out;
  out.reserve(message.size() + message.size() / 254 + 3);
  out.push_back(0x00);
  // A block's code byte is known only once the block ends, so a placeholder is pushed and its
  // position kept for patching.
  std::size_t code_at = out.size();
  out.push_back(0x00);
  std::uint8_t code = 1;
  const auto close_block = [&] {
    out[code_at] = code;
    code_at = out.size();
    out.push_back(0x00);
    code = 1;
  };
  for (const std::uint8_t byte : message) {
    if (byte == 0) {
      close_block();
      continue;
    }
    out.push_back(byte);
    // The code counts itself, so 0xFF means 254 data bytes. Such a block closes without standing
    // for a zero.
    if (++code == 0xFF) close_block();
  }
  out[code_at] = code;
  out.push_back(0x00);
  return out;
}

std::expected<Bytes, std::string> cobs_decode(std::span<const std::uint8_t> frame) {
  Bytes out;
  out.reserve(frame.size());
  std::size_t p = 0;
  while (p < frame.size()) {
    const std::uint8_t code = frame[p];
    if (code == 0) return std::unexpected("COBS: zero code byte inside a frame");
    const std::size_t end = p + code;
    if (end > frame.size()) return std::unexpected("COBS: truncated frame");
    out.insert(out.end(), frame.begin() + static_cast<std::ptrdiff_t>(p + 1), frame.begin() + static_cast<std::ptrdiff_t>(end));
    // A zero is implied between blocks, but not after the last one or after a full 0xFF block. 02
    // 11 01 decodes to 11 00: the final empty block only marks the trailing zero.
    if (end < frame.size() && code != 0xFF) out.push_back(0x00);
    p = end;
  }
  return out;
}

std::expected<GfdiMessage, std::string> read_gfdi_message(std::span<const std::uint8_t> frame) {
  const std::size_t length = frame.size();
  // Must come first: the reads below index without bounds checks, and length - 2 would wrap for
  // shorter input.
  if (length < 6) return std::unexpected(fmt::format("GFDI frame too short: {} bytes", length));
  const std::uint16_t declared = u16_at(frame, 0);
  if (declared != length) {
    return std::unexpected(fmt::format("GFDI length mismatch: header says {}, buffer is {}", declared, length));
  }
  const std::uint16_t stored = u16_at(frame, length - 2);
  const std::uint16_t computed = crc16(frame.first(length - 2));
  if (stored != computed) {
    return std::unexpected(fmt::format("GFDI CRC mismatch: expected {:#06x}, computed {:#06x}", stored, computed));
  }
  GfdiMessage message;
  // With the top bit of the second id byte set, the first byte is an offset from 5000 and the
  // other seven bits are ignored: 65 80 gives 5000 + 101 = 5101.
  message.id = (frame[3] & 0x80) ? static_cast<std::uint16_t>(frame[2] + kGfdiFirstId) : u16_at(frame, 2);
  message.kind = gfdi_kind_of(message.id);
  message.payload.assign(frame.begin() + 4, frame.end() - 2);
  return message;
}

Bytes build_echo_reply(std::uint32_t value) {
  Bytes out;
  out.reserve(9);
  put_u16(out, 5101);
  for (int i = 0; i < 3; ++i) out.push_back(0);
  put_u32(out, value);
  return out;
}

Bytes build_current_time_reply(std::uint32_t fit_seconds) {
  Bytes out;
  out.reserve(23);
  put_u16(out, 5052);
  out.push_back(0);
  put_u32(out, 0);
  put_u32(out, fit_seconds);
  put_u32(out, 0);
  put_u32(out, 0);
  put_u32(out, 0);
  return out;
}

Bytes build_device_information_reply(std::uint16_t version) {
  Bytes out;
  // 15 bytes of fixed fields, texts of 10, 10 and 18 bytes with their length bytes, and the
  // closing flag make 54.
  out.reserve(54);
  put_u16(out, 5024);
  out.push_back(0);
  put_u16(out, 150);
  put_u16(out, 0xFFFF);
  put_u32(out, 0xFFFFFFFF);
  put_u16(out, 7791);
  put_u16(out, 0xFFFF);
  put_text(out, "Benthorix");
  put_text(out, "Benthorix");
  put_text(out, "Benthorix Desktop");
  out.push_back(version >= 100 && version <= 199 ? 1 : 0);
  return out;
}

Bytes build_acknowledgement(GfdiMessageKind kind, std::uint16_t raw_id) {
  Bytes out;
  put_u16(out, gfdi_id_of(kind, raw_id));
  out.push_back(0);
  return out;
}

std::uint32_t fit_epoch_seconds(std::chrono::system_clock::time_point when) {
  const std::int64_t unix_seconds =
      std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  const std::int64_t fit = unix_seconds - kFitEpochUnixSeconds;
  // Without the clamp, a time before the FIT epoch would wrap to a huge unsigned value.
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(fit, 0, 0xFFFFFFFF));
}

}  // namespace benthorix::computers::garmin::protocol
