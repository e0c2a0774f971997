/*
 * Turns the bytes of one FIT file into a list of named messages, or into the text of the first
 * error met. Sizes, signature and checksums are tested first; then one reader walks the records in
 * order, since a data record can be read only with the definition last stored under its local
 * number. Timestamps carry over between records too, as compressed headers count on from the
 * running time. Names, scales and enum texts come from the profile tables: messages unknown there
 * are walked but dropped, and unknown fields are left out.
 */
#include "computers/garmin/fit/fit_decoder.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "computers/garmin/crc16.hpp"
#include "computers/garmin/fit/fit_profile.hpp"

namespace benthorix::computers::garmin::fit {

FitValue FitValue::timestamp(std::uint32_t fit_seconds) {
  FitValue value;
  value.kind = FitValueKind::Timestamp;
  value.unsigned_value = fit_seconds;
  return value;
}

FitValue FitValue::signed_integer(std::int64_t number) {
  FitValue value;
  value.kind = FitValueKind::Signed;
  value.signed_value = number;
  return value;
}

FitValue FitValue::unsigned_integer(std::uint64_t number) {
  FitValue value;
  value.kind = FitValueKind::Unsigned;
  value.unsigned_value = number;
  return value;
}

FitValue FitValue::floating(double number) {
  FitValue value;
  value.kind = FitValueKind::Float;
  value.float_value = number;
  return value;
}

FitValue FitValue::text_value(std::string text) {
  FitValue value;
  value.kind = FitValueKind::Text;
  value.text = std::move(text);
  return value;
}

FitValue FitValue::array_value(std::vector<double> values) {
  FitValue value;
  value.kind = FitValueKind::Array;
  value.array = std::move(values);
  return value;
}

// Values of different kinds are unequal, so signed 5 differs from unsigned 5. NaN counts as equal
// to NaN, because arrays use it to hold the place of missing elements and two equal decodes would
// otherwise differ.
bool FitValue::operator==(const FitValue& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case FitValueKind::Invalid: return true;
    case FitValueKind::Timestamp:
    case FitValueKind::Unsigned: return unsigned_value == other.unsigned_value;
    case FitValueKind::Signed: return signed_value == other.signed_value;
    case FitValueKind::Float:
      return float_value == other.float_value || (std::isnan(float_value) && std::isnan(other.float_value));
    case FitValueKind::Text: return text == other.text;
    case FitValueKind::Array:
      if (array.size() != other.array.size()) return false;
      for (std::size_t i = 0; i < array.size(); ++i) {
        if (array[i] != other.array[i] && !(std::isnan(array[i]) && std::isnan(other.array[i]))) return false;
      }
      return true;
  }
  return false;
}

// Gives the first match in field order, or null when there is none. The pointer refers into
// `message` and lasts until its field list changes. A field present without a usable value is
// still found, with kind Invalid.
const FitValue* find_field(const FitMessage& message, std::string_view name) {
  for (const auto& field : message.fields) {
    if (field.name == name) return &field.value;
  }
  return nullptr;
}

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::string_view kFileHeaderStep = "file header";
constexpr std::string_view kDefinitionStep = "definition message";
constexpr std::size_t kMinimumHeaderSize = 12;

template <typename... Args>
std::string error_text(FitError error, Args&&... args) {
  for (const auto& row : kFitErrorTexts) {
    // The texts come from a table at run time, so their placeholders aren't checked when
    // compiling: a row that asks for more arguments than it gets makes fmt throw.
    if (row.error == error) return fmt::format(fmt::runtime(row.text), std::forward<Args>(args)...);
  }
  return "parser error: requires more data";
}

