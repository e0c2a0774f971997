#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace benthorix::shell {

// One answer to a command call: JSON text on success, one plain message on failure.
struct CommandAnswer {
  bool is_ok;
  std::string payload;

  static CommandAnswer ok(std::string json_text) { return {true, std::move(json_text)}; }
  static CommandAnswer failure(std::string message) { return {false, std::move(message)}; }
  bool operator==(const CommandAnswer&) const = default;
};

// Where an answer goes: the page's pending call, the command-line front end, a test.
class Resolver {
 public:
  virtual ~Resolver() = default;
  virtual void deliver(CommandAnswer answer) = 0;
};

// Hands the first answer on and drops any later one, so every call is answered exactly once.
class OnceResolver {
 public:
  explicit OnceResolver(std::shared_ptr<Resolver> target) : target_(std::move(target)) {}
  void answer(CommandAnswer answer) {
    if (target_ && !answered_.exchange(true)) target_->deliver(std::move(answer));
  }
  bool answered() const { return answered_.load(); }

 private:
  std::shared_ptr<Resolver> target_;
  std::atomic<bool> answered_{false};
};

// The body of a call: a JSON value (normally an object keyed by argument name) or raw bytes.
using InvokeBody = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// One command call, taken over whole by the dispatcher and, for asynchronous commands, its task.
struct Invocation {
  std::string command;
  InvokeBody body;
  std::shared_ptr<OnceResolver> resolver;
  // The application of the calling web view, for the commands that take it; opaque here.
  std::shared_ptr<void> app_handle;

  static Invocation make(std::string command, InvokeBody body, std::shared_ptr<Resolver> target,
                         std::shared_ptr<void> app_handle = nullptr) {
    return {std::move(command), std::move(body), std::make_shared<OnceResolver>(std::move(target)),
            std::move(app_handle)};
  }
};

}  // namespace benthorix::shell
