#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "shell/secret/secret_store.hpp"

namespace benthorix::shell::secret {

// A secret store in memory, for tests: it can fail every call with a reason, or hold every call
// until it is released (a store that never answers, as behind an unanswered unlock prompt).
class MemorySecretStore final : public SecretStore {
 public:
  ~MemorySecretStore() override { release(); }

  std::expected<std::optional<std::string>, std::string> read_token() override {
    std::unique_lock lock(mutex_);
    if (auto refused = wait_and_check(lock)) return std::unexpected(*refused);
    return token_;
  }
  std::expected<void, std::string> write_token(const std::string& token) override {
    std::unique_lock lock(mutex_);
    if (auto refused = wait_and_check(lock)) return std::unexpected(*refused);
    token_ = token;
    return {};
  }
  std::expected<void, std::string> clear_token() override {
    std::unique_lock lock(mutex_);
    if (auto refused = wait_and_check(lock)) return std::unexpected(*refused);
    token_.reset();
    return {};
  }

  // Every later call fails with `reason` (nullopt: calls succeed again).
  void fail_with(std::optional<std::string> reason) {
    const std::lock_guard lock(mutex_);
    failure_ = std::move(reason);
  }
  // Every later call waits until release().
  void hold() {
    const std::lock_guard lock(mutex_);
    is_held_ = true;
  }
  void release() {
    {
      const std::lock_guard lock(mutex_);
      is_held_ = false;
    }
    released_.notify_all();
  }
  std::optional<std::string> stored() {
    const std::lock_guard lock(mutex_);
    return token_;
  }

 private:
  std::optional<std::string> wait_and_check(std::unique_lock<std::mutex>& lock) {
    released_.wait(lock, [this] { return !is_held_; });
    return failure_;
  }

  std::mutex mutex_;
  std::condition_variable released_;
  bool is_held_ = false;
  std::optional<std::string> failure_;
  std::optional<std::string> token_;
};

}  // namespace benthorix::shell::secret
