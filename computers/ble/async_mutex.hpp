#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "shell/core/runtime/asio.hpp"
#include "shell/core/runtime/suspension.hpp"

namespace benthorix::computers::ble {

// A mutex for tasks: a waiter is suspended, never a thread blocked, and waiters get the lock in the
// order they asked for it. Waiting has no limit of its own; a waiter abandoned at its deadline
// leaves the queue.
class AsyncMutex {
 public:
  // Holds the mutex until destroyed, on every path out of its scope, exceptions included.
  class Lock {
   public:
    Lock(Lock&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
    Lock& operator=(Lock&& other) noexcept {
      if (this != &other) {
        release();
        mutex_ = std::exchange(other.mutex_, nullptr);
      }
      return *this;
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() { release(); }

   private:
    friend class AsyncMutex;
    explicit Lock(AsyncMutex* mutex) : mutex_(mutex) {}
    void release() {
      if (mutex_ != nullptr) std::exchange(mutex_, nullptr)->unlock();
    }
    AsyncMutex* mutex_;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // Waits for the mutex and holds it.
  asio::awaitable<Lock> lock();
  // The mutex when it is free now; nothing otherwise.
  std::optional<Lock> try_lock();

  bool is_locked() const;
  // Tasks waiting for the mutex now.
  std::size_t waiting() const;

 private:
  using Waiter = shell::Suspension<Lock>;
  void unlock();

  mutable std::mutex mutex_;
  bool is_locked_ = false;
  std::deque<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace benthorix::computers::ble
