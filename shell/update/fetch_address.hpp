#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shell/update/update_offer.hpp"

namespace benthorix::shell::update {

// Where the updater may fetch from: an https origin ("https://host[:port]"), or in test builds the
// tests' loopback feed ("http://127.0.0.1:port"), and the path with its query.
struct FetchAddress {
  std::string origin;
  std::string path;
  bool is_https = true;
  bool operator==(const FetchAddress&) const = default;
};

// Whether this build admits the loopback feed: builds with test hooks only.
bool build_admits_loopback();

// Reads an address the updater is to fetch. Only https addresses with a host name, an optional
// port and no user part are accepted, and "http://127.0.0.1:{port}" when `admits_loopback`.
std::expected<FetchAddress, std::string> read_fetch_address(std::string_view url, bool admits_loopback);

// The feed address for `target`: the endpoint pattern with "{{target}}", "{{arch}}" and
// "{{current_version}}" filled in.
std::string fill_update_endpoint(std::string_view pattern, const UpdateTarget& target);

}  // namespace benthorix::shell::update
