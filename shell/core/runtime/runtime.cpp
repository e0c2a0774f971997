#include "shell/core/runtime/runtime.hpp"

#include <cstdio>
#include <stdexcept>
#include <thread>

namespace benthorix::shell {

BlockingPool::BlockingPool(std::size_t max_threads) : max_threads_(max_threads) {}

void BlockingPool::submit(std::move_only_function<void()> job) {
  std::unique_lock lock(mutex_);
  jobs_.push_back(std::move(job));
  // Every queued job that no idle thread will claim gets a thread of its own, so jobs that
  // wait on each other still all run.
  if (jobs_.size() > idle_ && threads_ < max_threads_) {
    ++threads_;
    std::thread([this] { worker_loop(); }).detach();
  }
  ready_.notify_one();
}

void BlockingPool::worker_loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    ready_.wait(lock, [this] { return !jobs_.empty(); });
    --idle_;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();  // jobs catch their own exceptions (run_blocking wraps them)
    lock.lock();
  }
}

std::string describe_abnormal_end(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return std::string("the computation stopped unexpectedly: ") + e.what();
  } catch (...) {
    return "the computation stopped unexpectedly";
  }
}

AsyncRuntime::AsyncRuntime()
    : workers_(std::max(1u, std::thread::hardware_concurrency())), blocking_(512) {}

AsyncRuntime& AsyncRuntime::shared() {
  // Leaked on purpose: the runtime lives until the process ends, and detached pool threads
  // must never see it destroyed.
  static AsyncRuntime* runtime = new AsyncRuntime();
  return *runtime;
}

namespace {

class RuntimePoolJobs final : public BlockingJobs {
 public:
  void submit(std::move_only_function<void()> job) override {
    AsyncRuntime::shared().blocking_pool().submit(std::move(job));
  }
};

}  // namespace

BlockingJobs& runtime_blocking_jobs() {
  static RuntimePoolJobs jobs;
  return jobs;
}

void AsyncRuntime::spawn(asio::awaitable<void> task) {
  asio::co_spawn(workers_, std::move(task), [](std::exception_ptr error) {
    if (error) std::fprintf(stderr, "[runtime] task ended abnormally: %s\n", describe_abnormal_end(error).c_str());
  });
}

}  // namespace benthorix::shell
