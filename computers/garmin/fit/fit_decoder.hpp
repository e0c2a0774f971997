#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace benthorix::computers::garmin::fit {

enum class FitValueKind : std::uint8_t { Invalid, Timestamp, Signed, Unsigned, Float, Text, Array };

// One decoded field value, scale and offset applied. A timestamp holds FIT seconds (since
// 1989-12-31 00:00 UTC) in `unsigned_value`; an array holds its elements, scaled, with NaN for an
// element that carries the missing-value marker.
struct FitValue {
  FitValueKind kind = FitValueKind::Invalid;
  std::int64_t signed_value = 0;
  std::uint64_t unsigned_value = 0;
  double float_value = 0.0;
  std::string text;
  std::vector<double> array;

  static FitValue invalid() { return {}; }
  static FitValue timestamp(std::uint32_t fit_seconds);
  static FitValue signed_integer(std::int64_t value);
  static FitValue unsigned_integer(std::uint64_t value);
  static FitValue floating(double value);
  static FitValue text_value(std::string value);
  static FitValue array_value(std::vector<double> values);
  bool operator==(const FitValue&) const;
};

struct FitField {
  std::string_view name;  // the profile name (static storage)
  FitValue value;
  bool operator==(const FitField&) const = default;
};

struct FitMessage {
  std::uint16_t number = 0;
  std::string_view name;  // the profile name (static storage)
  std::vector<FitField> fields;
  bool operator==(const FitMessage&) const = default;
};

// The first field of that name in the message, or null when it has none.
const FitValue* find_field(const FitMessage& message, std::string_view name);

// The error texts of the decoder, each with the one condition that gives it.
enum class FitError : std::uint8_t {
  HeaderCrc,       // a header of 14 bytes or more whose non-zero CRC differs (stored, computed)
  DataCrc,         // the file CRC differs (stored, computed)
  NoDefinition,    // a data message whose local number was never defined (number, record offset)
  TrailingBytes,   // bytes after the file CRC (count)
  Parser,          // header size under 12, no ".FIT", an architecture byte not 0 or 1 (step, offset)
  MoreBytes,       // input shorter than its header, or data running past the buffer (count)
};

struct FitErrorText {
  FitError error;
  std::string_view text;
};

inline constexpr std::array kFitErrorTexts = std::to_array<FitErrorText>({
    {FitError::HeaderCrc, "CRC value for header did not match, expected value {}, calculated value {}"},
    {FitError::DataCrc, "CRC value for data did not match, expected value {}, calculated value {}"},
    {FitError::NoDefinition, "No definition found for local message number {} at position {:#x}"},
    {FitError::TrailingBytes, "{} bytes remain past expected EOF location"},
    {FitError::Parser, "parser error: '{}' at position: {:#x}"},
    {FitError::MoreBytes, "parser error: requires {} more bytes"},
});

// The messages of the profile subset in file order, each with its known fields in definition order
// (subfields right after their main field); or one of the texts above. Unknown messages and fields,
// and developer fields, are skipped; a field that cannot be read as its base type is invalid.
std::expected<std::vector<FitMessage>, std::string> decode_fit(std::span<const std::uint8_t> bytes);

}  // namespace benthorix::computers::garmin::fit
