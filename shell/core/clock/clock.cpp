#include "shell/core/clock/clock.hpp"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace benthorix::shell {

namespace {

class SteadyClock final : public Clock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  asio::awaitable<void> sleep_for(Duration delay) override {
    asio::steady_timer timer(co_await asio::this_coro::executor, delay);
    co_await timer.async_wait(asio::use_awaitable);
  }
};

}  // namespace

std::shared_ptr<Clock> monotonic_clock() {
  static const auto clock = std::make_shared<SteadyClock>();
  return clock;
}

}  // namespace benthorix::shell
