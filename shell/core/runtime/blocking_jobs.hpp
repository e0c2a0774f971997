#pragma once

#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "shell/core/runtime/asio.hpp"
#include "shell/core/runtime/suspension.hpp"

namespace benthorix::shell {

// Where jobs that block a thread run: the runtime's blocking pool, or in tests a thread of their own
// that the virtual clock waits for.
class BlockingJobs {
 public:
  virtual ~BlockingJobs() = default;
  virtual void submit(std::move_only_function<void()> job) = 0;
};

// The async runtime's blocking pool.
BlockingJobs& runtime_blocking_jobs();

// Text of an exception that ended a task or a blocking job abnormally.
std::string describe_abnormal_end(std::exception_ptr error);

// Runs `job` on `jobs` and resumes the awaiting task with its value, or with the description of
// its abnormal end; no worker thread is held meanwhile. A task abandoned at its deadline does not
// wait: the job runs on, and its value is dropped.
template <class Job>
asio::awaitable<std::expected<std::invoke_result_t<Job>, std::string>> run_blocking(BlockingJobs& jobs, Job job) {
  using Outcome = std::expected<std::invoke_result_t<Job>, std::string>;
  auto start = [&jobs, job = std::move(job)](std::shared_ptr<Suspension<Outcome>> waiter) mutable {
    jobs.submit([waiter = std::move(waiter), job = std::move(job)]() mutable {
      Outcome outcome = [&]() -> Outcome {
        try {
          return Outcome(job());
        } catch (...) {
          return std::unexpected(describe_abnormal_end(std::current_exception()));
        }
      }();
      waiter->resume(std::move(outcome));
    });
  };
  return suspend<Outcome>(std::move(start));
}

}  // namespace benthorix::shell
