/*
 * Reads an origin from left to right, scheme, then host, then optional port, and hands back the
 * whole input once the parts pass.
 */
#include "shell/gtk/config/api_base_url.hpp"

#include <algorithm>
#include <charconv>

namespace benthorix::shell::config {

std::optional<std::string> read_api_base_url_override(std::string_view value) {
  std::string_view rest = value;
  if (rest.starts_with("https://")) {
    rest.remove_prefix(8);
  } else if (rest.starts_with("http://")) {
    rest.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  // Without a colon the host is all that is left, so "localhost/api" fails on its slash.
  const auto colon = rest.find(':');
  const std::string_view host = rest.substr(0, colon);
  const bool is_host = !host.empty() && host.front() != '.' && host.front() != '-' &&
                       std::ranges::all_of(host, [](char c) {
                         return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.';
                       });
  if (!is_host) return std::nullopt;
  if (colon != std::string_view::npos) {
    const std::string_view port = rest.substr(colon + 1);
    unsigned number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    // Parsing stops at the first non-digit: "4100/api" gives 4100 but ends before the slash, so it
    // is refused. 70000 parses and then fails the range.
    if (port.empty() || error != std::errc{} || end != port.data() + port.size() || number == 0 || number > 65535) {
      return std::nullopt;
    }
  }
  return std::string(value);
}

}  // namespace benthorix::shell::config
