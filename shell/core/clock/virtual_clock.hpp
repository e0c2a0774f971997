#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "shell/core/clock/clock.hpp"
#include "shell/core/runtime/asio.hpp"
#include "shell/core/runtime/suspension.hpp"

namespace benthorix::shell::testing {

// A clock that moves only when the test advances it (tests only). Run everything on the one
// io_context that advance_to drives. Time moves only when no handler is ready and no work that
// another thread is doing for the test (a blocking job, a delivery) is still in flight, so advancing
// time never overtakes work already started.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(asio::io_context& io) : io_(io) {}

  TimePoint now() override {
    const std::lock_guard lock(mutex_);
    return now_;
  }

  WallTime wall_now() override { return wall_origin() + (now() - origin()); }

  asio::awaitable<void> sleep_until(TimePoint when) override {
    auto start = [this, when](std::shared_ptr<Suspension<Woken>> sleeper) {
      std::unique_lock lock(mutex_);
      if (when <= now_) {
        lock.unlock();
        sleeper->resume(Woken{});
        return;
      }
      const Key key{when, next_sequence_++};
      sleeper->on_abandon([this, key] {
        const std::lock_guard inner(mutex_);
        sleepers_.erase(key);
      });
      sleepers_.emplace(key, std::move(sleeper));
    };
    co_await suspend<Woken>(std::move(start));
  }

  // Work in flight on another thread: while a Hold lives, time does not move. The work posts its
  // result to the io_context before its Hold is released.
  class Hold {
   public:
    explicit Hold(VirtualClock& clock) : clock_(&clock) { clock.change_holds(+1); }
    Hold(Hold&& other) noexcept : clock_(std::exchange(other.clock_, nullptr)) {}
    Hold& operator=(Hold&&) = delete;
    ~Hold() {
      if (clock_ != nullptr) clock_->change_holds(-1);
    }

   private:
    VirtualClock* clock_;
  };
  Hold hold() { return Hold(*this); }

  // Moves the clock to `to`, waking each sleeper at its deadline in order and running what it
  // starts, and all work in flight, before the next one wakes.
  void advance_to(TimePoint to) {
    settle();
    for (;;) {
      std::unique_lock lock(mutex_);
      if (sleepers_.empty() || sleepers_.begin()->first.when > to) break;
      auto sleeper = sleepers_.extract(sleepers_.begin());
      now_ = sleeper.key().when;
      lock.unlock();
      sleeper.mapped()->resume(Woken{});
      settle();
    }
    {
      const std::lock_guard lock(mutex_);
      if (to > now_) now_ = to;
    }
    settle();
  }
  void advance_by(Duration delay) { advance_to(now() + delay); }
  // Runs what is ready and waits for the work in flight, without moving the clock.
  void run_ready() { settle(); }

  // Drops every task still asleep, frames and all, as a deadline would. A test's end calls it while
  // its io_context lives: a sleeping task that holds the clock would otherwise keep both alive.
  void abandon_sleepers() {
    std::map<Key, std::shared_ptr<Suspension<Woken>>> asleep;
    {
      const std::lock_guard lock(mutex_);
      asleep.swap(sleepers_);
    }
    for (auto& [key, sleeper] : asleep) sleeper->abandon();
  }

  std::size_t sleepers() const {
    const std::lock_guard lock(mutex_);
    return sleepers_.size();
  }
  // The start of the virtual time line.
  static TimePoint origin() { return TimePoint(std::chrono::hours(1)); }
  // The calendar time at origin(): 2024-01-01T00:00:00Z.
  static WallTime wall_origin() { return WallTime(std::chrono::seconds(1704067200)); }

 private:
  struct Key {
    TimePoint when;
    std::uint64_t sequence;  // equal deadlines wake in the order they were set
    bool operator<(const Key& other) const {
      return when != other.when ? when < other.when : sequence < other.sequence;
    }
  };

  void change_holds(int delta) {
    const std::lock_guard lock(holds_mutex_);
    holds_ += delta;
    ++holds_changed_;
    holds_cv_.notify_all();
  }

  // Runs ready handlers until none is left and no work is in flight.
  void settle() {
    for (;;) {
      io_.restart();
      std::size_t ran = io_.poll();
      {
        std::unique_lock lock(holds_mutex_);
        if (holds_ > 0) {
          const auto seen = holds_changed_;
          holds_cv_.wait(lock, [&] { return holds_changed_ != seen; });
          continue;
        }
      }
      // Every Hold was released after its work posted, so this poll sees all of it.
      io_.restart();
      ran += io_.poll();
      if (ran == 0) return;
    }
  }

  asio::io_context& io_;
  mutable std::mutex mutex_;
  TimePoint now_ = origin();
  std::uint64_t next_sequence_ = 0;
  std::map<Key, std::shared_ptr<Suspension<Woken>>> sleepers_;

  std::mutex holds_mutex_;
  std::condition_variable holds_cv_;
  int holds_ = 0;
  std::uint64_t holds_changed_ = 0;
};

}  // namespace benthorix::shell::testing
