/*
 * Turns the dispatcher's callback-style answer into a future: the resolver handed over with the
 * invocation holds the promise, and the caller keeps the future.
 */
#include "cli/call/command_call.hpp"

#include <memory>
#include <utility>

namespace benthorix::cli {
namespace {

class PromiseResolver : public shell::Resolver {
 public:
  // A promise takes one value and set_value throws on a second, so a command must deliver only
  // once.
  void deliver(shell::CommandAnswer answer) override { promise_.set_value(std::move(answer)); }
  std::future<shell::CommandAnswer> future() { return promise_.get_future(); }

 private:
  std::promise<shell::CommandAnswer> promise_;
};

}  // namespace

std::optional<std::future<shell::CommandAnswer>> call_command(const shell::Dispatcher& dispatcher,
                                                              std::string name, nlohmann::json arguments) {
  auto resolver = std::make_shared<PromiseResolver>();
  auto answer = resolver->future();
  if (!dispatcher.dispatch_command(shell::Invocation::make(std::move(name), std::move(arguments), resolver))) {
    return std::nullopt;
  }
  return answer;
}

}  // namespace benthorix::cli
