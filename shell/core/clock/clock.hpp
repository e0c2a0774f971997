#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <memory>

namespace benthorix::shell {

// The monotonic clock and timers that all timed code takes, so that its timing runs on a virtual
// clock in tests (`testing::VirtualClock`).
class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;

  virtual ~Clock() = default;
  virtual TimePoint now() = 0;
  // Resumes the awaiting task after `delay`, on a timer; no thread is held meanwhile.
  virtual asio::awaitable<void> sleep_for(Duration delay) = 0;
};

// The steady clock with the async runtime's timers; one shared instance.
std::shared_ptr<Clock> monotonic_clock();

}  // namespace benthorix::shell
