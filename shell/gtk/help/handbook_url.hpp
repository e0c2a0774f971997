#pragma once

#include <string>
#include <string_view>

namespace benthorix::shell::help {

// `text` without leading and trailing Unicode white space (the White_Space property, read from
// UTF-8). Bytes that are not valid UTF-8 count as non-space.
std::string_view trim_white_space(std::string_view text);

// `path` with every byte that a URL path cannot hold percent-encoded ("%20", "%C3%A9", "%3F");
// "/" and existing "%XX" escapes stay as they are, a "%" without two hex digits becomes "%25".
std::string encode_url_path(std::string_view path);

// The handbook page for `path`: trimmed; empty or "/" gives `base` alone, a path starting with
// "/" follows `base` directly, any other follows `base` and "/". `base` has no trailing slash.
std::string handbook_url(std::string_view base, std::string_view path);

// Whether `base` is usable as the handbook base: "https://", a host, an optional path, no
// trailing slash, nothing a URL path cannot hold.
bool is_handbook_base(std::string_view base);

}  // namespace benthorix::shell::help
