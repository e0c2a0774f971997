#pragma once

#include <exception>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "computers/ble/unbounded_queue.hpp"
#include "shell/core/clock/clock.hpp"
#include "shell/core/runtime/asio.hpp"
#include "shell/core/runtime/suspension.hpp"

// Time limits for device work, on the one clock: a deadline fixed at an instant, waits that give up
// at it, and work that is abandoned where it stands when it passes.
namespace benthorix::computers::ble {

using shell::Clock;

struct TimedOut {
  bool operator==(const TimedOut&) const = default;
};

// An instant by which a step must be done, fixed when the step starts.
class Deadline {
 public:
  explicit Deadline(Clock::TimePoint at) : at_(at) {}
  static Deadline after(Clock& clock, Clock::Duration limit) { return Deadline(clock.now() + limit); }
  Clock::TimePoint at() const { return at_; }
  // True once the clock reads later than the deadline.
  bool has_passed(Clock& clock) const { return clock.now() > at_; }

 private:
  Clock::TimePoint at_;
};

inline asio::awaitable<void> sleep_for(Clock& clock, Clock::Duration delay) { return clock.sleep_for(delay); }

namespace detail {

// The race of one piece of work against its deadline. The work and its timer run on one strand,
// so the deadline never passes while the work is running, only while it waits.
template <class T>
class DeadlineRace {
 public:
  using Value = std::conditional_t<std::is_void_v<T>, shell::Woken, T>;

  explicit DeadlineRace(asio::any_io_executor executor) : strand(asio::make_strand(std::move(executor))) {}

  // On the strand: the work returned, threw, or its frames were destroyed.
  void end_work() {
    std::shared_ptr<shell::Suspension<shell::Woken>> caller;
    {
      const std::lock_guard lock(mutex_);
      work_ended_ = true;
      caller = std::move(caller_);
    }
    timer_cancel.emit(asio::cancellation_type::terminal);
    if (caller) caller->resume(shell::Woken{});
  }

  // On the strand: the deadline passed.
  void time_up() {
    {
      const std::lock_guard lock(mutex_);
      if (work_ended_) return;
      timed_out_ = true;
    }
    work_cancel.emit(asio::cancellation_type::terminal);
  }

  // The caller waits here until the work has ended or been destroyed.
  asio::awaitable<shell::Woken> wait_end() {
    auto start = [this](std::shared_ptr<shell::Suspension<shell::Woken>> caller) {
      std::unique_lock lock(mutex_);
      if (work_ended_) {
        lock.unlock();
        caller->resume(shell::Woken{});
        return;
      }
      caller_ = std::move(caller);
    };
    return shell::suspend<shell::Woken>(std::move(start));
  }

  bool timed_out() {
    const std::lock_guard lock(mutex_);
    return timed_out_;
  }
  bool work_ended() {
    const std::lock_guard lock(mutex_);
    return work_ended_;
  }

  asio::strand<asio::any_io_executor> strand;
  asio::cancellation_signal work_cancel;
  asio::cancellation_signal timer_cancel;
  std::optional<Value> value;
  std::exception_ptr error;

 private:
  std::mutex mutex_;
  bool work_ended_ = false;
  bool timed_out_ = false;
  std::shared_ptr<shell::Suspension<shell::Woken>> caller_;
};

template <class T>
struct EndOfWork {
  std::shared_ptr<DeadlineRace<T>> race;
  ~EndOfWork() { race->end_work(); }
};

template <class T>
asio::awaitable<void> run_work(std::shared_ptr<DeadlineRace<T>> race, asio::awaitable<T> work) {
  const EndOfWork<T> end{race};
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(work);
      race->value.emplace();
    } else {
      T value = co_await std::move(work);
      race->value.emplace(std::move(value));
    }
  } catch (...) {
    race->error = std::current_exception();
  }
}

template <class T>
asio::awaitable<void> run_timer(std::shared_ptr<DeadlineRace<T>> race, Clock& clock, Clock::TimePoint at) {
  co_await clock.sleep_until(at);
  race->time_up();
}

// Cancels the work and its timer when the caller itself is abandoned before the race ended.
template <class T>
struct AbandonWithCaller {
  std::shared_ptr<DeadlineRace<T>> race;
  bool has_ended = false;
  ~AbandonWithCaller() {
    if (has_ended) return;
    asio::post(race->strand, [race = race] {
      race->work_cancel.emit(asio::cancellation_type::terminal);
      race->timer_cancel.emit(asio::cancellation_type::terminal);
    });
  }
};

template <class T>
using DeadlineResult = std::expected<T, TimedOut>;

}  // namespace detail

// Runs `work` until `deadline`: its value, or TimedOut when the deadline passes first. At the
// time-out the work is abandoned where it waits: its frames are destroyed before this returns, so
// nothing of it runs afterwards and its guards (locks, sessions) are released. The work must wait
// only on this library's waits (they can be abandoned); any other wait ends with operation_aborted
// when it resumes. An exception of the work is rethrown.
template <class T>
asio::awaitable<detail::DeadlineResult<T>> with_deadline(Clock& clock, Deadline deadline, asio::awaitable<T> work) {
  auto race = std::make_shared<detail::DeadlineRace<T>>(co_await asio::this_coro::executor);
  detail::AbandonWithCaller<T> abandon{race};
  auto timer = detail::run_timer<T>(race, clock, deadline.at());
  asio::co_spawn(race->strand, std::move(timer),
                 asio::bind_cancellation_slot(race->timer_cancel.slot(), asio::detached));
  auto body = detail::run_work<T>(race, std::move(work));
  asio::co_spawn(race->strand, std::move(body), asio::bind_cancellation_slot(race->work_cancel.slot(), asio::detached));
  co_await race->wait_end();
  abandon.has_ended = true;
  if (race->timed_out()) co_return std::unexpected(TimedOut{});
  if (race->error) std::rethrow_exception(race->error);
  if constexpr (std::is_void_v<T>) {
    co_return detail::DeadlineResult<T>();
  } else {
    co_return std::move(*race->value);
  }
}

// with_deadline for a limit that starts now.
template <class T>
asio::awaitable<detail::DeadlineResult<T>> with_deadline(Clock& clock, Clock::Duration limit, asio::awaitable<T> work) {
  return with_deadline(clock, Deadline::after(clock, limit), std::move(work));
}

// How a limited receive ended without an element.
enum class ReceiveEnd { TimedOut, Closed };

// The next element of `queue` within `limit`: TimedOut when the limit passes first, Closed when
// the queue is empty and no producer is left. An element that arrives after a time-out stays
// queued for the next receive.
template <class T>
asio::awaitable<std::expected<T, ReceiveEnd>> receive_for(const QueueReceiver<T>& queue, Clock& clock,
                                                          Clock::Duration limit) {
  auto next = queue.receive();
  auto got = co_await with_deadline(clock, limit, std::move(next));
  if (!got) co_return std::unexpected(ReceiveEnd::TimedOut);
  if (!*got) co_return std::unexpected(ReceiveEnd::Closed);
  co_return std::move(**got);
}

}  // namespace benthorix::computers::ble
