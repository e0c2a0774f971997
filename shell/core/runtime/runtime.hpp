#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "shell/core/runtime/asio.hpp"
#include "shell/core/runtime/blocking_jobs.hpp"

namespace benthorix::shell {

// Threads for work that computes for long or blocks; grows on demand up to a limit, never shrinks.
class BlockingPool {
 public:
  explicit BlockingPool(std::size_t max_threads);
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Queues a job; starts a new thread when none is idle and the limit allows.
  void submit(std::move_only_function<void()> job);

 private:
  void worker_loop();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::move_only_function<void()>> jobs_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  std::size_t max_threads_;
};

// The process-wide async runtime: worker threads for command tasks and timers, and a separate
// pool for blocking work. Created on first use, safe under concurrent first use, never shut down.
class AsyncRuntime {
 public:
  static AsyncRuntime& shared();

  asio::any_io_executor executor() { return workers_.get_executor(); }
  BlockingPool& blocking_pool() { return blocking_; }

  // Starts a task on the workers; nothing waits for it. An exception escaping it is only logged:
  // tasks that answer calls catch their own failures first.
  void spawn(asio::awaitable<void> task);

  // Runs `job` on the blocking pool and resumes the awaiting task with its value, or with the
  // description of its abnormal end. The awaiting worker thread is free meanwhile.
  template <class Job>
  asio::awaitable<std::expected<std::invoke_result_t<Job>, std::string>> run_blocking(Job job);

 private:
  AsyncRuntime();
  asio::thread_pool workers_;
  BlockingPool blocking_;
};

template <class Job>
asio::awaitable<std::expected<std::invoke_result_t<Job>, std::string>> AsyncRuntime::run_blocking(Job job) {
  using Value = std::invoke_result_t<Job>;
  using Outcome = std::expected<Value, std::string>;
  auto initiate = [this](auto handler, Job work) {
    blocking_.submit([handler = std::move(handler), work = std::move(work)]() mutable {
      Outcome outcome = [&]() -> Outcome {
        try {
          return Outcome(work());
        } catch (...) {
          return std::unexpected(describe_abnormal_end(std::current_exception()));
        }
      }();
      auto executor = asio::get_associated_executor(handler);
      asio::post(executor, [handler = std::move(handler), outcome = std::move(outcome)]() mutable {
        std::move(handler)(std::move(outcome));
      });
    });
  };
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Outcome)>(
      std::move(initiate), asio::use_awaitable, std::move(job));
}

}  // namespace benthorix::shell
