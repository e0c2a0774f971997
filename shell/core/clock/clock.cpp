#include "shell/core/clock/clock.hpp"

#include <memory>

#include "shell/core/runtime/asio.hpp"
#include "shell/core/runtime/suspension.hpp"

namespace benthorix::shell {

namespace {

class SteadyClock final : public Clock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  WallTime wall_now() override { return std::chrono::system_clock::now(); }

  asio::awaitable<void> sleep_until(TimePoint when) override {
    auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor, when);
    // Abandoning the sleep cancels the timer, whose handler then only finds the wait over.
    // Named, not a temporary: g++ 12 frees a temporary argument inside co_await twice.
    auto start = [timer](std::shared_ptr<Suspension<Woken>> sleeper) {
      sleeper->on_abandon([timer] { timer->cancel(); });
      timer->async_wait([sleeper, timer](const asio::error_code&) { sleeper->resume(Woken{}); });
    };
    co_await suspend<Woken>(std::move(start));
  }
};

}  // namespace

std::shared_ptr<Clock> monotonic_clock() {
  static const auto clock = std::make_shared<SteadyClock>();
  return clock;
}

}  // namespace benthorix::shell
