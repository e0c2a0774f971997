#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

#include "engine/core/invariant.hpp"
#include "shell/core/command/app_handle.hpp"
#include "shell/core/command/app_handle_cell.hpp"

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

}  // namespace benthorix::shell::command
