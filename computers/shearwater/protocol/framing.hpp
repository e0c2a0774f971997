#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The Shearwater wire format, pure: the outbound frame and its SLIP escaping, the reassembly of a
// reply from notifications, and the two readings of a complete reply. No Asio here, so the fuzz
// build compiles these files alone.
namespace benthorix::computers::shearwater {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kSlipEnd = 0xC0;
inline constexpr std::uint8_t kSlipEscape = 0xDB;

// The frame of `command`: header 01 00 FF 01 L 00 with L = (command length + 1) mod 256, then the
// command, every byte SLIP-escaped, then one C0 (none in front).
Bytes encode_shearwater_frame(std::span<const std::uint8_t> command);

// SLIP decoding: C0 ends it (the rest is dropped); DB DC gives C0, DB DD gives DB, DB x gives x;
// a final DB is dropped.
Bytes slip_decode(std::span<const std::uint8_t> raw);

// Each byte as two lower-case hex digits, separated by single spaces ("35 00 34 e0").
std::string hex_dump(std::span<const std::uint8_t> bytes);

// The raw reply frame built from notifications: each notification longer than 2 bytes adds its
// bytes from offset 2. Complete when the buffer ends in C0.
class ReplyAssembler {
 public:
  void add_notification(std::span<const std::uint8_t> notification);
  bool is_complete() const { return !raw_.empty() && raw_.back() == kSlipEnd; }
  const Bytes& raw() const { return raw_; }
  // Hands the raw frame over and empties the buffer for the next reply.
  Bytes take() { return std::exchange(raw_, Bytes{}); }

 private:
  Bytes raw_;
};

struct BadFrame {
  bool operator==(const BadFrame&) const = default;
};

// The strict reading: well formed when longer than 5 bytes with raw bytes 0, 1, 3 = 01 FF 00;
// the payload is the SLIP-decoded frame from offset 6 (empty when it has 6 bytes or fewer).
std::expected<Bytes, BadFrame> decode_strict_reply(std::span<const std::uint8_t> raw);

// The offset reading: a frame of 6 raw bytes or fewer is dropped (nothing); otherwise the raw bytes
// from offset 6 are SLIP-decoded, unchecked.
std::optional<Bytes> decode_offset_reply(std::span<const std::uint8_t> raw);

}  // namespace benthorix::computers::shearwater
