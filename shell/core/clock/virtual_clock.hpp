#pragma once

#include <asio/async_result.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <functional>
#include <map>

#include "shell/core/clock/clock.hpp"

namespace benthorix::shell::testing {

// A clock that moves only when the test advances it (tests only). Sleepers resume on their own
// executor; run everything on one io_context that advance_to drives.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(asio::io_context& io) : io_(io) {}

  TimePoint now() override { return now_; }

  asio::awaitable<void> sleep_for(Duration delay) override {
    const TimePoint deadline = now_ + delay;
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [this, deadline](auto handler) {
          sleepers_.emplace(deadline, [handler = std::move(handler)]() mutable {
            auto executor = asio::get_associated_executor(handler);
            asio::post(executor, std::move(handler));
          });
        },
        asio::use_awaitable);
  }

  // Moves the clock to `to`, waking each sleeper at its deadline in order and running what it
  // starts before the next one wakes.
  void advance_to(TimePoint to) {
    run_ready();
    while (!sleepers_.empty() && sleepers_.begin()->first <= to) {
      auto sleeper = sleepers_.extract(sleepers_.begin());
      now_ = sleeper.key();
      sleeper.mapped()();
      run_ready();
    }
    if (to > now_) now_ = to;
    run_ready();
  }

  std::size_t sleepers() const { return sleepers_.size(); }
  // The start of the virtual time line.
  static TimePoint origin() { return TimePoint(std::chrono::hours(1)); }

 private:
  void run_ready() {
    io_.restart();
    io_.poll();
  }

  asio::io_context& io_;
  TimePoint now_ = origin();
  std::multimap<TimePoint, std::move_only_function<void()>> sleepers_;
};

}  // namespace benthorix::shell::testing
