/*
 * Exercises both kinds of queue through their public ends: delivery from several threads, the end
 * of the queue when producers leave, pushes without a receiver, and the bounds. Tests that await
 * run on a TestRuntime, where a push or a dropped producer only makes the receiving task ready;
 * run_ready has to follow before its outcome changes. The others use try_receive and need no
 * runtime.
 */
#include "computers/ble/unbounded_queue.hpp"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "computers/ble/test_runtime.hpp"

namespace benthorix::computers::ble {
namespace {

using testing::TestRuntime;

using Bytes = std::vector<std::uint8_t>;
using Item = std::pair<int, int>;  // producer, sequence number

// Returns only when receive() gives nothing, so the task stays unfinished for as long as a
// producer is left and nothing has overflowed. The receiver is held by reference and must outlive
// the task.
asio::awaitable<std::vector<Item>> drain_until_closed(const QueueReceiver<Item>& receiver) {
  std::vector<Item> got;
  for (;;) {
    auto next = co_await receiver.receive();
    if (!next) break;
    got.push_back(*next);
  }
  co_return got;
}

TEST(UnboundedQueue, PushesFromFourThreadsArriveOnceEachInEachProducersOrder) {
  TestRuntime rt;
  auto queue = make_unbounded_queue<Item>();
  auto received = rt.start(drain_until_closed(queue.receiver));
  // Lets the receiver suspend on the empty queue first, so that a push from another thread has to
  // wake it.
  rt.run_ready();
  constexpr int kPerProducer = 2500;
  {
    // Each jthread joins when the vector is destroyed, so all pushes are done at the end of this
    // block and `queue.producer` is the only copy left.
    std::vector<std::jthread> producers;
    for (int p = 0; p < 4; ++p) {
      producers.emplace_back([producer = queue.producer, p] {
        for (int i = 0; i < kPerProducer; ++i) producer.push({p, i});
      });
    }
  }
  // The receiver learns that no producer is left only once the last copy is gone.
  rt.run_ready();
  EXPECT_FALSE(received->is_done());
  { auto last = std::move(queue.producer); }
  rt.run_ready();
  ASSERT_TRUE(received->value.has_value());
  const auto& got = *received->value;
  ASSERT_EQ(got.size(), 4u * kPerProducer);
  // A missing entry starts at 0, so each producer's numbers must run 0, 1, 2 and so on; a lost,
  // repeated or reordered element breaks the match.
  std::map<int, int> next_expected;
  for (const auto& [producer, sequence] : got) {
    EXPECT_EQ(sequence, next_expected[producer]) << "producer " << producer;
    next_expected[producer] = sequence + 1;
  }
  for (int p = 0; p < 4; ++p) EXPECT_EQ(next_expected[p], kPerProducer);
  EXPECT_FALSE(queue.receiver.has_producers());
}

TEST(UnboundedQueue, APushAfterTheReceiverIsGoneIsDroppedSilently) {
  auto queue = make_unbounded_queue<int>();
  queue.producer.push(1);
  EXPECT_TRUE(queue.producer.has_receiver());
  { auto gone = std::move(queue.receiver); }
  EXPECT_FALSE(queue.producer.has_receiver());
  queue.producer.push(2);  // no error, no effect
}

TEST(UnboundedQueue, TryReceiveTakesOnlyWhatIsQueued) {
  auto queue = make_unbounded_queue<int>();
  EXPECT_FALSE(queue.receiver.try_receive().has_value());
  queue.producer.push(4);
  queue.producer.push(5);
  EXPECT_EQ(queue.receiver.try_receive(), std::optional<int>(4));
  EXPECT_EQ(queue.receiver.try_receive(), std::optional<int>(5));
  EXPECT_FALSE(queue.receiver.try_receive().has_value());
}

TEST(BoundedQueue, APushPastTheBoundEndsTheQueueAfterWhatWasQueued) {
  struct Case {
    const char* what;
    QueueBounds bounds;
    std::vector<Bytes> pushes;
    std::size_t queued;  // the pushes that fit
  };
  // By bytes, 4 + 6 exactly fills the bound of 10 and the next byte is refused. The empty push
  // after it weighs nothing but is refused too, since an overflow is final. An 11-byte element is
  // refused even by an empty queue, and ends it for the small one that follows.
  const Case cases[] = {
      {"by count", {3, 1000}, {{1}, {2}, {3}, {4}, {5}}, 3},
      {"by bytes", {100, 10}, {Bytes(4, 1), Bytes(6, 2), Bytes(1, 3), {}}, 2},
      {"one too large", {100, 10}, {Bytes(11, 1), {2}}, 0},
  };
  TestRuntime rt;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto queue = make_bounded_queue<Bytes>(c.bounds);
    std::vector<Pushed> pushed;
    for (const auto& value : c.pushes) pushed.push_back(queue.producer.push(value));
    for (std::size_t i = 0; i < pushed.size(); ++i) {
      EXPECT_EQ(pushed[i], i < c.queued ? Pushed::Queued : Pushed::Overflowed) << i;
    }
    EXPECT_TRUE(queue.receiver.has_overflowed());
    // The producer is still there, yet the receiver sees the end after what fitted.
    auto drain = [](const QueueReceiver<Bytes>& receiver) -> asio::awaitable<std::vector<Bytes>> {
      std::vector<Bytes> got;
      for (;;) {
        auto receiving = receiver.receive();
        auto next = co_await std::move(receiving);
        if (!next) co_return got;
        got.push_back(std::move(*next));
      }
    };
    auto received = rt.start(drain(queue.receiver));
    rt.run_ready();
    ASSERT_TRUE(received->value.has_value());
    EXPECT_EQ(*received->value, std::vector<Bytes>(c.pushes.begin(), c.pushes.begin() + static_cast<std::ptrdiff_t>(c.queued)));
  }
}

TEST(BoundedQueue, TakingMakesRoomAgainAndAWaitingReceiverLearnsOfTheOverflow) {
  TestRuntime rt;
  // Two elements of 2 bytes fill both bounds at once, so the third push succeeds only if taking
  // one gives back its count and its bytes.
  auto queue = make_bounded_queue<Bytes>({2, 4});
  EXPECT_EQ(queue.producer.push(Bytes(2, 1)), Pushed::Queued);
  EXPECT_EQ(queue.producer.push(Bytes(2, 2)), Pushed::Queued);
  EXPECT_EQ(queue.receiver.try_receive(), Bytes(2, 1));
  EXPECT_EQ(queue.producer.push(Bytes(2, 3)), Pushed::Queued);  // count and bytes freed
  EXPECT_EQ(queue.receiver.try_receive(), Bytes(2, 2));
  EXPECT_EQ(queue.receiver.try_receive(), Bytes(2, 3));
  auto waiting = rt.start(queue.receiver.receive());
  rt.run_ready();
  EXPECT_FALSE(waiting->is_done());
  // 5 bytes exceed the bound of 4 although the queue is empty; the refused push itself wakes the
  // waiting receiver.
  EXPECT_EQ(queue.producer.push(Bytes(5, 4)), Pushed::Overflowed);
  rt.run_ready();
  ASSERT_TRUE(waiting->value.has_value());
  // The outer optional says that the task finished, the empty inner one that the queue ended.
  EXPECT_FALSE(waiting->value->has_value());
  { auto gone = std::move(queue.receiver); }
  // A missing receiver is checked before the overflow, so it decides the answer here.
  EXPECT_EQ(queue.producer.push({1}), Pushed::NoReceiver);
}

}  // namespace
}  // namespace benthorix::computers::ble
