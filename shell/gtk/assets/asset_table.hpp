#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace benthorix::shell::assets {

// One file of the built web interface as it is embedded: its absolute path ("/index.html"), its
// bytes compressed with brotli and its size before compression.
struct EmbeddedAsset {
  std::string_view path;
  std::span<const std::uint8_t> compressed;
  std::size_t size;
};

// A served asset: the decompressed bytes and the MIME type of its extension.
struct AssetResponse {
  std::string bytes;
  std::string_view mime_type;
};

enum class AssetError { NotFound, Corrupt };

// Brotli compression at the highest quality, for the build-time generator and tests.
std::vector<std::uint8_t> brotli_compress(std::string_view bytes);

// Decompresses a brotli stream that must yield exactly `size` bytes; fails on a damaged stream or
// another size.
std::expected<std::string, std::string> brotli_decompress(std::span<const std::uint8_t> compressed,
                                                          std::size_t size);

// The asset table, looked up by request path.
class AssetTable {
 public:
  explicit AssetTable(std::span<const EmbeddedAsset> entries) : entries_(entries) {}

  // The entry for a request path ("/" means "/index.html"), or nullptr.
  const EmbeddedAsset* find(std::string_view request_path) const;

  // The decompressed bytes and MIME type for a request path; NotFound without an entry, Corrupt
  // when its stored stream does not decompress to its recorded size.
  std::expected<AssetResponse, AssetError> serve(std::string_view request_path) const;

  // What the scheme handler answers a request path with: its entry, or the entry page "/index.html"
  // for a path with no entry whose last segment has no file extension (an in-app route such as
  // "/plans/abc", met on a reload or a deep link); NotFound for a missing file, Corrupt as `serve`.
  std::expected<AssetResponse, AssetError> serve_route(std::string_view request_path) const;

  std::span<const EmbeddedAsset> entries() const { return entries_; }

 private:
  std::span<const EmbeddedAsset> entries_;
};

}  // namespace benthorix::shell::assets
