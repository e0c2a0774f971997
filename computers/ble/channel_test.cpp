/*
 * Tests the bounded channel's back pressure and its closing from either end, with small coroutines
 * run on a test runtime. Each test starts senders or receivers, calls `run_ready` until they
 * finish or wait, and then compares counters and outcomes. The coroutines write to locals of the
 * test through references, so those locals must outlive them.
 */
#include "computers/ble/channel.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "computers/ble/test_runtime.hpp"

namespace benthorix::computers::ble {
namespace {

using testing::TestRuntime;

// Takes the sender by value, so the running coroutine keeps the channel open. `sent` counts
// accepted values only, and the first refusal ends the loop.
asio::awaitable<void> send_all(Sender<int> sender, std::vector<int> values, int& sent) {
  for (int value : values) {
    const bool accepted = co_await sender.send(value);
    if (!accepted) co_return;
    ++sent;
  }
}

asio::awaitable<std::optional<int>> receive_one(const Receiver<int>& receiver) { co_return co_await receiver.receive(); }

asio::awaitable<std::vector<int>> receive_until_closed(const Receiver<int>& receiver, bool& closed) {
  std::vector<int> got;
  for (;;) {
    auto next = co_await receiver.receive();
    if (!next) break;
    got.push_back(*next);
  }
  closed = true;
  co_return got;
}

TEST(Channel, AFullChannelSuspendsTheSenderUntilAReceive) {
  TestRuntime rt;
  auto [sender, receiver] = make_channel<int>(2);
  int sent = 0;
  auto sending = rt.start(send_all(sender, {1, 2, 3}, sent));
  rt.run_ready();
  // With capacity 2, the values 1 and 2 are queued and the send of 3 waits.
  EXPECT_EQ(sent, 2);
  EXPECT_FALSE(sending->is_done());
  auto first = rt.start(receive_one(receiver));
  rt.run_ready();
  ASSERT_TRUE(first->value.has_value());
  EXPECT_EQ(*first->value, std::optional<int>(1));
  EXPECT_EQ(sent, 3);
  EXPECT_TRUE(sending->is_done());
  // Taking 1 moved the waiting 3 into the freed place and resumed its sender, so 2 and 3 are
  // queued.
  EXPECT_EQ(receiver.queued(), 2u);
}

TEST(Channel, DroppingTheSenderDeliversEverythingSentThenClosed) {
  TestRuntime rt;
  auto channel = make_channel<int>(2);
  int sent = 0;
  {
    // Moving the sender leaves none behind in `channel`, so the channel closes once the coroutine
    // is gone.
    auto sending = rt.start(send_all(std::move(channel.sender), {10, 20}, sent));
    rt.run_ready();
    ASSERT_TRUE(sending->is_done());
  }
  bool closed = false;
  auto got = rt.start(receive_until_closed(channel.receiver, closed));
  rt.run_ready();
  ASSERT_TRUE(got->value.has_value());
  EXPECT_EQ(*got->value, (std::vector<int>{10, 20}));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(channel.receiver.is_closed());
}

TEST(Channel, AReceiverWaitsForTheNextElementAndSeesTheCloseOfTheLastSender) {
  TestRuntime rt;
  std::optional<Channel<int>> channel(make_channel<int>(4));
  bool closed = false;
  auto got = rt.start(receive_until_closed(channel->receiver, closed));
  rt.run_ready();
  EXPECT_FALSE(got->is_done());
  int sent = 0;
  {
    Sender<int> copy = channel->sender;  // a second sender of the same channel
    rt.start(send_all(copy, {5}, sent));
    rt.run_ready();
  }
  // The copy is gone, but the original sender still holds the channel open.
  EXPECT_FALSE(closed);
  channel->sender = make_channel<int>(1).sender;  // the last sender of the first channel goes
  rt.run_ready();
  ASSERT_TRUE(got->value.has_value());
  EXPECT_EQ(*got->value, (std::vector<int>{5}));
  EXPECT_TRUE(closed);
}

TEST(Channel, ASendAfterTheReceiverIsGoneIsRefused) {
  TestRuntime rt;
  auto [sender, receiver] = make_channel<int>(1);
  int sent = 0;
  auto sending = rt.start(send_all(sender, {1, 2, 3}, sent));
  rt.run_ready();
  // The value 1 fills the only place, and the send of 2 waits.
  EXPECT_EQ(sent, 1);
  { auto gone = std::move(receiver); }
  rt.run_ready();
  EXPECT_TRUE(sending->is_done());
  // Dropping the receiver resumes the waiting send of 2 with false, so it is not counted and 3 is
  // never tried.
  EXPECT_EQ(sent, 1);
  EXPECT_FALSE(sender.has_receiver());
}

}  // namespace
}  // namespace benthorix::computers::ble
