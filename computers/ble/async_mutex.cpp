#include "computers/ble/async_mutex.hpp"

#include <algorithm>

namespace benthorix::computers::ble {

asio::awaitable<AsyncMutex::Lock> AsyncMutex::lock() {
  auto start = [this](std::shared_ptr<Waiter> waiter) {
    std::unique_lock guard(mutex_);
    if (!is_locked_) {
      is_locked_ = true;
      guard.unlock();
      waiter->resume(Lock(this));
      return;
    }
    waiter->on_abandon([this, weak = std::weak_ptr<Waiter>(waiter)] {
      const std::lock_guard inner(mutex_);
      const auto gone = weak.lock();
      std::erase_if(waiters_, [&](const std::shared_ptr<Waiter>& queued) { return queued == gone; });
    });
    waiters_.push_back(std::move(waiter));
  };
  return shell::suspend<Lock>(std::move(start));
}

std::optional<AsyncMutex::Lock> AsyncMutex::try_lock() {
  const std::lock_guard guard(mutex_);
  if (is_locked_) return std::nullopt;
  is_locked_ = true;
  return Lock(this);
}

bool AsyncMutex::is_locked() const {
  const std::lock_guard guard(mutex_);
  return is_locked_;
}

std::size_t AsyncMutex::waiting() const {
  const std::lock_guard guard(mutex_);
  return waiters_.size();
}

void AsyncMutex::unlock() {
  std::unique_lock guard(mutex_);
  if (waiters_.empty()) {
    is_locked_ = false;
    return;
  }
  auto next = std::move(waiters_.front());
  waiters_.pop_front();
  guard.unlock();
  // The lock passes straight to the next waiter. If that waiter was abandoned meanwhile, the
  // refused Lock is destroyed here and passes the mutex on again.
  next->resume(Lock(this));
}

}  // namespace benthorix::computers::ble
