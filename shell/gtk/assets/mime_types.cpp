/*
 * Maps the extension of a path to a MIME type through a fixed table, with a generic binary type
 * when there is no match. The returned views point at string literals, so they stay valid after
 * the path is gone.
 */
#include "shell/gtk/assets/mime_types.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace benthorix::shell::assets {

namespace {

struct MimeRow {
  std::string_view extension;
  std::string_view mime_type;
};

// Extensions are written in lower case and without the dot, because the lookup lowers the
// request's extension and compares exactly; a row with a capital letter would never match.
constexpr std::array kMimeTypes{
    MimeRow{"html", "text/html"},
    MimeRow{"htm", "text/html"},
    MimeRow{"js", "text/javascript"},
    MimeRow{"mjs", "text/javascript"},
    MimeRow{"css", "text/css"},
    MimeRow{"json", "application/json"},
    MimeRow{"map", "application/json"},
    MimeRow{"webmanifest", "application/manifest+json"},
    MimeRow{"txt", "text/plain"},
    MimeRow{"xml", "application/xml"},
    MimeRow{"svg", "image/svg+xml"},
    MimeRow{"png", "image/png"},
    MimeRow{"jpg", "image/jpeg"},
    MimeRow{"jpeg", "image/jpeg"},
    MimeRow{"gif", "image/gif"},
    MimeRow{"webp", "image/webp"},
    MimeRow{"ico", "image/vnd.microsoft.icon"},
    MimeRow{"woff2", "font/woff2"},
    MimeRow{"woff", "font/woff"},
    MimeRow{"ttf", "font/ttf"},
    MimeRow{"otf", "font/otf"},
    MimeRow{"wasm", "application/wasm"},
    MimeRow{"pdf", "application/pdf"},
};

constexpr std::string_view kUnknown = "application/octet-stream";

}  // namespace

// "/LOGO.SVG" becomes the name "LOGO.SVG", then the extension "svg", and yields "image/svg+xml".
std::string_view mime_type_for_path(std::string_view path) {
  const auto slash = path.rfind('/');
  // Cutting to the last segment first keeps a dot in a directory name from starting an extension.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return kUnknown;
  std::string extension(name.substr(dot + 1));
  // The parameter is unsigned char because tolower is undefined for negative char values.
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto row = std::ranges::find(kMimeTypes, std::string_view(extension), &MimeRow::extension);
  return row == kMimeTypes.end() ? kUnknown : row->mime_type;
}

}  // namespace benthorix::shell::assets
