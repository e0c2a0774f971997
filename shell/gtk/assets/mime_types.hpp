#pragma once

#include <string_view>

namespace benthorix::shell::assets {

// The MIME type served for an asset path, chosen by its extension (case-insensitive);
// "application/octet-stream" for an unknown or missing extension.
std::string_view mime_type_for_path(std::string_view path);

}  // namespace benthorix::shell::assets
