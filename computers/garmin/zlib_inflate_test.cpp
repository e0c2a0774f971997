/*
 * Checks the inflater against streams made by zlib itself: whole ones, damaged or shortened ones,
 * and ones that reach the output cap. Errors are compared through their described form, which
 * covers the code, the message and the limit in one string. The stream that passes the default cap
 * is deflated block by block, so its 64 MiB of zeros never sit in memory.
 */
#include "computers/garmin/zlib_inflate.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

namespace benthorix::computers::garmin {
namespace {

ble::Bytes compressed(const ble::Bytes& data) {
  // compressBound gives the worst case; compress then writes the real length back, and the resize
  // cuts the unused tail.
  uLongf length = compressBound(static_cast<uLong>(data.size()));
  ble::Bytes out(length);
  EXPECT_EQ(compress(out.data(), &length, data.data(), static_cast<uLong>(data.size())), Z_OK);
  out.resize(length);
  return out;
}

// A zlib stream of `size` zero bytes, made without holding them.
ble::Bytes zeros_stream(std::size_t size) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
  const ble::Bytes block(1 << 20, 0);
  ble::Bytes out;
  std::vector<std::uint8_t> buffer(1 << 16);
  std::size_t left = size;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    const std::size_t take = std::min(left, block.size());
    z.next_in = const_cast<Bytef*>(block.data());
    z.avail_in = static_cast<uInt>(take);
    left -= take;
    // Z_FINISH goes with the last block only. deflate then reports Z_STREAM_END, which ends the
    // outer loop.
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      status = deflate(&z, flush);
      out.insert(out.end(), buffer.begin(), buffer.end() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

TEST(InflateZlib, InflatesAndIgnoresWhatFollowsTheStream) {
  ble::Bytes data(5000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((i * 31) ^ (i >> 3));
  ble::Bytes stream = compressed(data);
  EXPECT_EQ(inflate_zlib(stream), data);
  stream.insert(stream.end(), {1, 2, 3});
  EXPECT_EQ(inflate_zlib(stream), data);
  // Empty data still makes a stream with a header and a checksum, so it inflates to nothing and is
  // no early end.
  EXPECT_EQ(inflate_zlib(compressed({})), ble::Bytes{});
}

TEST(InflateZlib, NamesZlibsErrors) {
  const ble::Bytes stream = compressed(ble::Bytes(3000, 7));
  struct Case {
    ble::Bytes input;
    std::string described;
  };
  ble::Bytes corrupted = stream;
  corrupted[corrupted.size() - 1] ^= 0xFF;  // the Adler-32
  // Empty input counts as a stream that stops early. Dropping 3 bytes cuts into the four-byte
  // checksum, so the stream is incomplete although its data is all there.
  const Case cases[] = {
      {{}, R"(Z_BUF_ERROR("unexpected end of stream"))"},
      {ble::Bytes(stream.begin(), stream.end() - 3), R"(Z_BUF_ERROR("unexpected end of stream"))"},
      {{'h', 'e', 'l', 'l', 'o'}, R"(Z_DATA_ERROR("incorrect header check"))"},
      {corrupted, R"(Z_DATA_ERROR("incorrect data check"))"},
  };
  for (const auto& c : cases) {
    const auto inflated = inflate_zlib(c.input);
    ASSERT_FALSE(inflated) << c.described;
    EXPECT_EQ(describe(inflated.error()), c.described);
  }
}

TEST(InflateZlib, StopsAtTheCap) {
  // The cap is inclusive: 100001 bytes fit a limit of 100001 and fail at 100000.
  const ble::Bytes stream = compressed(ble::Bytes(100'001, 0));
  EXPECT_EQ(inflate_zlib(stream, 100'001)->size(), 100'001u);
  const auto capped = inflate_zlib(stream, 100'000);
  ASSERT_FALSE(capped);
  EXPECT_EQ(describe(capped.error()), "OutputLimit(100000)");
  const auto past = inflate_zlib(zeros_stream(kInflateLimitBytes + 1));
  ASSERT_FALSE(past);
  EXPECT_EQ(describe(past.error()), "OutputLimit(67108864)");
}

}  // namespace
}  // namespace benthorix::computers::garmin
