#pragma once

#include <span>

#include "shell/gtk/assets/asset_table.hpp"

namespace benthorix::shell::assets {

// The built web interface, compressed at build time; defined by the generated source that only
// the desktop executable compiles.
std::span<const EmbeddedAsset> embedded_assets();

}  // namespace benthorix::shell::assets
