#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace benthorix::shell {

// A URL of a non-special scheme as web browsers parse it: the scheme in lower case and the whole
// URL in its serialized form (dot segments resolved, bytes a part cannot hold percent-encoded).
struct DeepLinkUrl {
  std::string scheme;
  std::string href;
};

// Whether `text` is well-formed UTF-8 (shortest forms, no surrogates, at most U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Parses `input` with no base URL by the browsers' URL parsing rules. Returns nothing when it is
// not a URL, is not UTF-8, or has a special scheme (http, https, ws, wss, ftp, file), which never
// names a deep link.
std::optional<DeepLinkUrl> parse_deep_link_url(std::string_view input);

}  // namespace benthorix::shell
