#pragma once

#include <memory>
#include <utility>

#include "computers/ble/unbounded_queue.hpp"
#include "shell/core/runtime/asio.hpp"

namespace benthorix::computers::ble {

// A task that runs beside its starter on a strand of its own, until it ends or is stopped. Stopping
// abandons it where it waits (this library's waits): its frames, and what they hold, are destroyed
// on the strand's next turn, and nothing of it runs afterwards.
class BackgroundTask {
 public:
  BackgroundTask() = default;
  BackgroundTask(BackgroundTask&&) noexcept = default;
  BackgroundTask& operator=(BackgroundTask&& other) noexcept {
    if (this != &other) {
      stop();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~BackgroundTask() { stop(); }

  static BackgroundTask start(asio::any_io_executor executor, asio::awaitable<void> task) {
    BackgroundTask started;
    started.state_ = std::make_shared<State>(asio::make_strand(std::move(executor)));
    auto running = run_holding(started.state_, std::move(task));
    asio::co_spawn(started.state_->strand, std::move(running),
                   asio::bind_cancellation_slot(started.state_->stop.slot(), asio::detached));
    return started;
  }

  // Abandons the task; harmless when it has ended or was stopped before.
  void stop() {
    if (!state_) return;
    auto state = std::move(state_);
    asio::post(state->strand, [state] { state->stop.emit(asio::cancellation_type::terminal); });
  }

 private:
  struct State {
    explicit State(asio::strand<asio::any_io_executor> on) : strand(std::move(on)) {}
    asio::strand<asio::any_io_executor> strand;
    asio::cancellation_signal stop;
  };
  // The task's cancellation state lives in `state`, which must outlive the running task.
  static asio::awaitable<void> run_holding(std::shared_ptr<State> state, asio::awaitable<void> task) {
    co_await std::move(task);
    (void)state;
  }

  std::shared_ptr<State> state_;
};

// Waits until the task is stopped (abandoned); never resumes otherwise.
inline asio::awaitable<void> wait_until_stopped() {
  auto never = make_unbounded_queue<int>();  // its producer lives in this frame: no element, no close
  (void)co_await never.receiver.receive();
}

}  // namespace benthorix::computers::ble
