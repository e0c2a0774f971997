/*
 * Drives the session token commands against an in-memory store on a virtual clock, so the time
 * limit is tested without real waiting. A fixture spawns a command on its io_context, advances the
 * clock and reads the answer from a shared slot. The tests cover the normal round trip with
 * refused arguments, a store that fails, a store that never answers, and the registration. The
 * timeout test swaps in its own job runner, because there the store call must stay blocked while
 * time moves on.
 */
#include "shell/secret/secret_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/core/clock/virtual_clock.hpp"
#include "shell/core/runtime/thread_jobs.hpp"
#include "shell/secret/memory_secret_store.hpp"

namespace benthorix::shell::secret {
namespace {

using namespace std::chrono_literals;
using testing::ThreadJobs;
using testing::VirtualClock;

// Jobs on threads of their own that the virtual clock does not wait for: a store call that never
// returns must not stop time, as a real unanswered prompt does not.
class UnheldJobs final : public BlockingJobs {
 public:
  // Destroying a jthread joins it, so this waits for every submitted job; a job still held in the
  // store must be released before this runs.
  ~UnheldJobs() override { threads_.clear(); }
  void submit(std::move_only_function<void()> job) override { threads_.emplace_back(std::move(job)); }

 private:
  std::vector<std::jthread> threads_;
};

// A coroutine's parameters live in its frame (a lambda's captures would not outlive the call).
asio::awaitable<CommandAnswer> run_command(const SessionTokenCommands& with, std::shared_ptr<Invocation> call,
                                           std::string name) {
  // Any name other than get and set runs clear, so a misspelt name in a test would clear the
  // token.
  if (name == "session_token_get") co_return co_await with.get(*call);
  if (name == "session_token_set") co_return co_await with.set(*call);
  co_return co_await with.clear(*call);
}

// Member order matters here: the clock is built on io, the jobs on the clock, and the commands on
// the store, clock and jobs. Destruction runs the other way, so nothing outlives what it refers
// to.
struct Fixture {
  asio::io_context io;
  std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>(io);
  std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
  ThreadJobs jobs{*clock};
  SessionTokenCommands commands{store, clock, jobs};

