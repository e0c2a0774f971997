#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace benthorix::shell::config {

// A run-time service origin for the page (builds with test hooks only): the value itself when it
// is "http://" or "https://", a host name or IPv4 address, and an optional port, with nothing
// after (no path, query, fragment or user); nothing otherwise.
std::optional<std::string> read_api_base_url_override(std::string_view value);

}  // namespace benthorix::shell::config
