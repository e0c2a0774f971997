#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

#include "engine/core/invariant.hpp"
#include "shell/core/command/app_handle.hpp"

namespace benthorix::shell::command {

// The application's shared state, keyed by type, at most one value per type.
class ManagedState {
 public:
  // Places a value; a second value of a type already managed is a programming error.
  template <class T>
  void manage(std::shared_ptr<T> value) {
    const std::lock_guard lock(mutex_);
    const bool placed = values_.emplace(std::type_index(typeid(T)), std::move(value)).second;
    BENTHORIX_INVARIANT(placed, "each type of managed state is placed once");
  }

  // The managed value of type T, or nullptr.
  template <class T>
  std::shared_ptr<T> get() const {
    const std::lock_guard lock(mutex_);
    const auto found = values_.find(std::type_index(typeid(T)));
    return found == values_.end() ? nullptr : std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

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

// APP_HANDLE of the running application.
AppHandleCell& app_handle_cell();

}  // namespace benthorix::shell::command
