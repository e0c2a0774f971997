#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "computers/ble/bytes.hpp"

// The few protobuf pieces the watch's services need, written and read by field number.
namespace benthorix::computers::garmin::protocol {

using ble::Bytes;

// A cursor over bytes being read.
struct ProtobufReader {
  std::span<const std::uint8_t> data;
  std::size_t at = 0;
};

// One field as read: the number value of wire types 0, 1 and 5, the bytes of wire type 2 (a view
// into the reader's data).
struct ProtobufField {
  std::uint32_t number = 0;
  std::uint8_t wire_type = 0;
  std::uint64_t value = 0;
  std::span<const std::uint8_t> bytes;
};

// A base-128 varint of at most 10 bytes, the 10th giving only bit 63; nothing when the bytes run out
// or the 10th byte is out of range.
std::optional<std::uint64_t> read_varint(ProtobufReader& reader);
// The next field; nothing at the end, on a key of 2^32 or more, on field 0, and at the first
// malformed field (wire types 3, 4, 6 and 7 among them).
std::optional<ProtobufField> read_protobuf_field(ProtobufReader& reader);
// The number a field carries: its varint or fixed value, 0 for bytes.
inline std::uint64_t field_number_value(const ProtobufField& field) { return field.wire_type == 2 ? 0 : field.value; }

// Appends field `number` (below 2048) of wire type 2: key, varint length, the bytes.
void write_protobuf_field(Bytes& out, std::uint32_t number, std::span<const std::uint8_t> bytes);
// {43: {number: bytes}}.
Bytes wrap_in_field43(std::uint32_t number, std::span<const std::uint8_t> bytes);

}  // namespace benthorix::computers::garmin::protocol
