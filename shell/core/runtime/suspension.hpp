#pragma once

// Standard headers first: Asio chooses its allocation scheme from the library's configuration.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "shell/core/runtime/asio.hpp"

namespace benthorix::shell {

// The value of a wait that carries nothing.
struct Woken {};

// One suspended task waiting for a value of type T. Whoever ends the wait calls resume(), from any
// thread; the task then continues on its own executor. A task under a deadline is abandoned
// instead: its coroutine frames are destroyed where they stand and never resumed, and a value
// that was on its way is destroyed unused (a lock it carries is released).
template <class T>
class Suspension {
 public:
  template <class Handler>
  explicit Suspension(Handler handler)
      : executor_(asio::get_associated_executor(handler)),
        handler_([handler = std::move(handler)](T value) mutable { std::move(handler)(std::move(value)); }) {}

  Suspension(const Suspension&) = delete;
  Suspension& operator=(const Suspension&) = delete;

  // Ends the wait with `value`; false (and `value` destroyed) when it had ended or been abandoned.
  bool resume(T value) {
    std::unique_lock lock(mutex_);
    if (state_ != State::Waiting) {
      lock.unlock();
      return false;
    }
    state_ = State::Resuming;
    on_abandon_ = nullptr;
    lock.unlock();
    asio::post(executor_, [self = self_.lock(), value = std::move(value)]() mutable { self->deliver(std::move(value)); });
    return true;
  }

  // What the waiting primitive undoes when the task is abandoned before resume(): usually taking
  // the suspension out of its wait list. Set before the suspension is registered anywhere.
  void on_abandon(std::move_only_function<void()> undo) {
    const std::lock_guard lock(mutex_);
    on_abandon_ = std::move(undo);
  }

  // Drops the task without running any more of it.
  void abandon() {
    std::unique_lock lock(mutex_);
    if (state_ == State::Waiting) {
      state_ = State::Abandoned;
      auto undo = std::move(on_abandon_);
      auto handler = std::move(handler_);
      lock.unlock();
      if (undo) undo();
      // `handler` dies here: the task's frames are destroyed through its executor.
    } else if (state_ == State::Resuming) {
      state_ = State::Abandoned;  // the delivery on its way finds this and drops its value
    }
  }

  bool is_waiting() const {
    const std::lock_guard lock(mutex_);
    return state_ == State::Waiting;
  }

  // Makes the suspension abandon its task when the task's terminal cancellation is emitted.
  static std::shared_ptr<Suspension> make(auto handler) {
    auto slot = asio::get_associated_cancellation_slot(handler);
    auto made = std::make_shared<Suspension>(std::move(handler));
    made->self_ = made;
    if (slot.is_connected()) {
      slot.assign([weak = std::weak_ptr<Suspension>(made)](asio::cancellation_type type) {
        if ((type & asio::cancellation_type::terminal) == asio::cancellation_type::none) return;
        if (auto alive = weak.lock()) alive->abandon();
      });
    }
    return made;
  }

 private:
  enum class State { Waiting, Resuming, Delivered, Abandoned };

  void deliver(T value) {
    std::unique_lock lock(mutex_);
    if (state_ != State::Resuming) return;  // abandoned on the way: `value` is dropped
    state_ = State::Delivered;
    auto handler = std::move(handler_);
    lock.unlock();
    handler(std::move(value));
  }

  mutable std::mutex mutex_;
  State state_ = State::Waiting;
  asio::any_io_executor executor_;
  std::move_only_function<void(T)> handler_;
  std::move_only_function<void()> on_abandon_;
  std::weak_ptr<Suspension> self_;
};

// Suspends the calling task until the suspension handed to `start` is resumed, and gives its value.
// `start(std::shared_ptr<Suspension<T>>)` registers the suspension (or resumes it at once).
template <class T, class Start>
asio::awaitable<T> suspend(Start start) {
  return asio::async_initiate<const asio::use_awaitable_t<>, void(T)>(
      [](auto handler, Start begin) { begin(Suspension<T>::make(std::move(handler))); }, asio::use_awaitable,
      std::move(start));
}

}  // namespace benthorix::shell
