#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "shell/core/clock/virtual_clock.hpp"
#include "shell/core/runtime/blocking_jobs.hpp"

namespace benthorix::shell::testing {

// Blocking jobs for tests: each runs on a thread of its own, and the virtual clock does not move
// until it has delivered. Joins its threads when destroyed.
class ThreadJobs final : public BlockingJobs {
 public:
  explicit ThreadJobs(VirtualClock& clock) : clock_(clock) {}
  ~ThreadJobs() override {
    const std::lock_guard lock(mutex_);
    threads_.clear();
  }

  void submit(std::move_only_function<void()> job) override {
    auto hold = clock_.hold();
    const std::lock_guard lock(mutex_);
    ++submitted_;
    threads_.emplace_back([job = std::move(job), hold = std::move(hold)]() mutable { job(); });
  }

  int submitted() {
    const std::lock_guard lock(mutex_);
    return submitted_;
  }

 private:
  VirtualClock& clock_;
  std::mutex mutex_;
  int submitted_ = 0;
  std::vector<std::jthread> threads_;
};

}  // namespace benthorix::shell::testing
