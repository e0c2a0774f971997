/*
 * Answers the session token commands by handing a blocking store call to the job pool and awaiting
 * it under a deadline, so the coroutine's thread is not blocked by the store. Each command goes
 * through the same helper, which folds a timeout, a failed job and a store error into one kind of
 * message. The command then turns the result into a JSON payload or a failure. Registration ties
 * the commands to a dispatcher, either with given parts or with the desktop's own.
 */
#include "shell/secret/secret_commands.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "computers/ble/deadline.hpp"
#include "engine/input/value_readers.hpp"
#include "shell/core/dispatch/command_args.hpp"
#include "shell/secret/libsecret_store.hpp"

namespace benthorix::shell::secret {
namespace {

// Runs one blocking store call under the limit; its value, or the failure message.
template <class Call>
asio::awaitable<std::invoke_result_t<Call, SecretStore&>> limited(std::shared_ptr<SecretStore> store, Clock& clock,
                                                                  BlockingJobs& jobs, Call call) {
  using Result = std::invoke_result_t<Call, SecretStore&>;
  // The job owns its store reference and its callable, since it may still be blocked in the store
  // after the deadline has passed and this coroutine is gone.
  auto job = [store = std::move(store), call = std::move(call)]() mutable { return call(*store); };
  // Named, not temporaries inside co_await: g++ 12 frees a temporary's owned state twice there.
  auto blocking = run_blocking(jobs, std::move(job));
  auto limited_work = computers::ble::with_deadline(clock, kSecretStoreLimit, std::move(blocking));
  auto outcome = co_await std::move(limited_work);
  // The result is nested three deep: an empty outcome means that the deadline passed, an error in
  // *outcome that the job failed, and **outcome is what the store returned, with its own value or
  // error.
  if (!outcome) {
    co_return Result(std::unexpect,
                     unreachable_message(fmt::format("it did not answer within {} s", kSecretStoreLimit.count())));
  }
  if (!*outcome) co_return Result(std::unexpect, unreachable_message(outcome->error()));
  auto result = std::move(**outcome);
  if (!result) co_return Result(std::unexpect, unreachable_message(result.error()));
  co_return result;
}

}  // namespace

std::string unreachable_message(std::string_view reason) {
  return fmt::format("the desktop's secret store could not be reached: {}", reason);
}

asio::awaitable<CommandAnswer> SessionTokenCommands::get(const Invocation&) const {
  auto reading = limited(store_, *clock_, *jobs_, [](SecretStore& store) { return store.read_token(); });
  auto token = co_await std::move(reading);
  if (!token) co_return CommandAnswer::failure(token.error());
  // dump() quotes and escapes, so a token a"b is answered as "a\"b", and a token spelled null
  // comes back in quotes, distinct from the bare null for no token.
  co_return CommandAnswer::ok(token->has_value() ? nlohmann::json(**token).dump() : "null");
}

asio::awaitable<CommandAnswer> SessionTokenCommands::set(const Invocation& call) const {
  auto token = read_arg(call, "token", engine::input::read_string);
  if (!token) co_return CommandAnswer::failure(token.error());
  // Refused before any job is made, so the token already stored stays as it was.
  if (token->empty()) co_return CommandAnswer::failure("the session token must not be empty");
  // The token moves into the callable and from there into the job, so the reference given to
  // write_token stays valid even when the write outlasts the deadline.
  auto write = [token = std::move(*token)](SecretStore& store) { return store.write_token(token); };
  auto storing = limited(store_, *clock_, *jobs_, std::move(write));
  auto stored = co_await std::move(storing);
  if (!stored) co_return CommandAnswer::failure(stored.error());
  co_return CommandAnswer::ok("null");
}

asio::awaitable<CommandAnswer> SessionTokenCommands::clear(const Invocation&) const {
  auto clearing = limited(store_, *clock_, *jobs_, [](SecretStore& store) { return store.clear_token(); });
  auto cleared = co_await std::move(clearing);
  if (!cleared) co_return CommandAnswer::failure(cleared.error());
  co_return CommandAnswer::ok("null");
}

// Each handler holds a share of `commands`, which keeps the object alive as long as the dispatcher
// keeps the handlers. The returned awaitable refers to `call`, so the Invocation must live until
// it has finished.
void register_secret_commands(Dispatcher& dispatcher, std::shared_ptr<const SessionTokenCommands> commands) {
  dispatcher.add_async("session_token_get", [commands](const Invocation& call) { return commands->get(call); });
  dispatcher.add_async("session_token_set", [commands](const Invocation& call) { return commands->set(call); });
  dispatcher.add_async("session_token_clear", [commands](const Invocation& call) { return commands->clear(call); });
}

void register_secret_commands(Dispatcher& dispatcher) {
  // SessionTokenCommands keeps only a pointer to the pool, so the runtime's pool must outlive the
  // registered commands.
  register_secret_commands(dispatcher, std::make_shared<const SessionTokenCommands>(
                                           make_libsecret_store(BENTHORIX_APP_IDENTIFIER), monotonic_clock(),
                                           runtime_blocking_jobs()));
}

}  // namespace benthorix::shell::secret