std::uint16_t read_u16_le(Bytes bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t read_u32_le(Bytes bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Walks from the most significant byte down, so 34 12 gives 0x1234 little-endian and 0x3412
// big-endian. The result isn't sign-extended, and more than eight bytes would push the leading
// ones out.
std::uint64_t read_raw(Bytes bytes, std::size_t width, bool big_endian) {
  std::uint64_t raw = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t at = big_endian ? i : width - 1 - i;
    raw = (raw << 8) | bytes[at];
  }
  return raw;
}

// Appends U+FFFD for every byte that does not start a well-formed UTF-8 sequence.
std::string utf8_with_replacement(Bytes bytes) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t lead = bytes[i];
    std::size_t length = 0;
    std::uint32_t low = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, low = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, low = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, low = 0x10000, code = lead & 0x07;
    }
    bool good = length != 0 && i + length <= bytes.size();
    for (std::size_t k = 1; good && k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) {
        good = false;
      } else {
        code = (code << 6) | (bytes[i + k] & 0x3F);
      }
    }
    // The lead byte alone can't rule out overlong forms, surrogates or values past the Unicode
    // range. E0 80 80 decodes to 0, below 0x800, and is refused.
    good = good && code >= low && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (good) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), length);
      i += length;
    } else {
      out.append(kReplacement);
      // Moving on by one byte keeps a good character after a broken one: C3 41 gives U+FFFD and
      // then A.
      ++i;
    }
  }
  return out;
}

// One element of a numeric base type, as a double; nothing for the missing-value marker.
std::optional<double> element_number(std::uint64_t raw, const FitBaseTypeInfo& info) {
  if (raw == info.invalid) return std::nullopt;
  switch (info.kind) {
    case FitNumberKind::Unsigned: return static_cast<double>(raw);
    case FitNumberKind::Signed: {
      // Puts the element's sign bit at bit 63 and shifts back, which copies it down: for two bytes
      // the shift is 48 and 0xFFFE becomes -2.
      const unsigned shift = 64 - 8 * info.size;
      return static_cast<double>(static_cast<std::int64_t>(raw << shift) >> shift);
    }
    case FitNumberKind::Float:
      if (info.size == 4) return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(raw)));
      return std::bit_cast<double>(raw);
    default: return std::nullopt;
  }
}

bool is_scaled(const FitProfileField& row) { return row.scale != 1.0 || row.offset != 0.0; }

// A field's value by its declared base type; invalid when the type is unknown or the size is not a
// whole number of elements.
FitValue decode_value(Bytes raw, std::uint8_t base_type, bool big_endian, const FitProfileField& row) {
  const auto info = fit_base_type_info(base_type);
  if (!info || raw.empty()) return FitValue::invalid();
  if (info->kind == FitNumberKind::Text) {
    // Text ends at the first zero byte, so padding after it is dropped, and a field that starts
    // with one has no value.
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(raw.data(), 0, raw.size()));
    const std::size_t length = nul ? static_cast<std::size_t>(nul - raw.data()) : raw.size();
    if (length == 0) return FitValue::invalid();
    return FitValue::text_value(utf8_with_replacement(raw.first(length)));
  }
  if (info->kind == FitNumberKind::Bytes) {
    std::vector<double> values;
    bool any = false;
    for (const std::uint8_t byte : raw) {
      any = any || byte != 0xFF;
      values.push_back(byte);
    }
    return any ? FitValue::array_value(std::move(values)) : FitValue::invalid();
  }
  if (raw.size() % info->size != 0) return FitValue::invalid();
  const std::size_t count = raw.size() / info->size;
  if (count == 1) {
    const std::uint64_t bits = read_raw(raw, info->size, big_endian);
    if (bits == info->invalid) return FitValue::invalid();
    // Timestamps and enum names are tried before scaling. An enum number the profile has no name
    // for falls through and stays a number instead of being lost.
    if (row.type == FitFieldType::DateTime && info->kind == FitNumberKind::Unsigned && bits <= 0xFFFFFFFFu) {
      return FitValue::timestamp(static_cast<std::uint32_t>(bits));
    }
    if (row.type == FitFieldType::Enum && info->kind == FitNumberKind::Unsigned && bits <= 0xFFFFFFFFu) {
      if (const auto name = fit_enum_name(row.enum_name, static_cast<std::uint32_t>(bits))) {
        return FitValue::text_value(std::string(*name));
      }
    }
    if (is_scaled(row)) {
      const auto number = element_number(bits, *info);
      if (!number) return FitValue::invalid();
      // The scale is divided out before the offset is taken off: raw 2600 with scale 5 and offset
      // 500 gives 520 - 500 = 20.
      return FitValue::floating(*number / row.scale - row.offset);
    }
    switch (info->kind) {
      case FitNumberKind::Unsigned: return FitValue::unsigned_integer(bits);
      case FitNumberKind::Signed: {
        const unsigned shift = 64 - 8 * info->size;
        return FitValue::signed_integer(static_cast<std::int64_t>(bits << shift) >> shift);
      }
      default: return FitValue::floating(*element_number(bits, *info));
    }
  }
  std::vector<double> values;
  values.reserve(count);
  bool any = false;
  for (std::size_t i = 0; i < count; ++i) {
    const auto number = element_number(read_raw(raw.subspan(i * info->size, info->size), info->size, big_endian), *info);
    any = any || number.has_value();
    // Missing elements become NaN so that the others keep their index; if all are missing, the
    // whole value is invalid.
    values.push_back(number ? *number / row.scale - row.offset : std::numeric_limits<double>::quiet_NaN());
  }
  return any ? FitValue::array_value(std::move(values)) : FitValue::invalid();
}

