/*
 * Reads protobuf fields one at a time from a ProtobufReader and writes length-delimited ones. The
 * reader's position is the only state: each successful call leaves it at the start of the next
 * field, so callers loop until nullopt. That result means either the end of the input or a
 * malformed field, and after a failure the position may lie inside the field.
 */
#include "computers/garmin/protocol/protobuf.hpp"

#include "engine/core/invariant.hpp"

namespace benthorix::computers::garmin::protocol {
namespace {

// Seven bits per byte, lowest first, with the top bit set on all but the last: 300 becomes AC 02.
void put_varint(Bytes& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

std::uint64_t little_endian(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i > 0; --i) value = (value << 8) | bytes[i - 1];
  return value;
}

}  // namespace

std::optional<std::uint64_t> read_varint(ProtobufReader& reader) {
  std::uint64_t value = 0;
  for (int group = 0; group < 10; ++group) {
    if (reader.at >= reader.data.size()) return std::nullopt;
    const std::uint8_t byte = reader.data[reader.at++];
    // Nine groups fill 63 bits, so the tenth byte can supply only bit 63; anything above 1 would
    // overflow.
    if (group == 9) {
      if (byte > 1) return std::nullopt;
      return value | (static_cast<std::uint64_t>(byte) << 63);
    }
    value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * group);
    if ((byte & 0x80) == 0) return value;
  }
  return std::nullopt;
}

std::optional<ProtobufField> read_protobuf_field(ProtobufReader& reader) {
  if (reader.at >= reader.data.size()) return std::nullopt;
  const auto key = read_varint(reader);
  // A key must fit 32 bits, and field number 0 is refused.
  if (!key || *key >= (std::uint64_t{1} << 32) || (*key >> 3) == 0) return std::nullopt;
  ProtobufField field;
  field.number = static_cast<std::uint32_t>(*key >> 3);
  field.wire_type = static_cast<std::uint8_t>(*key & 7);
  const std::size_t left = reader.data.size() - reader.at;
  switch (field.wire_type) {
    case 0: {
      const auto value = read_varint(reader);
      if (!value) return std::nullopt;
      field.value = *value;
      return field;
    }
    case 1:
    case 5: {
      const std::size_t width = field.wire_type == 1 ? 8 : 4;
      if (left < width) return std::nullopt;
      field.value = little_endian(reader.data.subspan(reader.at, width));
      reader.at += width;
      return field;
    }
    case 2: {
      const auto length = read_varint(reader);
      // The length varint has moved the position, so the remainder is worked out again. Comparing
      // against it, instead of adding to the position, cannot overflow on a huge length.
      if (!length || *length > reader.data.size() - reader.at) return std::nullopt;
      field.bytes = reader.data.subspan(reader.at, static_cast<std::size_t>(*length));
      reader.at += static_cast<std::size_t>(*length);
      return field;
    }
    default:
      // Other wire types are refused, which stops the reading since their extent is not known
      // here.
      return std::nullopt;
  }
}

void write_protobuf_field(Bytes& out, std::uint32_t number, std::span<const std::uint8_t> bytes) {
  BENTHORIX_INVARIANT(number > 0 && number < 2048, "a protobuf field number the host writes lies in 1..2047");
  const std::uint32_t key = number * 8 + 2;
  // From 16 on the key exceeds 127 and takes two bytes: 43 gives 346, written DA 02. The limit of
  // 2047 keeps the second byte at 127 or less.
  if (number >= 16) {
    out.push_back(static_cast<std::uint8_t>(key | 0x80));
    out.push_back(static_cast<std::uint8_t>(number >> 4));
  } else {
    out.push_back(static_cast<std::uint8_t>(key));
  }
  put_varint(out, bytes.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The inner field is built first because the outer one needs its length: number 1 with byte 05
// gives 0A 01 05, then DA 02 03 0A 01 05.
Bytes wrap_in_field43(std::uint32_t number, std::span<const std::uint8_t> bytes) {
  Bytes inner;
  write_protobuf_field(inner, number, bytes);
  Bytes out;
  write_protobuf_field(out, 43, inner);
  return out;
}

}  // namespace benthorix::computers::garmin::protocol
