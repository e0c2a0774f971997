#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/update/fetch_address.hpp"

namespace benthorix::shell::update {

// The longest waits of a fetch: for the connection, and for each read or write on it.
struct FetchLimits {
  std::chrono::seconds connect{15};
  std::chrono::seconds each_read{30};
};

// A small answer read whole: the feed's.
struct FetchedText {
  int status = 0;
  std::string body;
};

// GETs `address` (certificates checked for https) and reads at most `max_bytes` of its body.
// Fails when it cannot connect, a wait runs out, or the body is longer.
std::expected<FetchedText, std::string> fetch_text(const FetchAddress& address, const FetchLimits& limits,
                                                   std::size_t max_bytes);

// What a package download reports while it runs.
struct PackageStream {
  // Once, before the first byte: the length the server announced, if any.
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  // Each received piece, in order; a failure stops the download with its text.
  std::function<std::expected<void, std::string>(std::string_view bytes)> received;
};

// Streams the package at `address` into `stream`, stopping at `size` bytes, the signed size. Fails
// on an answer other than 200, an announced length other than `size`, more or fewer bytes than
// `size`, a wait that runs out, or when `stream` stops it.
std::expected<void, std::string> fetch_package(const FetchAddress& address, std::uint64_t size,
                                               const FetchLimits& limits, const PackageStream& stream);

}  // namespace benthorix::shell::update
