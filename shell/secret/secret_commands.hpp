#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "shell/core/clock/clock.hpp"
#include "shell/core/dispatch/dispatcher.hpp"
#include "shell/core/runtime/blocking_jobs.hpp"
#include "shell/secret/secret_store.hpp"

namespace benthorix::shell::secret {

// How long one call may wait for the secret store (an unlock prompt may never be answered).
inline constexpr std::chrono::seconds kSecretStoreLimit{5};

// "the desktop's secret store could not be reached: {reason}"
std::string unreachable_message(std::string_view reason);

// The three session token commands over one store. Each store call runs on `jobs` and fails after
// kSecretStoreLimit on `clock`; no answer or message carries the token, except get's own answer.
class SessionTokenCommands {
 public:
  SessionTokenCommands(std::shared_ptr<SecretStore> store, std::shared_ptr<Clock> clock, BlockingJobs& jobs)
      : store_(std::move(store)), clock_(std::move(clock)), jobs_(&jobs) {}

  // session_token_get: the token as a JSON string, or null when none is stored.
  asio::awaitable<CommandAnswer> get(const Invocation& call) const;
  // session_token_set {token}: null; an empty or non-text token is refused and nothing is stored.
  asio::awaitable<CommandAnswer> set(const Invocation& call) const;
  // session_token_clear: null.
  asio::awaitable<CommandAnswer> clear(const Invocation& call) const;

 private:
  std::shared_ptr<SecretStore> store_;
  std::shared_ptr<Clock> clock_;
  BlockingJobs* jobs_;
};

// Registers session_token_get, session_token_set and session_token_clear over `commands`.
void register_secret_commands(Dispatcher& dispatcher, std::shared_ptr<const SessionTokenCommands> commands);

// The same over the desktop's Secret Service, the monotonic clock and the runtime's blocking pool.
void register_secret_commands(Dispatcher& dispatcher);

}  // namespace benthorix::shell::secret