  // Starts one command; the answer lands in the returned slot once it is given.
  std::shared_ptr<std::optional<CommandAnswer>> start(const SessionTokenCommands& with, std::string name,
                                                      const char* args) {
    // Shared with the completion handler, which runs after start() has returned; the slot stays
    // empty until then, which lets a test see that no answer has been given yet.
    auto answer = std::make_shared<std::optional<CommandAnswer>>();
    // Built before the spawn below, which moves `name` away. The coroutine keeps its own
    // shared_ptr, so the Invocation outlives this function.
    auto call = std::make_shared<Invocation>(Invocation::make(name, nlohmann::json::parse(args), nullptr));
    asio::co_spawn(io, run_command(with, call, std::move(name)),
                   [answer](std::exception_ptr, CommandAnswer given) { *answer = std::move(given); });
    return answer;
  }
  CommandAnswer run(std::string name, const char* args = "{}") {
    auto answer = start(commands, std::move(name), args);
    clock->run_ready();
    // A command that has not finished yields a failure with its own text, so the comparison in the
    // test fails readably instead of reading an empty optional.
    return answer->value_or(CommandAnswer::failure("no answer"));
  }
};

TEST(SessionTokenCommands, StoreReadAndClearTheToken) {
  Fixture f;
  struct Step {
    std::string command;
    const char* args;
    CommandAnswer expected;
  };
  // The steps share one fixture and run in order, so each get shows what the earlier steps left
  // behind. The escaped token is decoded to a"b\c when it is set and encoded again by get, which
  // proves the round trip through JSON. The last clear runs on an empty store and still succeeds.
  const Step steps[] = {
      {"session_token_get", "{}", CommandAnswer::ok("null")},
      {"session_token_set", R"({"token": "t-1"})", CommandAnswer::ok("null")},
      {"session_token_get", "{}", CommandAnswer::ok(R"("t-1")")},
      {"session_token_set", R"({"token": ""})", CommandAnswer::failure("the session token must not be empty")},
      {"session_token_set", R"({})",
       CommandAnswer::failure("invalid args `token` for command `session_token_set`: command session_token_set "
                              "missing required key token")},
      {"session_token_set", R"({"token": 12})",
       CommandAnswer::failure("invalid args `token` for command `session_token_set`: invalid type: integer `12`, "
                              "expected a string")},
      {"session_token_get", "{}", CommandAnswer::ok(R"("t-1")")},  // the refused ones stored nothing
      {"session_token_set", R"({"token": "a\"b\\c"})", CommandAnswer::ok("null")},
      {"session_token_get", "{}", CommandAnswer::ok(R"("a\"b\\c")")},
      {"session_token_clear", "{}", CommandAnswer::ok("null")},
      {"session_token_get", "{}", CommandAnswer::ok("null")},
      {"session_token_clear", "{}", CommandAnswer::ok("null")},
  };
  for (const Step& step : steps) EXPECT_EQ(f.run(step.command, step.args), step.expected) << step.command << " " << step.args;
}

TEST(SessionTokenCommands, AFailingStoreSaysWhyWithoutTheToken) {
  Fixture f;
  // Stays in force for all three commands below. The fake store checks it before it changes
  // anything, so the set leaves no token behind, and stored() reads past the failure to confirm
  // that.
  f.store->fail_with("Cannot autolaunch D-Bus without X11 $DISPLAY");
  const std::string expected =
      "the desktop's secret store could not be reached: Cannot autolaunch D-Bus without X11 $DISPLAY";
  EXPECT_EQ(f.run("session_token_get"), CommandAnswer::failure(expected));
  const auto set = f.run("session_token_set", R"({"token": "secret-token-value"})");
  EXPECT_EQ(set, CommandAnswer::failure(expected));
  EXPECT_EQ(set.payload.find("secret-token-value"), std::string::npos);
  EXPECT_EQ(f.run("session_token_clear"), CommandAnswer::failure(expected));
  EXPECT_EQ(f.store->stored(), std::nullopt);
}

TEST(SessionTokenCommands, AStoreThatNeverAnswersFailsExactlyWhenTheLimitPasses) {
  Fixture f;
  UnheldJobs unheld;
  // Uses the fixture's store and clock but not its jobs. These commands keep a pointer to
  // `unheld`, so it is declared before them.
  const SessionTokenCommands commands{f.store, f.clock, unheld};
  f.store->hold();
  // The token argument matters to set alone. Each round leaves one more thread blocked in the
  // store, since hold() stays in force for the whole loop.
  for (const char* name : {"session_token_get", "session_token_set", "session_token_clear"}) {
    const auto answer = f.start(commands, name, R"({"token": "t-9"})");
    // The limit is 5 s, so after 4999 ms the slot must still be empty, and the last millisecond
    // must fill it. The clock is not reset between rounds; each deadline counts from the start of
    // its own command.
    f.clock->advance_by(kSecretStoreLimit - 1ms);
    EXPECT_EQ(*answer, std::nullopt) << name;
    f.clock->advance_by(1ms);
    EXPECT_EQ(*answer, CommandAnswer::failure("the desktop's secret store could not be reached: it did not answer "
                                              "within 5 s"))
        << name;
    // No timer may stay behind once the command has been answered.
    EXPECT_EQ(f.clock->sleepers(), 0u) << name;
  }
  // Needed before the scope ends: `unheld` is destroyed before the fixture and joins its threads,
  // which would wait forever on a store that is still held.
  f.store->release();  // the held calls end now and their late values are dropped
}

TEST(SessionTokenCommands, AreRegisteredAsAsyncCommands) {
  Fixture f;
  Dispatcher dispatcher;
  register_secret_commands(dispatcher, std::make_shared<const SessionTokenCommands>(f.store, f.clock, f.jobs));
  std::vector<std::string_view> names;
  for (const auto& command : dispatcher.registered()) {
    // Checked for each command because all three await the store.
    EXPECT_EQ(command.kind, CommandKind::Async) << command.name;
    names.push_back(command.name);
  }
  EXPECT_EQ(names, (std::vector<std::string_view>{"session_token_get", "session_token_set", "session_token_clear"}));
}

}  // namespace
}  // namespace benthorix::shell::secret
