#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "shell/core/clock/virtual_clock.hpp"
#include "shell/core/runtime/asio.hpp"
#include "shell/core/runtime/blocking_jobs.hpp"
#include "shell/core/runtime/thread_jobs.hpp"

// The runtime of the device tests (tests only): one io_context, the virtual clock over it and
// blocking jobs that the clock waits for.
namespace benthorix::computers::testing {

// What a started task has given so far.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::optional<std::string> error;  // the text of an exception that ended the task
  bool is_done() const { return value.has_value() || error.has_value(); }
};

struct TestRuntime {
  asio::io_context io;
  std::shared_ptr<shell::testing::VirtualClock> clock = std::make_shared<shell::testing::VirtualClock>(io);
  shell::testing::ThreadJobs jobs{*clock};

  TestRuntime() = default;
  TestRuntime(const TestRuntime&) = delete;
  TestRuntime& operator=(const TestRuntime&) = delete;
  // A task still asleep when the test ends holds the clock that holds it: drop it while the
  // io_context can still destroy its frames.
  ~TestRuntime() {
    clock->abandon_sleepers();
    clock->run_ready();
  }

  // Starts `task` on the io_context; its value lands in the returned outcome. Nothing runs until
  // the clock is advanced or run_ready() is called.
  template <class T>
  std::shared_ptr<Outcome<T>> start(asio::awaitable<T> task) {
    auto outcome = std::make_shared<Outcome<T>>();
    asio::co_spawn(io, std::move(task), [outcome](std::exception_ptr error, T value) {
      if (error) {
        outcome->error = shell::describe_abnormal_end(error);
      } else {
        outcome->value.emplace(std::move(value));
      }
    });
    return outcome;
  }
  std::shared_ptr<Outcome<bool>> start(asio::awaitable<void> task) {
    auto wrapped = [](asio::awaitable<void> inner) -> asio::awaitable<bool> {
      co_await std::move(inner);
      co_return true;
    };
    return start(wrapped(std::move(task)));
  }

  void run_ready() { clock->run_ready(); }
  void advance(std::chrono::steady_clock::duration by) { clock->advance_by(by); }
  void advance_to_ms(long long ms) {
    clock->advance_to(shell::testing::VirtualClock::origin() + std::chrono::milliseconds(ms));
  }
  // Virtual milliseconds since the start.
  long long elapsed_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() -
                                                                 shell::testing::VirtualClock::origin())
        .count();
  }
};

}  // namespace benthorix::computers::testing
