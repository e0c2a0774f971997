/*
 * Runs receive_for, with_deadline and Deadline against a virtual clock, so limits of many seconds
 * cost no real waiting. A small coroutine wraps the call under test and returns its result with
 * the virtual time at which it ended; a test starts that coroutine on a TestRuntime, moves the
 * clock and reads the Outcome. Starting a task runs none of it, so run_ready or advance_to_ms has
 * to come before an outcome is read. A sleeper count of zero at the end shows that a finished or
 * abandoned wait took its timer with it.
 */
#include "computers/ble/deadline.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "computers/ble/async_mutex.hpp"
#include "computers/ble/channel.hpp"
#include "computers/ble/test_runtime.hpp"
#include "shell/core/runtime/blocking_jobs.hpp"

namespace benthorix::computers::ble {
namespace {

using namespace std::chrono_literals;
using testing::TestRuntime;

struct Timed {
  std::expected<int, ReceiveEnd> got;
  long long at_ms;
};

// Subtracts the virtual clock's origin, so the result means something only when `clock` is a test
// runtime's virtual clock.
long long ms_since_origin(shell::Clock& clock) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - shell::testing::VirtualClock::origin())
      .count();
}

// Reads the clock after the await, so at_ms is the moment the receive ended. The frame keeps
// references to the queue and clock, which must outlive the task.
asio::awaitable<Timed> timed_receive(const QueueReceiver<int>& queue, shell::Clock& clock, shell::Clock::Duration limit) {
  auto got = co_await receive_for(queue, clock, limit);
  co_return Timed{got, ms_since_origin(clock)};
}

TEST(ReceiveFor, ASilentQueueTimesOutAtTheLimitAndALaterElementWaitsForTheNextReceive) {
  TestRuntime rt;
  auto queue = make_unbounded_queue<int>();
  auto first = rt.start(timed_receive(queue.receiver, *rt.clock, 10s));
  // One millisecond short of the 10 s limit the receive must still be waiting.
  rt.advance_to_ms(9999);
  EXPECT_FALSE(first->is_done());
  rt.advance_to_ms(10000);
  ASSERT_TRUE(first->value.has_value());
  EXPECT_EQ(first->value->got, std::unexpected(ReceiveEnd::TimedOut));
  EXPECT_EQ(first->value->at_ms, 10000);
  EXPECT_EQ(rt.clock->sleepers(), 0u);
  rt.advance_to_ms(12000);
  // The first receive has already timed out; had its wait stayed registered, it could swallow this
  // element.
  queue.producer.push(42);
  EXPECT_EQ(queue.receiver.queued(), 1u);  // nobody took it
  auto second = rt.start(timed_receive(queue.receiver, *rt.clock, 10s));
  rt.run_ready();
  ASSERT_TRUE(second->value.has_value());
  EXPECT_EQ(second->value->got, 42);
  // The element was already queued, so the second receive ends at 12000 without using any of its
  // limit.
  EXPECT_EQ(second->value->at_ms, 12000);
  EXPECT_EQ(rt.clock->sleepers(), 0u);
}

TEST(ReceiveFor, AQueueWithoutProducersIsClosed) {
  TestRuntime rt;
  auto queue = make_unbounded_queue<int>();
  // An element pushed before the last producer leaves is still delivered; the end shows only once
  // the queue is empty.
  queue.producer.push(1);
  { auto gone = std::move(queue.producer); }
  auto first = rt.start(timed_receive(queue.receiver, *rt.clock, 10s));
  rt.run_ready();
  auto second = rt.start(timed_receive(queue.receiver, *rt.clock, 10s));
  rt.run_ready();
  ASSERT_TRUE(first->value && second->value);
  EXPECT_EQ(first->value->got, 1);
  EXPECT_EQ(second->value->got, std::unexpected(ReceiveEnd::Closed));
  // The end is reported at once, not after the 10 s limit.
  EXPECT_EQ(second->value->at_ms, 0);
}

// Work that takes the lock and then waits for ever; the probe is set if it ever goes on.
asio::awaitable<int> hold_and_wait_for_ever(AsyncMutex& mutex, const QueueReceiver<int>& never, bool& probe) {
  // The lock lives in this coroutine's frame, so it is freed only when the frame finishes or is
  // destroyed.
  auto lock = co_await mutex.lock();
  auto element = co_await never.receive();
  probe = true;
  co_return element.value_or(0);
}

// was_locked is read inside the coroutine right after with_deadline returns, so it shows whether
// the lock was free by then and not merely some time later.
struct AfterDeadline {
  bool timed_out;
  bool was_locked;
  long long at_ms;
};

