#pragma once

#include <expected>
#include <string>

namespace benthorix::shell::help {

// Opens addresses in the system's default handler, no particular program named.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Hands `url` to the default handler; fails with the system's display text.
  virtual std::expected<void, std::string> open_url(const std::string& url) = 0;
};

}  // namespace benthorix::shell::help
