/*
 * Builds outbound frames and takes inbound ones apart. Escaping turns C0 inside a frame into DB
 * DC, so an outbound C0 can only be the terminator. Inbound, ReplyAssembler joins notifications
 * until the buffer ends in C0, and the caller then picks the strict or the offset reading, both of
 * which rest on slip_decode. The functions share no state.
 */
#include "computers/shearwater/protocol/framing.hpp"

#include "computers/shearwater/hex_string.hpp"

namespace benthorix::computers::shearwater {
namespace {

void put_escaped(Bytes& out, std::uint8_t byte) {
  if (byte == kSlipEnd) {
    out.push_back(kSlipEscape);
    out.push_back(0xDC);
  } else if (byte == kSlipEscape) {
    out.push_back(kSlipEscape);
    out.push_back(0xDD);
  } else {
    out.push_back(byte);
  }
}

}  // namespace

Bytes encode_shearwater_frame(std::span<const std::uint8_t> command) {
  const auto length = static_cast<std::uint8_t>((command.size() + 1) % 256);
  const std::uint8_t header[] = {0x01, 0x00, 0xFF, 0x01, length, 0x00};
  Bytes frame;
  // Worst case: every byte doubles, plus the terminator, so the pushes below never reallocate. A
  // one-byte command reserves (6 + 1) * 2 + 1 = 15 bytes.
  frame.reserve((sizeof header + command.size()) * 2 + 1);
  for (const std::uint8_t byte : header) put_escaped(frame, byte);
  for (const std::uint8_t byte : command) put_escaped(frame, byte);
  frame.push_back(kSlipEnd);
  return frame;
}

Bytes slip_decode(std::span<const std::uint8_t> raw) {
  Bytes decoded;
  decoded.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const std::uint8_t byte = raw[i];
    if (byte == kSlipEnd) break;
    if (byte != kSlipEscape) {
      decoded.push_back(byte);
      continue;
    }
    // An escape with nothing after it ends decoding here, before raw[++i] could read past the end.
    if (i + 1 == raw.size()) break;
    const std::uint8_t next = raw[++i];
    decoded.push_back(next == 0xDC ? kSlipEnd : next == 0xDD ? kSlipEscape : next);
  }
  return decoded;
}

std::string hex_dump(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text.push_back(' ');
    text += hex_string(bytes.subspan(i, 1));
  }
  return text;
}

void ReplyAssembler::add_notification(std::span<const std::uint8_t> notification) {
  if (notification.size() <= 2) return;
  raw_.insert(raw_.end(), notification.begin() + 2, notification.end());
}

std::expected<Bytes, BadFrame> decode_strict_reply(std::span<const std::uint8_t> raw) {
  // The length test comes first because the others index up to byte 3.
  if (raw.size() <= 5 || raw[0] != 0x01 || raw[1] != 0xFF || raw[3] != 0x00) return std::unexpected(BadFrame{});
  const Bytes decoded = slip_decode(raw);
  // Decoding can shorten the frame, so the raw length check above does not cover begin() + 6.
  if (decoded.size() <= 6) return Bytes{};
  return Bytes(decoded.begin() + 6, decoded.end());
}

std::optional<Bytes> decode_offset_reply(std::span<const std::uint8_t> raw) {
  if (raw.size() <= 6) return std::nullopt;
  return slip_decode(raw.subspan(6));
}

}  // namespace benthorix::computers::shearwater
