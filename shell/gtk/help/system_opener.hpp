#pragma once

#include <memory>

#include "shell/gtk/help/url_opener.hpp"

namespace benthorix::shell::help {

// Opens addresses with the desktop's default handler for their scheme, started directly by GIO
// (no shell, so nothing in an address is ever interpreted as a command).
std::shared_ptr<UrlOpener> system_url_opener();

}  // namespace benthorix::shell::help