struct FieldDefinition {
  std::uint8_t number;
  std::uint8_t size;
  std::uint8_t base_type;
};

struct Definition {
  bool is_defined = false;
  bool is_big_endian = false;
  std::uint16_t message = 0;
  std::vector<FieldDefinition> fields;
  // Added up once so that `read_data` can check the length of the whole record before touching a
  // field.
  std::size_t field_bytes = 0;
  std::size_t developer_bytes = 0;  // developer fields are skipped by their declared size
};

// The raw first element of a field, to test the reference of a subfield.
struct RawField {
  std::uint8_t number;
  // Empty for text and bytes, for a size that is no whole number of elements and for the
  // missing-value marker; an empty one matches no reference.
  std::optional<std::uint64_t> raw;
};

// The timestamp a compressed header stands for, from the running value and its 5-bit offset.
std::uint32_t compressed_timestamp(std::uint32_t running, std::uint32_t offset) {
  // Replaces the low five bits of the running time and moves on 32 s when the offset is behind
  // them. With 59 running, the base is 32 and the low bits are 27: offset 29 gives 61, while
  // offset 2 gives 32 + 2 + 32 = 66.
  const std::uint32_t base = running & ~std::uint32_t{0x1F};
  return offset >= (running & 0x1F) ? base + offset : base + offset + 0x20;
}

// Requires `begin <= end <= bytes.size()`, as `need` subtracts the position from the end in
// unsigned arithmetic. Positions count from the start of the whole span, so those in error texts
// are file offsets. An object serves for one pass.
class RecordReader {
 public:
  RecordReader(Bytes bytes, std::size_t begin, std::size_t end) : bytes_(bytes), pos_(begin), end_(end) {}

  std::expected<std::vector<FitMessage>, std::string> read_all() {
    std::vector<FitMessage> messages;
    while (pos_ < end_) {
      const std::size_t header_at = pos_;
      const std::uint8_t header = bytes_[pos_++];
      // Must be tested before the 0x40 bit, which here belongs to the local number: 0xC5 is a data
      // record for slot 2 with offset 5, not a definition. Two bits limit such records to slots 0
      // to 3.
      if (header & 0x80) {
        const std::uint8_t local = (header >> 5) & 0x03;
        // Stored back, not just passed on, so the next compressed header counts from this time.
        running_timestamp_ = compressed_timestamp(running_timestamp_, header & 0x1F);
        auto read = read_data(local, header_at, running_timestamp_, messages);
        if (!read) return std::unexpected(read.error());
      } else if (header & 0x40) {
        auto read = read_definition(header & 0x0F, (header & 0x20) != 0);
        if (!read) return std::unexpected(read.error());
      } else {
        auto read = read_data(header & 0x0F, header_at, std::nullopt, messages);
        if (!read) return std::unexpected(read.error());
      }
    }
    return messages;
  }

 private:
  std::expected<void, std::string> need(std::size_t count) const {
    if (end_ - pos_ < count) return std::unexpected(error_text(FitError::MoreBytes, count - (end_ - pos_)));
    return {};
  }

