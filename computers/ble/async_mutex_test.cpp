/*
 * Checks the task mutex, and the lazy holder with it, on a test runtime whose clock the tests move
 * by hand. Small coroutines take the mutex, write their id into a shared vector and sleep while
 * holding it. The tests then read that vector, the number of waiters and the locked flag at chosen
 * milliseconds.
 */
#include "computers/ble/async_mutex.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <vector>

#include "computers/ble/lazy.hpp"
#include "computers/ble/test_runtime.hpp"

namespace benthorix::computers::ble {
namespace {

using namespace std::chrono_literals;
using testing::TestRuntime;

// The id is written after the lock is granted, so the vector shows the order of grants, not of
// requests. The lock is a local and goes with the frame, after the sleep.
asio::awaitable<void> hold_for(AsyncMutex& mutex, shell::Clock& clock, shell::Clock::Duration how_long,
                               std::vector<int>& order, int id) {
  auto lock = co_await mutex.lock();
  order.push_back(id);
  co_await clock.sleep_for(how_long);
}

// Five sleeps of 100 ms end at 500 ms, well inside the first holder's second, so the count is
// taken while the others still wait.
asio::awaitable<void> tick(shell::Clock& clock, int& ticks, std::size_t& waiting_seen, AsyncMutex& mutex) {
  for (int i = 0; i < 5; ++i) {
    co_await clock.sleep_for(100ms);
    ++ticks;
  }
  waiting_seen = mutex.waiting();
}

TEST(AsyncMutex, WaitersResumeInArrivalOrderWhileOtherTasksRun) {
  TestRuntime rt;
  AsyncMutex mutex;
  std::vector<int> order;
  int ticks = 0;
  std::size_t waiting_seen = 0;
  auto holder = rt.start(hold_for(mutex, *rt.clock, 1s, order, 0));
  // Lets the holder take the mutex before the three others ask for it.
  rt.run_ready();
  auto first = rt.start(hold_for(mutex, *rt.clock, 0s, order, 1));
  auto second = rt.start(hold_for(mutex, *rt.clock, 0s, order, 2));
  auto third = rt.start(hold_for(mutex, *rt.clock, 0s, order, 3));
  auto ticker = rt.start(tick(*rt.clock, ticks, waiting_seen, mutex));
  // One millisecond before the holder's sleep ends, so nothing may have been handed on yet.
  rt.advance_to_ms(999);
  // One thread: the ticker ran to its end while the three were suspended on the mutex.
  EXPECT_TRUE(ticker->is_done());
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(waiting_seen, 3u);
  EXPECT_EQ(order, (std::vector<int>{0}));
  rt.advance_to_ms(1000);
  // One release is enough: each waiter sleeps for 0 s and its own release passes the mutex to the
  // next.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(first->is_done() && second->is_done() && third->is_done());
  EXPECT_FALSE(mutex.is_locked());
}

asio::awaitable<void> throw_while_holding(AsyncMutex& mutex, shell::Clock& clock) {
  auto lock = co_await mutex.lock();
  co_await clock.sleep_for(1s);
  throw std::runtime_error("holder failed");
}

TEST(AsyncMutex, AHolderThatThrowsStillFreesTheLock) {
  TestRuntime rt;
  AsyncMutex mutex;
  std::vector<int> order;
  auto thrower = rt.start(throw_while_holding(mutex, *rt.clock));
  rt.run_ready();
  auto next = rt.start(hold_for(mutex, *rt.clock, 0s, order, 7));
  rt.run_ready();
  EXPECT_EQ(mutex.waiting(), 1u);
  rt.advance_to_ms(1000);
  ASSERT_TRUE(thrower->error.has_value());
  EXPECT_NE(thrower->error->find("holder failed"), std::string::npos);
  EXPECT_EQ(order, (std::vector<int>{7}));
  EXPECT_FALSE(mutex.is_locked());
}

TEST(AsyncMutex, TryLockTakesOnlyAFreeMutex) {
  AsyncMutex mutex;
  auto held = mutex.try_lock();
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(mutex.is_locked());
  // A refused attempt yields no Lock, so it cannot release what held still owns.
  EXPECT_FALSE(mutex.try_lock().has_value());
  held.reset();
  EXPECT_FALSE(mutex.is_locked());
}

TEST(Lazy, MakesItsValueOnFirstUseOnly) {
  Lazy<AsyncMutex> lock;
  EXPECT_FALSE(lock.is_created());
  AsyncMutex& made = lock.get();
  EXPECT_TRUE(lock.is_created());
  EXPECT_EQ(&made, &lock.get());
}

}  // namespace
}  // namespace benthorix::computers::ble
