/*
 * Looks up embedded web files by request path and hands them out decompressed. `serve` unpacks the
 * entry that `find` returns anew on each call, and `serve_route` puts the fallback to the entry
 * page in front of it. The table only views its entries, so the array behind the span must outlive
 * it.
 */
#include "shell/gtk/assets/asset_table.hpp"

#include <algorithm>
#include <brotli/decode.h>
#include <brotli/encode.h>

#include "shell/gtk/assets/mime_types.hpp"

namespace benthorix::shell::assets {

std::vector<std::uint8_t> brotli_compress(std::string_view bytes) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
  std::size_t out_size = out.size();
  const bool ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                        bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                        &out_size, out.data()) == BROTLI_TRUE;
  // An empty vector can only mean failure, since even empty input compresses to at least one byte.
  if (!ok) return {};
  out.resize(out_size);
  return out;
}

std::expected<std::string, std::string> brotli_decompress(std::span<const std::uint8_t> compressed,
                                                          std::size_t size) {
  std::string out(size, '\0');
  std::size_t out_size = size;
  // One byte of slack would let a longer stream through unnoticed; the decoder reports it instead.
  const auto result = BrotliDecoderDecompress(compressed.size(), compressed.data(), &out_size,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::unexpected(std::string("damaged brotli stream"));
  // A stream that ends early still decodes successfully: 39 bytes recorded as 40 pass the check
  // above and are caught here.
  if (out_size != size) return std::unexpected(std::string("brotli stream has the wrong length"));
  return out;
}

const EmbeddedAsset* AssetTable::find(std::string_view request_path) const {
  const std::string_view path = request_path == "/" ? std::string_view("/index.html") : request_path;
  // The comparison is exact, case included, and the first of two equal paths wins.
  const auto entry = std::ranges::find(entries_, path, &EmbeddedAsset::path);
  return entry == entries_.end() ? nullptr : &*entry;
}

std::expected<AssetResponse, AssetError> AssetTable::serve(std::string_view request_path) const {
  const EmbeddedAsset* entry = find(request_path);
  if (entry == nullptr) return std::unexpected(AssetError::NotFound);
  auto bytes = brotli_decompress(entry->compressed, entry->size);
  if (!bytes) return std::unexpected(AssetError::Corrupt);
  // The type comes from the entry's path because the request "/" has no extension.
  return AssetResponse{std::move(*bytes), mime_type_for_path(entry->path)};
}

std::expected<AssetResponse, AssetError> AssetTable::serve_route(std::string_view request_path) const {
  if (find(request_path) != nullptr || !request_path.starts_with('/')) return serve(request_path);
  // The leading slash checked above guarantees that rfind finds one. "/plans/abc/" leaves an empty
  // segment, which counts as a route, and "/v1.2/log" gets the page too because its dot is in an
  // earlier segment.
  const std::string_view last_segment = request_path.substr(request_path.rfind('/') + 1);
  // A missing file ("/assets/gone.js") stays missing: only a route gets the page.
  if (last_segment.find('.') != std::string_view::npos) return std::unexpected(AssetError::NotFound);
  return serve("/index.html");
}

}  // namespace benthorix::shell::assets