asio::awaitable<AfterDeadline> abandon_at_deadline(AsyncMutex& mutex, const QueueReceiver<int>& never, bool& probe,
                                                   shell::Clock& clock) {
  // Calling the coroutine only creates its frame; the mutex is locked once the awaited work runs.
  auto work = hold_and_wait_for_ever(mutex, never, probe);
  auto outcome = co_await with_deadline(clock, 40s, std::move(work));
  co_return AfterDeadline{!outcome.has_value(), mutex.is_locked(), ms_since_origin(clock)};
}

TEST(WithDeadline, WorkThatHoldsALockAndWaitsForEverIsAbandonedAtItsDeadline) {
  TestRuntime rt;
  AsyncMutex mutex;
  auto never = make_unbounded_queue<int>();  // its producer stays: the receive never ends
  bool probe = false;
  auto outcome = rt.start(abandon_at_deadline(mutex, never.receiver, probe, *rt.clock));
  rt.advance_to_ms(39999);
  EXPECT_TRUE(mutex.is_locked());
  rt.advance_to_ms(40000);
  ASSERT_TRUE(outcome->value.has_value());
  EXPECT_TRUE(outcome->value->timed_out);
  EXPECT_FALSE(outcome->value->was_locked);  // free when with_deadline returned
  EXPECT_EQ(outcome->value->at_ms, 40000);
  // Work still suspended on the queue would take this element and set the probe; the checks below
  // show that it does neither.
  never.producer.push(1);  // what the abandoned work waited for comes after all
  rt.advance_to_ms(4'000'000);
  EXPECT_FALSE(probe);
  EXPECT_EQ(never.receiver.queued(), 1u);
  EXPECT_EQ(rt.clock->sleepers(), 0u);
}

asio::awaitable<int> answer_after(shell::Clock& clock, shell::Clock::Duration delay, int value) {
  co_await clock.sleep_for(delay);
  co_return value;
}

asio::awaitable<int> fail_after(shell::Clock& clock, shell::Clock::Duration delay) {
  co_await clock.sleep_for(delay);
  throw std::runtime_error("the work failed");
}

struct Limited {
  std::expected<int, TimedOut> outcome;
  long long at_ms;
};

// If the work throws, the exception leaves through the co_await, so no Limited is made and the
// Outcome carries an error instead.
asio::awaitable<Limited> limited(shell::Clock& clock, shell::Clock::Duration limit, asio::awaitable<int> work) {
  auto outcome = co_await with_deadline(clock, limit, std::move(work));
  co_return Limited{outcome, ms_since_origin(clock)};
}

TEST(WithDeadline, GivesTheWorksValueOrItsExceptionAndLeavesNoTimerBehind) {
  TestRuntime rt;
  // Both tasks end inside their 10 s limits, one with 7 at 3 s and the other by throwing at 2 s,
  // so by 3000 ms neither limit may still have a sleeper.
  auto quick = rt.start(limited(*rt.clock, 10s, answer_after(*rt.clock, 3s, 7)));
  auto failing = rt.start(limited(*rt.clock, 10s, fail_after(*rt.clock, 2s)));
  rt.advance_to_ms(3000);
  ASSERT_TRUE(quick->value.has_value());
  EXPECT_EQ(quick->value->outcome, 7);
  EXPECT_EQ(quick->value->at_ms, 3000);
  ASSERT_TRUE(failing->error.has_value());
  EXPECT_NE(failing->error->find("the work failed"), std::string::npos);
  EXPECT_EQ(rt.clock->sleepers(), 0u);
}

// Three times are nested: a 20 s sleep under a 10 s limit under a 5 s limit. The outermost ends
// first, before the inner limit can resume inner_work and set the probe.
asio::awaitable<Limited> nested(shell::Clock& clock, bool& probe) {
  auto inner_work = [](shell::Clock& c, bool& p) -> asio::awaitable<int> {
    auto deep = answer_after(c, 20s, 1);
    auto inner = co_await with_deadline(c, 10s, std::move(deep));
    p = true;
    co_return inner.value_or(-1);
  };
  auto work = inner_work(clock, probe);
  co_return co_await limited(clock, 5s, std::move(work));
}

TEST(WithDeadline, AnOuterDeadlineAbandonsAnInnerOneAndEverythingUnderIt) {
  TestRuntime rt;
  bool probe = false;
  auto outcome = rt.start(nested(*rt.clock, probe));
  rt.advance_to_ms(5000);
  ASSERT_TRUE(outcome->value.has_value());
  EXPECT_EQ(outcome->value->outcome, std::unexpected(TimedOut{}));
  EXPECT_EQ(outcome->value->at_ms, 5000);
  // Goes past both the 10 s limit and the 20 s sleep, so a surviving timer would have fired by
  // now.
  rt.advance_to_ms(60000);
  EXPECT_FALSE(probe);
  EXPECT_EQ(rt.clock->sleepers(), 0u);
}

