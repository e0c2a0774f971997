/*
 * Exercises name matching, routing, argument errors and answer counts through a small dispatcher
 * with one synchronous and one asynchronous command, then the shared runtime's blocking pool on
 * its own. Where a test needs an answer, it dispatches through `call`, which blocks the test
 * thread on a promise that the resolver fulfils. Asynchronous answers come from tasks on the
 * process-wide runtime, so a failure in one call must not spoil the next.
 */
#include "shell/core/dispatch/dispatcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "shell/core/dispatch/command_args.hpp"
#include "shell/core/runtime/runtime.hpp"

namespace benthorix::shell {
namespace {

using namespace std::chrono_literals;

// Turns the delivered answer into a future a test can block on, and counts deliveries. The mutex
// is there because an asynchronous command may deliver on a runtime thread while the test reads
// the count.
class PromiseResolver : public Resolver {
 public:
  void deliver(CommandAnswer answer) override {
    std::lock_guard lock(mutex_);
    ++count_;
    // A promise throws on a second set_value, so a repeated delivery is only counted; the test
    // then sees it as a count above 1.
    if (count_ == 1) promise_.set_value(std::move(answer));
  }
  CommandAnswer wait() {
    // get_future works once per promise, so wait() may be called once per resolver.
    auto future = promise_.get_future();
    EXPECT_EQ(future.wait_for(30s), std::future_status::ready);
    return future.get();
  }
  int count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::promise<CommandAnswer> promise_;
  int count_ = 0;
};

// Accepts true and false alone, with no conversion from strings or numbers. read_arg puts its own
// prefix before this error text.
std::expected<bool, std::string> read_bool(const nlohmann::json& value) {
  if (!value.is_boolean()) return std::unexpected("not a boolean");
  return value.get<bool>();
}

// Registers two commands of the table and leaves the others out, which the not-handled and listing
// tests depend on. The synchronous one is added first although plan_dive stands earlier in the
// table, so a listing in registration order would fail.
Dispatcher echo_dispatcher() {
  Dispatcher dispatcher;
  dispatcher.add_sync("set_status_bar_hidden", [](const Invocation& call) {
    auto hidden = read_arg(call, "hidden", read_bool);
    if (!hidden) return CommandAnswer::failure(hidden.error());
    return CommandAnswer::ok("null");
  });
  // asio::awaitable starts lazily, so `call` is first read when the task runs; the Invocation
  // behind the reference has to outlive the coroutine.
  dispatcher.add_async("plan_dive", [](const Invocation& call) -> asio::awaitable<CommandAnswer> {
    auto input = read_arg(call, "input", [](const nlohmann::json& v) -> std::expected<int, std::string> {
      if (!v.is_number_integer()) return std::unexpected("not an integer");
      return v.get<int>();
    });
    if (!input) co_return CommandAnswer::failure(input.error());
    // Thrown in the coroutine body, outside run_blocking, so it is the task's own handling of
    // exceptions that must turn it into an answer.
    if (*input < 0) throw std::logic_error("negative input");
    // The job holds its own copy of the number: input 21 comes back as 42.
    auto doubled = co_await AsyncRuntime::shared().run_blocking([n = *input] { return 2 * n; });
    if (!doubled) co_return CommandAnswer::failure(doubled.error());
    co_return CommandAnswer::ok(std::to_string(*doubled));
  });
  return dispatcher;
}

// Requires that the command is handled and that exactly one answer has reached the resolver once
// wait() returns. For an unhandled command wait() would have nothing to wait for, so refusals are
// tested without this helper.
CommandAnswer call(const Dispatcher& dispatcher, std::string name, InvokeBody body) {
  auto resolver = std::make_shared<PromiseResolver>();
  EXPECT_TRUE(dispatcher.dispatch_command(Invocation::make(std::move(name), std::move(body), resolver)));
  auto answer = resolver->wait();
  EXPECT_EQ(resolver->count(), 1);
  return answer;
}

TEST(Dispatcher, MatchesExactNamesOnly) {
  // These two names have the shortest and longest accepted lengths, 9 and 25 bytes, so both ends
  // of the length check are covered.
  EXPECT_EQ(match_command("plan_dive"), 0u);
  EXPECT_EQ(match_command("consumption_turn_pressure"), 19u);
  // The near misses differ by case, a trailing space or one byte. The letter runs of 10 and 23
  // bytes pass the length check and must fail on comparison, while those of 8, 26 and 0 bytes fall
  // outside it.
  for (const char* name : {"Plan_dive", "plan_dive ", "plan_div", "plan_dive_", "abcdefghij",
                           "abcdefghijklmnopqrstuvw", "abcdefghijklmnopqrstuvwxyz", ""}) {
    EXPECT_FALSE(match_command(name).has_value()) << name;
  }
  // Guards the length bounds when the table grows: a new name shorter than 9 or longer than 25
  // bytes would fail here.
  for (const auto& command : kCommandNames) EXPECT_TRUE(match_command(command.name).has_value());
}

TEST(Dispatcher, UnknownOrUnbuiltCommandsAreNotHandled) {
  const Dispatcher dispatcher = echo_dispatcher();
  auto resolver = std::make_shared<PromiseResolver>();
  // The first name is not in the table because of its capital; the second is in the table but has
  // no operation here. Both must leave the resolver untouched, since refusing is the caller's
  // part.
  EXPECT_FALSE(dispatcher.dispatch_command(Invocation::make("Plan_dive", nlohmann::json::object(), resolver)));
  EXPECT_FALSE(dispatcher.dispatch_command(Invocation::make("analyze_gas", nlohmann::json::object(), resolver)));
  EXPECT_EQ(resolver->count(), 0);
  EXPECT_EQ(command_not_found("Plan_dive"), "Command Plan_dive not found");
}

TEST(Dispatcher, ListsRegisteredCommandsInTableOrder) {
  EXPECT_TRUE(Dispatcher().registered().empty());
  const auto listed = echo_dispatcher().registered();
  std::vector<std::pair<std::string_view, std::string_view>> names;
  for (const auto& command : listed) names.emplace_back(command.name, command_kind_name(command.kind));
  const std::vector<std::pair<std::string_view, std::string_view>> expected{{"plan_dive", "async"},
                                                                            {"set_status_bar_hidden", "sync"}};
  EXPECT_EQ(names, expected);
}

TEST(Dispatcher, ArgumentRulesAndMessages) {
  const Dispatcher dispatcher = echo_dispatcher();
  struct Case {
    InvokeBody body;
    CommandAnswer expected;
  };
  // Arguments are looked up by key, so an array body gives the same message as an empty object,
  // while a bytes body has its own. In the last case the key is found and the reader's text ends
  // the message.
  const Case cases[] = {
      {nlohmann::json{{"hidden", true}}, CommandAnswer::ok("null")},
      {nlohmann::json::object(),
       CommandAnswer::failure("invalid args `hidden` for command `set_status_bar_hidden`: command "
                              "set_status_bar_hidden missing required key hidden")},
      {nlohmann::json::array({true}),
       CommandAnswer::failure("invalid args `hidden` for command `set_status_bar_hidden`: command "
                              "set_status_bar_hidden missing required key hidden")},
      {std::vector<std::uint8_t>{1, 2},
       CommandAnswer::failure("invalid args `hidden` for command `set_status_bar_hidden`: command "
                              "set_status_bar_hidden expected a value for key hidden but the IPC call used a bytes payload")},
      {nlohmann::json{{"hidden", "yes"}},
       CommandAnswer::failure("invalid args `hidden` for command `set_status_bar_hidden`: not a boolean")},
  };
  for (const auto& c : cases) EXPECT_EQ(call(dispatcher, "set_status_bar_hidden", c.body), c.expected);
}

TEST(Dispatcher, AsyncCommandsAnswerOnceFromTheirTask) {
  const Dispatcher dispatcher = echo_dispatcher();
  EXPECT_EQ(call(dispatcher, "plan_dive", nlohmann::json{{"input", 21}}), CommandAnswer::ok("42"));
  EXPECT_EQ(call(dispatcher, "plan_dive", nlohmann::json::object()),
            CommandAnswer::failure("invalid args `input` for command `plan_dive`: command plan_dive missing "
                                   "required key input"));
  // A task that throws is answered with a failure, and the next call still works.
  const auto failed = call(dispatcher, "plan_dive", nlohmann::json{{"input", -1}});
  EXPECT_FALSE(failed.is_ok);
  EXPECT_EQ(failed.payload, "the computation stopped unexpectedly: negative input");
  EXPECT_EQ(call(dispatcher, "plan_dive", nlohmann::json{{"input", 5}}), CommandAnswer::ok("10"));
}

// Both parameters are references held across a suspension, so the caller must keep the latch and
// the promise alive until the task has finished.
asio::awaitable<void> wait_for_both(std::latch& both_running, std::promise<int>& done) {
  // Each job waits until both are running: only a pool that runs them side by side finishes.
  auto value = co_await AsyncRuntime::shared().run_blocking([&both_running] {
    // On a pool with a single thread the first job would block here for good, and the test would
    // end at its 30 s limit.
    both_running.arrive_and_wait();
    return 1;
  });
  // A failed job counts as 0, so the sum of 2 is reached only if both jobs returned 1.
  done.set_value(value.value_or(0));
}

TEST(Runtime, BlockingJobsRunInParallel) {
  std::latch both_running(2);
  std::promise<int> a;
  std::promise<int> b;
  AsyncRuntime::shared().spawn(wait_for_both(both_running, a));
  AsyncRuntime::shared().spawn(wait_for_both(both_running, b));
  auto fa = a.get_future();
  auto fb = b.get_future();
  ASSERT_EQ(fa.wait_for(30s), std::future_status::ready);
  ASSERT_EQ(fb.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(fa.get() + fb.get(), 2);
}

TEST(Runtime, BlockingFailureIsAValue) {
  std::promise<std::expected<int, std::string>> result;
  // The promise is passed as a parameter, not captured: the lambda object dies at the end of this
  // statement while its coroutine may still be running, and captures would die with it.
  AsyncRuntime::shared().spawn([](std::promise<std::expected<int, std::string>>& out) -> asio::awaitable<void> {
    // The exception is thrown inside the pool job and must come back as the error of the expected,
    // not be rethrown at co_await.
    out.set_value(co_await AsyncRuntime::shared().run_blocking([]() -> int { throw std::runtime_error("boom"); }));
  }(result));
  auto future = result.get_future();
  ASSERT_EQ(future.wait_for(30s), std::future_status::ready);
  const auto value = future.get();
  ASSERT_FALSE(value.has_value());
  EXPECT_EQ(value.error(), "the computation stopped unexpectedly: boom");
}

}  // namespace
}  // namespace benthorix::shell
