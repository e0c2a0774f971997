#pragma once

#include <memory>
#include <mutex>

#include "shell/core/command/app_handle.hpp"

namespace benthorix::shell::command {

// A process-wide cell written once: the application handle that the setup hook stores.
class AppHandleCell {
 public:
  // Stores `handle` when the cell is empty; otherwise keeps the first and discards this one.
  bool fill(std::shared_ptr<AppHandle> handle) {
    const std::lock_guard lock(mutex_);
    if (handle_) return false;
    handle_ = std::move(handle);
    return true;
  }
  // The stored handle, or nullptr before the setup hook has run.
  std::shared_ptr<AppHandle> get() const {
    const std::lock_guard lock(mutex_);
    return handle_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<AppHandle> handle_;
};

// APP_HANDLE of the running application: the desktop host's setup hook, or benthorix-cli before it
// dispatches, fills it.
AppHandleCell& app_handle_cell();

}  // namespace benthorix::shell::command