  std::expected<void, std::string> read_definition(std::uint8_t local, bool has_developer_fields) {
    if (auto ok = need(5); !ok) return ok;
    const std::uint8_t architecture = bytes_[pos_ + 1];
    if (architecture > 1) return std::unexpected(error_text(FitError::Parser, kDefinitionStep, pos_ + 1));
    Definition definition;
    definition.is_defined = true;
    definition.is_big_endian = architecture == 1;
    definition.message = static_cast<std::uint16_t>(
        definition.is_big_endian ? (bytes_[pos_ + 2] << 8) | bytes_[pos_ + 3] : read_u16_le(bytes_, pos_ + 2));
    const std::size_t field_count = bytes_[pos_ + 4];
    pos_ += 5;
    if (auto ok = need(field_count * 3); !ok) return ok;
    definition.fields.reserve(field_count);
    for (std::size_t i = 0; i < field_count; ++i, pos_ += 3) {
      definition.fields.push_back({bytes_[pos_], bytes_[pos_ + 1], bytes_[pos_ + 2]});
      definition.field_bytes += bytes_[pos_ + 1];
    }
    if (has_developer_fields) {
      if (auto ok = need(1); !ok) return ok;
      const std::size_t developer_count = bytes_[pos_++];
      if (auto ok = need(developer_count * 3); !ok) return ok;
      for (std::size_t i = 0; i < developer_count; ++i, pos_ += 3) definition.developer_bytes += bytes_[pos_ + 1];
    }
    // Stored after the last length check, so a definition that is cut short never takes a slot. A
    // later one with the same local number replaces it whole.
    definitions_[local] = std::move(definition);
    return {};
  }

  std::expected<void, std::string> read_data(std::uint8_t local, std::size_t header_at,
                                             std::optional<std::uint32_t> compressed,
                                             std::vector<FitMessage>& messages) {
    const Definition& definition = definitions_[local];
    if (!definition.is_defined) return std::unexpected(error_text(FitError::NoDefinition, local, header_at));
    // This one check covers the slices below, which don't test their bounds themselves.
    if (auto ok = need(definition.field_bytes + definition.developer_bytes); !ok) return ok;
    const auto name = fit_message_name(definition.message);
    FitMessage message;
    if (name) {
      message.number = definition.message;
      message.name = *name;
      message.fields.reserve(definition.fields.size() + (compressed ? 1 : 0));
      // Goes in first, so `find_field` gives the header's time even if the record has a timestamp
      // field too.
      if (compressed) message.fields.push_back({"timestamp", FitValue::timestamp(*compressed)});
    }
    raw_fields_.clear();
    for (const auto& field : definition.fields) {
      const Bytes raw = bytes_.subspan(pos_, field.size);
      pos_ += field.size;
      const auto info = fit_base_type_info(field.base_type);
      const bool is_whole = info && info->size > 0 && field.size > 0 && field.size % info->size == 0 &&
                            info->kind != FitNumberKind::Text && info->kind != FitNumberKind::Bytes;
      const std::optional<std::uint64_t> first =
          is_whole && info->size <= 8 ? std::optional(read_raw(raw, info->size, definition.is_big_endian)) : std::nullopt;
      // Comes before the skip of unnamed messages, because their timestamps also set the base for
      // later compressed headers.
      if (field.number == kFitTimestampField && field.base_type == static_cast<std::uint8_t>(FitBaseType::Uint32) &&
          field.size == 4 && first && *first != 0xFFFFFFFFu) {
        running_timestamp_ = static_cast<std::uint32_t>(*first);
      }
      if (!name) continue;
      // Kept for fields without a profile row too, as a subfield may refer to one.
      raw_fields_.push_back({field.number, first && *first != info->invalid ? first : std::nullopt});
      if (const auto* row = fit_profile_field(definition.message, field.number)) {
        message.fields.push_back({row->name, decode_value(raw, field.base_type, definition.is_big_endian, *row)});
        add_subfields(message, field.number);
      }
    }
    pos_ += definition.developer_bytes;
    if (name) {
      resolve_subfields(message);
      messages.push_back(std::move(message));
    }
    return {};
  }

  // Marks where a main field with subfields sits; the subfields are resolved once every field of
  // the message is known, since the reference field may come later.
  void add_subfields(FitMessage& message, std::uint8_t field) {
    for (const auto& sub : kFitProfileSubfields) {
      if (sub.message == message.number && sub.field == field) {
        pending_.push_back({message.fields.size() - 1, field});
        return;
      }
    }
  }

