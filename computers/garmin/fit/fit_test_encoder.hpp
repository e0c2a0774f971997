#pragma once

// Test support only: writes FIT files from message lists given in profile units (the inverse of the
// profile's scale and offset is applied here), with options for the header, compressed timestamps,
// developer fields and odd fields, and knobs that corrupt the result.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "computers/garmin/crc16.hpp"
#include "computers/garmin/fit/fit_profile.hpp"

namespace benthorix::computers::garmin::fit::testing {

// A field in profile units: a number (a date_time in FIT seconds), a text (a string, or an
// enumeration value's profile name), or raw bytes written as they stand under `base_type`.
struct EncodeField {
  std::string name;                     // profile name; empty for a field outside the subset
  std::variant<double, std::string> value;
  std::optional<std::uint8_t> number;   // set for a field outside the subset
  std::optional<std::uint8_t> base_type;
  std::optional<std::vector<std::uint8_t>> raw;
};

struct EncodeMessage {
  EncodeMessage(std::string name_, std::vector<EncodeField> fields_, std::optional<std::uint16_t> number_ = {})
      : name(std::move(name_)), fields(std::move(fields_)), number(number_) {}
  std::string name;                     // profile name; empty when `number` gives it
  std::vector<EncodeField> fields;
  std::optional<std::uint16_t> number;
};

template <typename T>
  requires std::is_arithmetic_v<T>
EncodeField field(std::string name, T value) {
  return {std::move(name), static_cast<double>(value), {}, {}, {}};
}
inline EncodeField field(std::string name, std::string text) { return {std::move(name), std::move(text), {}, {}, {}}; }
inline EncodeField field(std::string name, const char* text) { return field(std::move(name), std::string(text)); }

// A field written with its own base type byte and bytes: an odd size, an unknown base type, or a
// field outside the subset (then named by number).
inline EncodeField raw_field(std::string name, std::uint8_t base_type, std::vector<std::uint8_t> bytes) {
  return {std::move(name), 0.0, {}, base_type, std::move(bytes)};
}
inline EncodeField numbered_field(std::uint8_t number, std::uint8_t base_type, std::vector<std::uint8_t> bytes) {
  return {"", 0.0, number, base_type, std::move(bytes)};
}

struct FitEncodeOptions {
  std::uint8_t header_size = 14;            // 12, 14 or 16
  bool compressed_timestamps = false;       // a record within 31 s of the running timestamp loses its
                                            // timestamp field to a compressed header
  bool big_endian = false;
  bool developer_fields = false;            // one 2-byte developer field on every record
  bool describe_developer_fields = true;    // the developer_data_id and field_description before them
  // Corruption knobs.
  bool corrupt_header_crc = false;
  bool corrupt_file_crc = false;
  std::size_t truncate_by = 0;
  std::size_t trailing_bytes = 0;
  bool undefined_local_number = false;      // a data header of local number 15 at the end of the data
};

namespace detail {

struct Layout {
  std::uint16_t message = 0;
  std::vector<std::uint8_t> definition;     // (number, size, base type) triples
  bool has_developer = false;
  bool operator==(const Layout&) const = default;
};

inline void put(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t width, bool big_endian) {
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t shift = 8 * (big_endian ? width - 1 - i : i);
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

inline std::uint64_t raw_bits(double value, const FitBaseTypeInfo& info) {
  if (info.kind == FitNumberKind::Float) {
    if (info.size == 4) return std::bit_cast<std::uint32_t>(static_cast<float>(value));
    return std::bit_cast<std::uint64_t>(value);
  }
  const double rounded = std::round(value);
  if (info.kind == FitNumberKind::Signed) {
    const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(rounded));
    return info.size == 8 ? bits : bits & ((std::uint64_t{1} << (8 * info.size)) - 1);
  }
  return static_cast<std::uint64_t>(rounded);
}

inline std::uint32_t enum_value(const FitProfileField& row, const std::string& text) {
  for (const auto& named : kFitEnumNames) {
    if (named.enum_name == row.enum_name && named.name == text) return named.value;
  }
  throw std::invalid_argument("no enumeration value named " + text);
}

// The field's definition triple and value bytes.
inline void encode_field(std::uint16_t message, const EncodeField& field, bool big_endian, Layout& layout,
                         std::vector<std::uint8_t>& bytes) {
  const FitProfileField* row = field.name.empty() ? nullptr : fit_profile_field(message, std::string_view(field.name));
  if (!row && !field.number) throw std::invalid_argument("no profile field " + field.name);
  const std::uint8_t number = field.number ? *field.number : row->field;
  std::uint8_t base_type = field.base_type ? *field.base_type : static_cast<std::uint8_t>(row->base_type);
  std::vector<std::uint8_t> value;
  if (field.raw) {
    value = *field.raw;
  } else {
    const auto info = fit_base_type_info(base_type);
    if (!info) throw std::invalid_argument("unknown base type for " + field.name);
    if (info->kind == FitNumberKind::Text) {
      const auto& text = std::get<std::string>(field.value);
      value.assign(text.begin(), text.end());
      value.push_back(0);
    } else if (const auto* text = std::get_if<std::string>(&field.value)) {
      put(value, enum_value(*row, *text), info->size, big_endian);
    } else {
      const double number_value = std::get<double>(field.value);
      const double scaled = row ? (number_value + row->offset) * row->scale : number_value;
      put(value, raw_bits(scaled, *info), info->size, big_endian);
    }
  }
  layout.definition.insert(layout.definition.end(), {number, static_cast<std::uint8_t>(value.size()), base_type});
  bytes.insert(bytes.end(), value.begin(), value.end());
}

inline std::uint16_t message_number(const EncodeMessage& message) {
  if (message.number) return *message.number;
  const auto number = fit_message_number(message.name);
  if (!number) throw std::invalid_argument("no profile message " + message.name);
  return *number;
}

}  // namespace detail

inline std::vector<std::uint8_t> encode_fit(std::span<const EncodeMessage> messages, const FitEncodeOptions& options = {}) {
  using detail::put;
  std::vector<EncodeMessage> all;
  if (options.developer_fields && options.describe_developer_fields) {
    const std::uint8_t uint8 = static_cast<std::uint8_t>(FitBaseType::Uint8);
    const std::uint8_t string = static_cast<std::uint8_t>(FitBaseType::String);
    all.push_back({"", {numbered_field(3, uint8, {0})}, kFitDeveloperDataId});
    all.push_back({"",
                   {numbered_field(0, uint8, {0}), numbered_field(1, uint8, {0}),
                    numbered_field(2, uint8, {static_cast<std::uint8_t>(FitBaseType::Uint16)}),
                    numbered_field(3, string, {'g', 'a', 'u', 'g', 'e', 0})},
                   kFitFieldDescription});
  }
  all.insert(all.end(), messages.begin(), messages.end());

  const bool big = options.big_endian;
  std::vector<std::uint8_t> data;
  std::optional<detail::Layout> defined;
  std::optional<std::uint32_t> running;  // the decoder's running timestamp once a full one was written
  for (const auto& message : all) {
    const std::uint16_t number = detail::message_number(message);
    const bool is_record = number == kFitRecord;
    std::optional<std::uint32_t> compressed;
    detail::Layout layout{number, {}, options.developer_fields && is_record};
    std::vector<std::uint8_t> bytes;
    for (const auto& field : message.fields) {
      if (options.compressed_timestamps && is_record && field.name == "timestamp" && running) {
        const auto value = static_cast<std::uint32_t>(std::get<double>(field.value));
        if (value >= *running && value - *running < 32) {
          compressed = value;
          continue;
        }
      }
      detail::encode_field(number, field, big, layout, bytes);
      if ((field.name == "timestamp" || field.number == kFitTimestampField) && !field.raw) {
        running = static_cast<std::uint32_t>(std::get<double>(field.value));
      }
    }
    if (layout.has_developer) bytes.insert(bytes.end(), {0x34, 0x12});
    if (!defined || !(*defined == layout)) {
      data.push_back(static_cast<std::uint8_t>(0x40 | (layout.has_developer ? 0x20 : 0x00)));
      data.insert(data.end(), {0, static_cast<std::uint8_t>(big ? 1 : 0)});
      put(data, number, 2, big);
      data.push_back(static_cast<std::uint8_t>(layout.definition.size() / 3));
      data.insert(data.end(), layout.definition.begin(), layout.definition.end());
      if (layout.has_developer) data.insert(data.end(), {1, 0, 2, 0});
      defined = layout;
    }
    if (compressed) {
      data.push_back(static_cast<std::uint8_t>(0x80 | (*compressed & 0x1F)));
      running = *compressed;
    } else {
      data.push_back(0x00);
    }
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  if (options.undefined_local_number) data.push_back(0x0F);

  std::vector<std::uint8_t> file;
  file.push_back(options.header_size);
  file.push_back(0x20);
  put(file, 21171, 2, false);
  put(file, data.size(), 4, false);
  file.insert(file.end(), {'.', 'F', 'I', 'T'});
  if (options.header_size >= 14) {
    std::uint16_t header_crc = crc16(std::span(file).first(12));
    if (options.corrupt_header_crc) header_crc = static_cast<std::uint16_t>(header_crc ^ 0x5A5A);
    put(file, header_crc, 2, false);
  }
  while (file.size() < options.header_size) file.push_back(0);
  file.insert(file.end(), data.begin(), data.end());
  std::uint16_t file_crc = crc16(file);
  if (options.corrupt_file_crc) file_crc = static_cast<std::uint16_t>(file_crc ^ 0x00FF);
  put(file, file_crc, 2, false);
  file.insert(file.end(), options.trailing_bytes, 0);
  file.resize(file.size() - std::min(options.truncate_by, file.size()));
  return file;
}

}  // namespace benthorix::computers::garmin::fit::testing
