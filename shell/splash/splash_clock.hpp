#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <memory>

namespace benthorix::shell::splash {

// The monotonic clock and timers of the splash, so that its timing runs on a virtual clock in tests.
class SplashClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;

  virtual ~SplashClock() = default;
  virtual TimePoint now() = 0;
  // Resumes the awaiting task after `delay`, on a timer; no thread is held meanwhile.
  virtual asio::awaitable<void> sleep_for(Duration delay) = 0;
};

// The steady clock with the async runtime's timers.
std::shared_ptr<SplashClock> steady_splash_clock();

}  // namespace benthorix::shell::splash
