#pragma once

#include <chrono>
#include <memory>

#include "shell/core/runtime/asio.hpp"

namespace benthorix::shell {

// The monotonic clock and timers that all timed code takes, so that its timing runs on a virtual
// clock in tests (`testing::VirtualClock`).
class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;
  using WallTime = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;
  virtual TimePoint now() = 0;
  // The calendar time, for replies that carry the time of day to a device.
  virtual WallTime wall_now() = 0;
  // Resumes the awaiting task at `when` (at once when it has passed), on a timer; no thread is
  // held meanwhile. A task abandoned at its deadline leaves no timer behind.
  virtual asio::awaitable<void> sleep_until(TimePoint when) = 0;
  // Resumes the awaiting task after `delay`, as sleep_until.
  asio::awaitable<void> sleep_for(Duration delay) { return sleep_until(now() + delay); }
};

// The steady clock with the async runtime's timers; one shared instance.
std::shared_ptr<Clock> monotonic_clock();

}  // namespace benthorix::shell
