#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace benthorix::shell::help {

// The handbook path of the current page, set by the interface and read by the Help menu; starts
// with no path.
class HelpContext {
 public:
  std::optional<std::string> path() const {
    const std::lock_guard lock(mutex_);
    return path_;
  }
  void set_path(std::optional<std::string> path) {
    const std::lock_guard lock(mutex_);
    path_ = std::move(path);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> path_;
};

}  // namespace benthorix::shell::help