  void resolve_subfields(FitMessage& message) {
    if (pending_.empty()) return;
    // Built anew, since inserting in place would shift the positions still pending. These rise in
    // field order, so one index walking along is enough.
    std::vector<FitField> fields;
    fields.reserve(message.fields.size() + pending_.size() * 2);
    std::size_t next = 0;
    for (std::size_t i = 0; i < message.fields.size(); ++i) {
      fields.push_back(message.fields[i]);
      if (next >= pending_.size() || pending_[next].position != i) continue;
      const std::uint8_t main_field = pending_[next++].field;
      std::string_view added;
      for (const auto& sub : kFitProfileSubfields) {
        // Rows that repeat the name just added are skipped, so a subfield doesn't appear twice in
        // a row when more than one of its conditions holds.
        if (sub.message != message.number || sub.field != main_field || sub.name == added) continue;
        if (reference_holds(sub.ref_field, sub.ref_value)) {
          // The main field stays in front, and the subfield gets a copy of its value, decoded with
          // the main field's scale.
          fields.push_back({sub.name, message.fields[i].value});
          added = sub.name;
        }
      }
    }
    pending_.clear();
    message.fields = std::move(fields);
  }

  bool reference_holds(std::uint8_t field, std::uint32_t value) const {
    // The first field with this number decides, by its raw bits and not by scaled value or enum
    // name. A field absent from the record gives false.
    for (const auto& raw : raw_fields_) {
      if (raw.number == field) return raw.raw && *raw.raw == value;
    }
    return false;
  }

  struct PendingSubfield {
    std::size_t position;
    std::uint8_t field;
  };

  Bytes bytes_;
  std::size_t pos_;
  std::size_t end_;
  std::array<Definition, 16> definitions_{};
  std::uint32_t running_timestamp_ = 0;
  std::vector<RawField> raw_fields_;
  std::vector<PendingSubfield> pending_;
};

}  // namespace

std::expected<std::vector<FitMessage>, std::string> decode_fit(Bytes bytes) {
  if (bytes.empty()) return std::unexpected(error_text(FitError::MoreBytes, kMinimumHeaderSize));
  const std::size_t header_size = bytes[0];
  if (header_size < kMinimumHeaderSize) return std::unexpected(error_text(FitError::Parser, kFileHeaderStep, 0));
  if (bytes.size() < header_size) return std::unexpected(error_text(FitError::MoreBytes, header_size - bytes.size()));
  if (std::memcmp(bytes.data() + 8, ".FIT", 4) != 0) {
    return std::unexpected(error_text(FitError::Parser, kFileHeaderStep, 8));
  }
  // A 12-byte header has no checksum of its own. In a longer one a stored zero means that none was
  // computed and is accepted; another value must match the CRC of the first 12 bytes.
  if (header_size >= 14) {
    const std::uint16_t stored = read_u16_le(bytes, 12);
    const std::uint16_t computed = crc16(bytes.first(12));
    if (stored != 0 && stored != computed) return std::unexpected(error_text(FitError::HeaderCrc, stored, computed));
  }
  // Summed in 64 bits, so a stated size near 4 GiB can't wrap. With a 14-byte header and 100 data
  // bytes, the data ends at 114 and the file at 116, after its checksum.
  const std::uint64_t data_end = header_size + std::uint64_t{read_u32_le(bytes, 4)};
  const std::uint64_t file_end = data_end + 2;
  if (bytes.size() < file_end) return std::unexpected(error_text(FitError::MoreBytes, file_end - bytes.size()));
  const std::uint16_t stored = read_u16_le(bytes, data_end);
  const std::uint16_t computed = crc16(bytes.first(data_end));
  if (stored != computed) return std::unexpected(error_text(FitError::DataCrc, stored, computed));
  // Tested last, so damaged data is reported ahead of extra bytes. A second FIT file appended to
  // the first counts as extra.
  if (bytes.size() > file_end) return std::unexpected(error_text(FitError::TrailingBytes, bytes.size() - file_end));
  // The end leaves out the two checksum bytes, which would otherwise be read as a record.
  return RecordReader(bytes, header_size, data_end).read_all();
}

}  // namespace benthorix::computers::garmin::fit
