/*
 * Makes GET requests with a fresh client each time and feeds the body through callbacks that can
 * stop the transfer. One function gathers a short text up to a byte limit; the other passes a
 * package on piece by piece and holds it to an exact size. A callback that stops notes its reason
 * in a local first, and that reason is looked at before the library's own result. Both turn
 * transport errors into text through the same helper.
 */
#include "shell/update/package_fetch.hpp"

#include <charconv>
#include <fmt/format.h>
#include <httplib.h>

namespace benthorix::shell::update {

namespace {

// The origin carries the scheme, by which httplib chooses between plain HTTP and TLS. The read
// limit applies to each wait, not to the whole transfer, so a slow but steady download may take
// longer.
httplib::Client client_for(const FetchAddress& address, const FetchLimits& limits) {
  httplib::Client client(address.origin);
  if (address.is_https) client.enable_server_certificate_verification(true);
  client.set_connection_timeout(limits.connect);
  client.set_read_timeout(limits.each_read);
  client.set_write_timeout(limits.each_read);
  // The bytes checked are the bytes sent: no transfer encoding undone on the way, no redirect.
  client.set_decompress(false);
  client.set_follow_location(false);
  return client;
}

// Asks for the body uncompressed, so that its length can be compared with the signed size.
const httplib::Headers kHeaders{{"Accept-Encoding", "identity"}};

// A callback that returns false also ends in Canceled, so callers report their own reason before
// they come here.
std::string failed_fetch(const FetchAddress& address, const httplib::Result& result) {
  using enum httplib::Error;
  std::string_view reason;
  switch (result.error()) {
    case Connection: reason = "cannot connect"; break;
    case ConnectionTimeout: reason = "no connection within the time limit"; break;
    case Read: reason = "reading stopped or ran past its time limit"; break;
    case Write: reason = "sending the request failed"; break;
    case SSLConnection: reason = "no secure connection"; break;
    case SSLLoadingCerts: reason = "the system's certificates could not be loaded"; break;
    case SSLServerVerification: reason = "the server's certificate is not valid for it"; break;
    case Canceled: reason = "cancelled"; break;
    default: reason = "the transfer failed"; break;
  }
  return fmt::format("fetching {}{} failed: {}", address.origin, address.path, reason);
}

}  // namespace

std::expected<FetchedText, std::string> fetch_text(const FetchAddress& address, const FetchLimits& limits,
                                                   std::size_t max_bytes) {
  auto client = client_for(address, limits);
  FetchedText fetched;
  bool too_long = false;
  auto result = client.Get(
      address.path, kHeaders,
      [&](const char* data, std::size_t length) {
        // Tested before appending, so the body never grows past the limit: with max_bytes 100 and
        // 90 held, a piece of 10 is kept and one of 11 ends the transfer.
        if (fetched.body.size() + length > max_bytes) {
          too_long = true;
          return false;
        }
        fetched.body.append(data, length);
        return true;
      });
  // Must come before the check of `result`, which would report this stop as a mere cancellation.
  if (too_long) return std::unexpected(fmt::format("the answer of {}{} is longer than {} bytes", address.origin, address.path, max_bytes));
  if (!result) return std::unexpected(failed_fetch(address, result));
  // Any status counts as success here, 404 included; judging it is left to the caller.
  fetched.status = result->status;
  return fetched;
}

std::expected<void, std::string> fetch_package(const FetchAddress& address, std::uint64_t size,
                                               const FetchLimits& limits, const PackageStream& stream) {
  auto client = client_for(address, limits);
  // Set by whichever callback stops the transfer; while it is empty, a failed result comes from
  // the transport.
  std::optional<std::string> refused;
  std::uint64_t received = 0;
  auto result = client.Get(
      address.path, kHeaders,
      [&](const httplib::Response& response) {
        // Runs when the headers are in and before any body, so an error page never reaches the
        // stream. As redirects are not followed, a 302 ends here too.
        if (response.status != 200) {
          refused = fmt::format("the package address answered HTTP {}", response.status);
          return false;
        }
        std::optional<std::uint64_t> announced;
        // The header may be absent, as with a chunked answer. Then `started` gets nullopt and the
        // byte count alone enforces the size.
        if (response.has_header("Content-Length")) {
          const std::string text = response.get_header_value("Content-Length");
          std::uint64_t length = 0;
          const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
          // The whole header must be one number equal to `size`: for a size of 100, both "100x"
          // and "99" are refused.
          if (error != std::errc() || end != text.data() + text.size() || length != size) {
            refused = fmt::format("the package is announced as {} bytes, not the signed {}", text, size);
            return false;
          }
          announced = length;
        }
        stream.started(announced);
        return true;
      },
      [&](const char* data, std::size_t length) {
        // `received` never exceeds `size`, so the subtraction cannot wrap, whereas adding `length`
        // to `received` could. With size 10 and 8 received, a piece of 3 is more than the 2 left
        // and is refused before the stream sees any of it.
        if (length > size - received) {
          refused = fmt::format("the package is longer than the signed {} bytes", size);
          return false;
        }
        received += length;
        // The stream's own error text becomes the result of the download.
        if (auto stored = stream.received(std::string_view(data, length)); !stored) {
          refused = std::move(stored.error());
          return false;
        }
        return true;
      });
  if (refused) return std::unexpected(*refused);
  if (!result) return std::unexpected(failed_fetch(address, result));
  // Catches a body that ended early without a transport error, as can happen when no length was
  // announced. The pieces received so far have already gone to the stream, so its owner must
  // discard them on failure.
  if (received != size) return std::unexpected(fmt::format("the package ended after {} of {} bytes", received, size));
  return {};
}

}  // namespace benthorix::shell::update
