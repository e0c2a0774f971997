/*
 * Runs the session functions against a simulated computer on a test clock, so settle times and
 * time-outs are checked to the millisecond. SessionBench connects the computer and wraps each
 * coroutine in a call that starts it, runs it to its end and returns its result. The tests cover
 * the settle window, late notifications, logging, refused operations and closing, and end with one
 * manifest block carried from request to payload.
 */
#include "computers/shearwater/protocol/session.hpp"

#include <gtest/gtest.h>

#include "computers/commands/ble_link.hpp"
#include "computers/commands/link_test_support.hpp"
#include "computers/sim/shearwater_computer.hpp"
#include "shell/core/log/captured_log.hpp"

namespace benthorix::computers::shearwater {
namespace {

using namespace std::chrono_literals;
using commands::testing::LinkBench;
using shell::log::testing::CapturedLog;

const std::string kAddress = "02:B7:4E:00:00:09";

// A bench with one connected simulated Shearwater computer.
struct SessionBench : LinkBench {
  std::shared_ptr<sim::ShearwaterComputer> computer = std::make_shared<sim::ShearwaterComputer>();
  // Connects through the same command the application layer offers, because the session functions
  // look up a handler and expect a link to exist. A failed connection is reported here, before the
  // test body starts.
  SessionBench() {
    add_peripheral(sim::shearwater_peripheral(kAddress, "Perdix 2", computer));
    auto connected = run(commands::connect_device(context, kAddress));
    EXPECT_EQ(connected.answer, shell::CommandAnswer::ok("null"));
  }
  // For tests that need a working session; the ones that study opening itself start the coroutine
  // on their own.
  ShearwaterSession open() {
    auto opened = rt.start(open_shearwater_session(context));
    finish(opened);
    EXPECT_TRUE(opened->value->has_value()) << opened->value->error();
    return std::move(**opened->value);
  }
  // Runs until the wait ends, so with nothing queued or due it moves the test clock forward by the
  // full 10 s.
  SessionResult<Bytes> wait(const ShearwaterSession& session) {
    auto waited = rt.start(await_shearwater_notification(session, *rt.clock));
    finish(waited);
    return std::move(*waited->value);
  }
  SessionResult<> send(Bytes command) {
    auto sent = rt.start(send_shearwater_command(context, command));
    finish(sent);
    return *sent->value;
  }
};

TEST(ShearwaterSession, NotificationsWithinTheSettleTimeNeverReachAWait) {
  SessionBench bench;
  auto opening = bench.rt.start(open_shearwater_session(bench.context));
  // Lets the opening run up to its settle pause, so the subscription is in place before the
  // notifications are pushed.
  bench.rt.run_ready();
  bench.computer->push_notification({0x00, 0x00, 0x01, 0xC0}, 100ms);
  bench.computer->push_notification({0x00, 0x00, 0x02, 0xC0}, 300ms);  // at 400 ms
  // The expected end of opening is fixed beforehand: the time now plus the 500 ms settle. Both
  // notifications, at 100 and 400 ms, fall inside that window.
  const long long opened_at = bench.rt.elapsed_ms() + 500;
  bench.finish(opening);
  ASSERT_TRUE(opening->value->has_value());
  EXPECT_EQ(bench.rt.elapsed_ms(), opened_at);
  const ShearwaterSession session = std::move(**opening->value);
  auto waited = bench.wait(session);
  EXPECT_EQ(waited, std::unexpected(std::string("Timeout waiting for BLE notification")));
  // The full 10 s passing proves the drained notifications were not handed to this wait.
  EXPECT_EQ(bench.rt.elapsed_ms(), opened_at + 10000);
}

TEST(ShearwaterSession, ANotificationAfterATimeOutIsReturnedByTheNextWait) {
  SessionBench bench;
  const ShearwaterSession session = bench.open();
  auto waiting = bench.rt.start(await_shearwater_notification(session, *bench.rt.clock));
  bench.finish(waiting);
  EXPECT_EQ(*waiting->value, std::unexpected(std::string("Timeout waiting for BLE notification")));
  // Due 1 s after the first wait gave up. Advancing 2 s puts it in the queue while nobody is
  // waiting, so the next wait finds it there.
  bench.computer->push_notification({0x00, 0x00, 0x42}, 1s);
  bench.rt.advance(2s);
  EXPECT_EQ(bench.wait(session), (Bytes{0x00, 0x00, 0x42}));
}

TEST(ShearwaterSession, SendLogsTheUnframedCommandAndWritesTheFrame) {
  SessionBench bench;
  const ShearwaterSession session = bench.open();
  // Created after opening, so the capture covers the send alone.
  CapturedLog log;
  ASSERT_TRUE(bench.send({0x35, 0x00, 0x34, 0xE0, 0x00, 0x00, 0x00}).has_value());
  EXPECT_EQ(commands::testing::info_lines(log.text(), kProtocolTarget),
            std::vector<std::string>{"[shearwater] SEND 35 00 34 e0 00 00 00"});
  EXPECT_EQ(bench.computer->frames().back(),
            (Bytes{0x01, 0x00, 0xFF, 0x01, 0x08, 0x00, 0x35, 0x00, 0x34, 0xE0, 0x00, 0x00, 0x00, 0xC0}));
  // The computer's acknowledgement of InitTransfer arrives at once.
  EXPECT_TRUE(bench.wait(session).has_value());
}

TEST(ShearwaterSession, ARefusedWriteIsSendFailedWithThePlugInsText) {
  SessionBench bench;
  const ShearwaterSession session = bench.open();
  // The refusal is set after the session is open, so only the write meets it. The session adds the
  // \"send failed: \" prefix to the simulated text.
  bench.computer->change_knobs([](sim::ShearwaterKnobs& knobs) { knobs.refuse_writes = "Write not permitted"; });
  EXPECT_EQ(bench.send({0x37}), std::unexpected(std::string("send failed: Write not permitted")));
}

TEST(ShearwaterSession, ARefusedSubscriptionAnswersThePlugInsTextUnchanged) {
  SessionBench bench;
  bench.computer->change_knobs([](sim::ShearwaterKnobs& knobs) { knobs.refuse_subscriptions = "Notify not permitted"; });
  // Started directly, because the bench's open() expects success. Unlike a refused write, a
  // refused subscription gets no prefix.
  auto opened = bench.rt.start(open_shearwater_session(bench.context));
  bench.finish(opened);
  EXPECT_EQ(opened->value->error(), "Notify not permitted");
}

TEST(ShearwaterSession, ClosingUnsubscribesSoTheQueueCloses) {
  SessionBench bench;
  const ShearwaterSession session = bench.open();
  auto closed = bench.rt.start(close_shearwater_session(bench.context));
  bench.finish(closed);
  EXPECT_TRUE(closed->value->has_value());
  // Unsubscribing drops the callback and with it the queue's producer, so the wait ends as closed
  // rather than as timed out.
  EXPECT_EQ(bench.wait(session), std::unexpected(std::string("Notification channel closed")));
}

TEST(ShearwaterSession, AManifestBlockComesBackThroughReassemblyAndTheStrictReading) {
  SessionBench bench;
  // A 64-byte payload is two 32-byte entries. The C0 and DB at offsets 40 and 41 must survive
  // escaping, splitting and decoding.
  Bytes payload(64, 0x00);
  payload[0] = 0xA5;
  payload[1] = 0xC4;
  payload[40] = 0xC0;  // escaped on the wire
  payload[41] = 0xDB;
  bench.computer->change_contents([&](sim::ShearwaterContents& contents) { contents.manifest_blocks = {payload}; });
  const ShearwaterSession session = bench.open();
  ASSERT_TRUE(bench.send({0x35, 0x00, 0x34, 0xE0, 0x00, 0x00, 0x00}).has_value());
  // Repeats the settle and drain of the real transfer. Without it the acknowledgement of the init
  // command would be taken as part of block 1.
  bench.rt.advance(500ms);
  drain_session(session);
  ASSERT_TRUE(bench.send({0x36, 0x01}).has_value());
  ReplyAssembler reply;
  int notifications = 0;
  while (!reply.is_complete()) {
    auto next = bench.wait(session);
    ASSERT_TRUE(next.has_value()) << next.error();
    // Each notification is at most 20 bytes: the 2 that the assembler strips and up to 18 of the
    // frame.
    EXPECT_LE(next->size(), 20u);
    reply.add_notification(*next);
    ++notifications;
  }
  // Four full notifications carry 72 of the 73 bytes, so the terminator arrives alone in the
  // fifth.
  EXPECT_EQ(notifications, 5);  // 6 + 64 + 2 escapes + C0 = 73 frame bytes, 18 per notification
  EXPECT_EQ(decode_strict_reply(reply.take()).value(), payload);
}

}  // namespace
}  // namespace benthorix::computers::shearwater