// The deadline is looked at only between waits and does not shorten one. The checks at 0, 3, 6 and
// 9 s let another wait start and the one at 12 s ends the loop: four waits, 2 s past the deadline.
asio::awaitable<long long> wait_under_deadline(shell::Clock& clock, int& waits) {
  const auto deadline = Deadline::after(clock, 10s);
  while (!deadline.has_passed(clock)) {
    co_await sleep_for(clock, 3s);
    ++waits;
  }
  co_return ms_since_origin(clock);
}

TEST(Deadline, ALoopOfWaitsEndsAtTheFirstCheckAfterTheDeadline) {
  TestRuntime rt;
  int waits = 0;
  auto ended = rt.start(wait_under_deadline(*rt.clock, waits));
  rt.advance_to_ms(60000);
  ASSERT_TRUE(ended->value.has_value());
  EXPECT_EQ(*ended->value, 12000);
  EXPECT_EQ(waits, 4);
}

// The comparison is strict: at exactly 10000 ms the deadline has not passed, one millisecond later
// it has.
TEST(Deadline, HasPassedOnlyAfterItsInstant) {
  TestRuntime rt;
  const auto deadline = Deadline::after(*rt.clock, 10s);
  rt.advance_to_ms(10000);
  EXPECT_FALSE(deadline.has_passed(*rt.clock));
  rt.advance_to_ms(10001);
  EXPECT_TRUE(deadline.has_passed(*rt.clock));
}

asio::awaitable<Limited> blocking_beside_a_wait(shell::Clock& clock, shell::BlockingJobs& jobs) {
  auto slow = [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a slow thread, in real time
    return 5;
  };
  auto job = shell::run_blocking(jobs, std::move(slow));
  // Turns the job's expected into the plain int that limited() takes; -1 stands for a failed job,
  // so the 5 checked later can only come from success.
  auto unwrap = [](asio::awaitable<std::expected<int, std::string>> inner) -> asio::awaitable<int> {
    auto value = co_await std::move(inner);
    co_return value.value_or(-1);
  };
  auto work = unwrap(std::move(job));
  co_return co_await limited(clock, 10s, std::move(work));
}

TEST(WithDeadline, ABlockingJobStartedBesideAWaitDeliversBeforeTheTimeOut) {
  TestRuntime rt;
  auto outcome = rt.start(blocking_beside_a_wait(*rt.clock, rt.jobs));
  rt.advance_to_ms(60000);
  ASSERT_TRUE(outcome->value.has_value());
  EXPECT_EQ(outcome->value->outcome, 5);
  // The clock waited for the job's thread before moving on, so 200 ms of real time took no virtual
  // time and the 10 s limit never came due.
  EXPECT_EQ(outcome->value->at_ms, 0);
}

asio::awaitable<bool> send_under_deadline(shell::Clock& clock, Sender<int> sender) {
  auto send = sender.send(2);
  auto outcome = co_await with_deadline(clock, 1s, std::move(send));
  co_return outcome.has_value();
}

TEST(WithDeadline, AnAbandonedSendDeliversNothingAndAnAbandonedLockWaiterLeavesTheQueue) {
  TestRuntime rt;
  // With room for one element, the first send fills the channel and the second has to wait, so it
  // has to be started after the first.
  auto channel = make_channel<int>(1);
  auto first_send = channel.sender.send(1);
  rt.start(std::move(first_send));
  auto abandoned_send = rt.start(send_under_deadline(*rt.clock, channel.sender));
  AsyncMutex mutex;
  // Held until the reset below, so the task that asks for the lock can only queue up as a waiter.
  auto held = mutex.try_lock();
  auto lock_then_answer = [](AsyncMutex& m) -> asio::awaitable<int> {
    auto lock = co_await m.lock();
    co_return 1;
  };
  auto abandoned_lock = rt.start(limited(*rt.clock, 1s, lock_then_answer(mutex)));
  rt.run_ready();
  EXPECT_EQ(mutex.waiting(), 1u);
  rt.advance_to_ms(1000);
  ASSERT_TRUE(abandoned_send->value.has_value());
  EXPECT_FALSE(*abandoned_send->value);
  // Emptying the channel makes room, yet the abandoned send of 2 must not slip in after the 1.
  EXPECT_EQ(channel.receiver.try_receive(), std::optional<int>(1));
  EXPECT_FALSE(channel.receiver.try_receive().has_value());
  ASSERT_TRUE(abandoned_lock->value.has_value());
  EXPECT_EQ(abandoned_lock->value->outcome, std::unexpected(TimedOut{}));
  EXPECT_EQ(mutex.waiting(), 0u);
  // A waiter still in line could be given the lock here; finding the mutex unlocked shows that
  // none was left.
  held.reset();
  EXPECT_FALSE(mutex.is_locked());
}

}  // namespace
}  // namespace benthorix::computers::ble
