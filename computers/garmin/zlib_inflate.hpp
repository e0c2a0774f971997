#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "computers/ble/bytes.hpp"

namespace benthorix::computers::garmin {

// The most a watch's stream may inflate to: far above any dive file, low enough that a stream
// inflating without end cannot exhaust memory.
inline constexpr std::size_t kInflateLimitBytes = 64 * 1024 * 1024;

// Why a stream did not inflate: zlib's code name and message, or the output cap.
struct InflateError {
  std::string code;     // "Z_DATA_ERROR", ...; empty for the cap
  std::string message;
  std::size_t limit = 0;
  bool operator==(const InflateError&) const = default;
};

// The debug form: `Z_DATA_ERROR("incorrect header check")` or `OutputLimit(67108864)`.
std::string describe(const InflateError& error);

// A zlib stream (RFC 1950) inflated, at most `limit` bytes; bytes after the stream's end are
// ignored. A stream that stops early is `Z_BUF_ERROR("unexpected end of stream")`.
std::expected<ble::Bytes, InflateError> inflate_zlib(std::span<const std::uint8_t> stream,
                                                     std::size_t limit = kInflateLimitBytes);

}  // namespace benthorix::computers::garmin
