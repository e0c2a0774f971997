/*
 * Inflates a zlib stream held in memory through one fixed 64 KiB buffer, appending each round's
 * output to a growing result. The loop ends in one of three ways: the stream's end returns the
 * bytes, the cap returns an error with an empty code, and a zlib failure returns a code name with
 * a message. A guard owns the z_stream, so each return after a successful open also frees zlib's
 * state.
 */
#include "computers/garmin/zlib_inflate.hpp"

#include <array>
#include <climits>

#include <fmt/format.h>
#include <zlib.h>

namespace benthorix::computers::garmin {
namespace {

std::string code_name(int code) {
  switch (code) {
    case Z_NEED_DICT: return "Z_NEED_DICT";
    case Z_ERRNO: return "Z_ERRNO";
    case Z_STREAM_ERROR: return "Z_STREAM_ERROR";
    case Z_DATA_ERROR: return "Z_DATA_ERROR";
    case Z_MEM_ERROR: return "Z_MEM_ERROR";
    case Z_BUF_ERROR: return "Z_BUF_ERROR";
    case Z_VERSION_ERROR: return "Z_VERSION_ERROR";
    default: return fmt::format("Z_UNKNOWN({})", code);
  }
}

// Ends the stream whatever happens.
struct InflateStream {
  z_stream stream{};
  // Set only once inflateInit has succeeded, so a failed open never reaches inflateEnd.
  bool is_open = false;
  ~InflateStream() {
    if (is_open) inflateEnd(&stream);
  }
};

}  // namespace

std::string describe(const InflateError& error) {
  if (error.code.empty()) return fmt::format("OutputLimit({})", error.limit);
  return fmt::format("{}(\"{}\")", error.code, error.message);
}

std::expected<ble::Bytes, InflateError> inflate_zlib(std::span<const std::uint8_t> input, std::size_t limit) {
  InflateStream z;
  if (const int opened = inflateInit(&z.stream); opened != Z_OK) {
    return std::unexpected(InflateError{code_name(opened), z.stream.msg ? z.stream.msg : "invalid data", 0});
  }
  z.is_open = true;
  ble::Bytes out;
  std::array<std::uint8_t, 64 * 1024> buffer{};
  std::size_t offered = 0;
  for (;;) {
    if (z.stream.avail_in == 0 && offered < input.size()) {
      // avail_in is a uInt, so input longer than UINT_MAX is offered in pieces, the next one only
      // when the last is used up.
      const std::size_t take = std::min<std::size_t>(input.size() - offered, UINT_MAX);
      z.stream.next_in = const_cast<Bytef*>(input.data() + offered);
      z.stream.avail_in = static_cast<uInt>(take);
      offered += take;
    }
    z.stream.next_out = buffer.data();
    z.stream.avail_out = static_cast<uInt>(buffer.size());
    const int status = inflate(&z.stream, Z_NO_FLUSH);
    const std::size_t produced = buffer.size() - z.stream.avail_out;
    // Checked before the append, so `out` never exceeds the limit and the subtraction cannot wrap.
    // With a limit of 100000 and 65536 bytes held, 34464 more are allowed.
    if (produced > limit - out.size()) return std::unexpected(InflateError{"", "", limit});
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(produced));
    if (status == Z_STREAM_END) return out;
    if (status == Z_OK) continue;
    const bool stopped_early = status == Z_BUF_ERROR && z.stream.avail_in == 0 && offered == input.size();
    // zlib's own message goes first; the fixed texts below serve statuses that come without one.
    if (z.stream.msg) return std::unexpected(InflateError{code_name(status), z.stream.msg, 0});
    if (stopped_early) return std::unexpected(InflateError{"Z_BUF_ERROR", "unexpected end of stream", 0});
    return std::unexpected(InflateError{"Z_DATA_ERROR", "invalid data", 0});
  }
}

}  // namespace benthorix::computers::garmin
