#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace benthorix::computers::shearwater {

// The "err=" value of the transfer commands' "done" lines: None, or Some("message") with \", \\,
// \n, \r, \t and \u{hex} (lower case, no leading zeros) for the other bytes below 0x20 and 0x7F.
std::string err_text(const std::optional<std::string>& error);

}  // namespace benthorix::computers::shearwater
