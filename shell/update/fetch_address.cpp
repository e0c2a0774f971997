/*
 * Splits an address into origin and path after checking its parts, and refuses whatever does not
 * fit with one common message. The scheme is settled first, then host and port, then the path, so
 * the returned struct holds only text that passed these checks. A separate function fills the
 * placeholders of the feed's address pattern; its result is plain text that has not been through
 * the reader.
 */
#include "shell/update/fetch_address.hpp"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>

namespace benthorix::shell::update {

namespace {

// from_chars stops at the first non-digit, so the end pointer must reach the end of the text:
// "80a" is refused. It also takes no sign or space for an unsigned value. "65535" passes, while
// "0", "65536" and an empty text do not.
bool is_port(std::string_view digits) {
  unsigned port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  return !digits.empty() && digits.size() <= 5 && error == std::errc() && end == digits.data() + digits.size() &&
         port >= 1 && port <= 65535;
}

// The character set also shuts out '@', so a user part fails here, and '[', so a bracketed IPv6
// address does too.
bool is_host_name(std::string_view host) {
  return !host.empty() && host.front() != '.' && host.front() != '-' && std::ranges::all_of(host, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  });
}

// Printable ASCII without spaces, quotes or a fragment: what a request line may carry as is.
bool is_request_path(std::string_view path) {
  // Bytes from 0x80 up are refused whether char is signed or not: they are either negative or
  // above 0x7f.
  return path.starts_with('/') && std::ranges::all_of(path, [](char c) {
    return c > ' ' && c < 0x7f && c != '"' && c != '#' && c != '\\' && c != '<' && c != '>';
  });
}

}  // namespace

bool build_admits_loopback() {
#ifdef BENTHORIX_TEST_HOOKS
  return true;
#else
  return false;
#endif
}

std::expected<FetchAddress, std::string> read_fetch_address(std::string_view url, bool admits_loopback) {
  const auto refused = [url] { return std::unexpected(fmt::format("\"{}\" is not an https address", url)); };
  constexpr std::string_view https = "https://";
  constexpr std::string_view loopback = "http://127.0.0.1:";
  const bool is_https = url.starts_with(https);
  // The loopback prefix ends in its colon, so a longer host such as 127.0.0.1.example does not
  // match it.
  if (!is_https && !(admits_loopback && url.starts_with(loopback))) return refused();
  const std::size_t authority_start = is_https ? https.size() : std::string_view("http://").size();
  const std::size_t path_start = std::min(url.find_first_of("/?", authority_start), url.size());
  const std::string_view authority = url.substr(authority_start, path_start - authority_start);
  const std::size_t colon = authority.find(':');
  // Without a colon, npos takes the whole authority as host. Only the first colon splits, so
  // "h:1:2" leaves "1:2", which is_port refuses.
  const std::string_view host = authority.substr(0, colon);
  if (!is_host_name(host) || (colon != std::string_view::npos && !is_port(authority.substr(colon + 1)))) {
    return refused();
  }
  if (!is_https && colon == std::string_view::npos) return refused();
  std::string path(url.substr(path_start));
  // One character inserted, not a text: g++ 12 at -O3 warns falsely (-Wrestrict) on insert(0, "/").
  if (path.empty() || path.front() == '?') path.insert(path.begin(), '/');
  if (!is_request_path(path)) return refused();
  return FetchAddress{.origin = std::string(url.substr(0, path_start)), .path = std::move(path), .is_https = is_https};
}

std::string fill_update_endpoint(std::string_view pattern, const UpdateTarget& target) {
  const std::pair<std::string_view, const std::string*> fields[] = {
      {"{{target}}", &target.target}, {"{{arch}}", &target.arch}, {"{{current_version}}", &target.current_version}};
  std::string filled(pattern);
  for (const auto& [placeholder, value] : fields) {
    // The search goes on behind the inserted value, so a value that contains its own placeholder
    // cannot make this loop endless.
    for (std::size_t at = filled.find(placeholder); at != std::string::npos;
         at = filled.find(placeholder, at + value->size())) {
      filled.replace(at, placeholder.size(), *value);
    }
  }
  return filled;
}

}  // namespace benthorix::shell::update
