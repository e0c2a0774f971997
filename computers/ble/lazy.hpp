#pragma once

#include <atomic>
#include <mutex>
#include <optional>

namespace benthorix::computers::ble {

// A value made on first use, once, however many tasks ask at the same time: the process-wide
// locks are created lazily.
template <class T>
class Lazy {
 public:
  T& get() {
    std::call_once(once_, [this] {
      value_.emplace();
      is_created_.store(true, std::memory_order_release);
    });
    return *value_;
  }
  // Whether get() has made the value; never makes it.
  bool is_created() const { return is_created_.load(std::memory_order_acquire); }

 private:
  std::once_flag once_;
  std::optional<T> value_;
  std::atomic<bool> is_created_{false};
};

}  // namespace benthorix::computers::ble
