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

using Item = std::pair<int, int>;  // producer, sequence number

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
  rt.run_ready();
  constexpr int kPerProducer = 2500;
  {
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

}  // namespace
}  // namespace benthorix::computers::ble
