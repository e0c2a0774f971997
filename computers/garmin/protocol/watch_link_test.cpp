/*
 * Runs the handshake and the link functions against simulated watches on a virtual clock and
 * checks the bytes written, the error texts and, in several tests, the elapsed time. A test fills
 * a script that says how the watch behaves, connects that watch, then drives the host coroutine by
 * advancing the clock. The watch records what the host writes, so assertions compare messages in
 * order. The link tests keep the link after the handshake and then refuse writes, drop the
 * connection or flood it.
 */
#include "computers/garmin/protocol/watch_link.hpp"

#include <gtest/gtest.h>

#include "computers/garmin/protocol/watch_test_world.hpp"
#include "computers/sim/garmin_watch.hpp"
#include "computers/sim/sim_central.hpp"

namespace benthorix::computers::garmin::protocol {
namespace {

using namespace std::chrono_literals;
using sim::GarminWatchScript;
using sim::SimGarminWatch;
using sim::WatchMessage;

struct HandshakeRun {
  // Starts as an error, so a handshake that never finishes cannot pass for a success.
  LinkResult<WatchLink> result = std::unexpected("not run");
  long long at_ms = -1;
};

// A connected simulated watch and the host's handshake against it on the virtual clock.
struct WatchWorld : testing::WatchBench {
  explicit WatchWorld(GarminWatchScript script) : WatchWorld(std::make_shared<SimGarminWatch>(std::move(script))) {}
  // The base is initialised before the member, so it takes its copy of the pointer before the move
  // empties the parameter.
  explicit WatchWorld(std::shared_ptr<SimGarminWatch> simulated) : WatchBench(simulated), watch(std::move(simulated)) {}

  HandshakeRun handshake() {
    const long long started = rt.elapsed_ms();
    auto run = std::make_shared<HandshakeRun>();
    // World and result are parameters, not captures: a coroutine copies its parameters into its
    // own frame, whereas captures stay in the lambda object. The shared pointer keeps the result
    // alive even if the task outlasts this function.
    auto task = [](WatchWorld& w, std::shared_ptr<HandshakeRun> into) -> asio::awaitable<void> {
      auto shaking = gfdi_handshake(w.context);
      into->result = co_await std::move(shaking);
      into->at_ms = w.rt.elapsed_ms();
    };
    auto done = rt.start(task(*this, run));
    // At most 40 s of virtual time, well above the roughly 22 s that the slowest script here
    // needs, so a hang shows up as a failed expectation.
    for (int i = 0; i < 4000 && !done->is_done(); ++i) rt.advance(10ms);
    EXPECT_TRUE(done->is_done()) << done->error.value_or("");
    // Connecting has already used up virtual time; subtracting the start makes the tests' sums
    // begin at the handshake.
    run->at_ms -= started;
    return std::move(*run);
  }

  // The GFDI messages the host wrote, as (id, payload), in order.
  std::vector<std::pair<std::uint16_t, Bytes>> host_messages() const {
    std::vector<std::pair<std::uint16_t, Bytes>> messages;
    for (const auto& write : watch->writes()) {
      // Control frames carry no message id and are left out, so index 0 is the first GFDI message
      // after registration.
      if (write.id) messages.emplace_back(*write.id, write.payload);
    }
    return messages;
  }

  std::shared_ptr<SimGarminWatch> watch;
};

// Lays out handle, delimiter, COBS body and delimiter by hand with the simulator's encoder, so the
// input does not depend on the host's cobs_frame.
Bytes gfdi_packet(std::uint8_t handle, std::uint16_t id) {
  Bytes packet = {handle, 0};
  const Bytes framed = SimGarminWatch::cobs(SimGarminWatch::message(id, {}));
  packet.insert(packet.end(), framed.begin(), framed.end());
  packet.push_back(0);
  return packet;
}

TEST(GfdiHandshake, DeviceInformationThenTimeThenSilence) {
  GarminWatchScript script;
  script.sends_close_all_response = true;
  script.after_close_all = {gfdi_packet(3, 5050), gfdi_packet(3, 5024)};  // leftovers: ignored
  script.device_information = 150;
  script.then = {WatchMessage{5052, {}, 400ms}};
  WatchWorld w(script);
  const auto run = w.handshake();
  ASSERT_TRUE(run.result) << run.result.error();
  EXPECT_EQ(run.result->rx.gfdi_handle, 3);
  EXPECT_TRUE(run.result->device_information_answered);

  const auto messages = w.host_messages();
  // Five messages for DeviceInformation and one time reply. An answer to either leftover packet
  // would make it more.
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[0].first, 5000);
  EXPECT_EQ(messages[0].second, build_device_information_reply(150));
  EXPECT_EQ(messages[0].second.back(), 1);
  EXPECT_EQ(messages[1], (std::pair<std::uint16_t, Bytes>{5031, {}}));
  EXPECT_EQ(messages[2], (std::pair<std::uint16_t, Bytes>{5030, {4, 0}}));
  EXPECT_EQ(messages[3], (std::pair<std::uint16_t, Bytes>{5030, {14, 0}}));
  EXPECT_EQ(messages[4], (std::pair<std::uint16_t, Bytes>{5030, {8, 0}}));
  EXPECT_EQ(messages[5].first, 5000);
  EXPECT_EQ(messages[5].second, build_current_time_reply(fit_epoch_now(*w.rt.clock) - 3));  // asked 3 s ago
  // The control frames came first: close-all, then the GFDI registration.
  const auto writes = w.watch->writes();
  EXPECT_EQ(writes[0].packet, Bytes(kCloseAllRequest.begin(), kCloseAllRequest.end()));
  EXPECT_EQ(writes[1].packet, Bytes(kRegisterGfdiRequest.begin(), kRegisterGfdiRequest.end()));
  // 500 + 200 ms of set-up, the register answer 50 ms later, DeviceInformation 100 ms after it, the
  // time request 400 ms after that, then three quiet seconds.
  EXPECT_EQ(run.at_ms, 500 + 200 + 50 + 100 + 400 + 3000);
}

TEST(GfdiHandshake, FramingKnobsDecodeTheSame) {
  struct Case {
    const char* what;
    void (*set)(GarminWatchScript&);
  };
  // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
  const Case cases[] = {
      {"split in three", [](GarminWatchScript& s) { s.split_in_three = true; }},
      {"two per notification", [](GarminWatchScript& s) { s.two_per_notification = true; }},
      {"compact ids", [](GarminWatchScript& s) { s.compact_ids = true; }},
      {"bad CRC first", [](GarminWatchScript& s) { s.bad_crc_on_first = true; }},
      {"wrong length first", [](GarminWatchScript& s) { s.wrong_length_on_first = true; }},
      {"broken COBS first", [](GarminWatchScript& s) { s.broken_cobs_on_first = true; }},
  };
  for (const auto& c : cases) {
    GarminWatchScript script;
    script.device_information = 120;
    // The echo skips the first byte and reads the next four low byte first, giving 0x11223344.
    script.then = {WatchMessage{5101, {0, 0x44, 0x33, 0x22, 0x11}, 100ms}};
    c.set(script);
    WatchWorld w(script);
    const auto run = w.handshake();
    ASSERT_TRUE(run.result) << c.what << ": " << run.result.error();
    const auto messages = w.host_messages();
    // Five messages for DeviceInformation plus the echo, whatever the framing. A damaged first
    // frame must be dropped without an answer, and the ones after it must still decode.
    ASSERT_EQ(messages.size(), 6u) << c.what;
    EXPECT_EQ(messages[0].second.back(), 1) << c.what;
    EXPECT_EQ(messages[5], (std::pair<std::uint16_t, Bytes>{5000, build_echo_reply(0x11223344)})) << c.what;
  }
}

TEST(GfdiHandshake, AWatchThatOnlyRepeats5050IsAcknowledgedAndFailsAfter20s) {
  GarminWatchScript script;
  // Forty messages a second apart outlast the 20 s conversation, and their gaps stay below the 3 s
  // of silence that would end it sooner.
  for (int i = 0; i < 40; ++i) script.then.push_back(WatchMessage{5050, {1}, 1000ms});
  WatchWorld w(script);
  const auto run = w.handshake();
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error(), "Handshake did not complete (device never sent DeviceInformation)");
  const auto messages = w.host_messages();
  // About one acknowledgement per second over 20 s, with one to spare for the edges.
  ASSERT_GE(messages.size(), 19u);
  for (const auto& [id, payload] : messages) {
    EXPECT_EQ(id, 5000);
    // 5050 is 0x13BA, sent low byte first and followed by a zero.
    EXPECT_EQ(payload, (Bytes{0xBA, 0x13, 0x00}));
  }
  EXPECT_GE(run.at_ms, 500 + 200 + 50 + 20000);
  // The 20 s limit is looked at only after a message has been handled, so the end can come up to
  // one message gap, 1 s, late.
  EXPECT_LE(run.at_ms, 500 + 200 + 50 + 21000);
}

TEST(GfdiHandshake, EchoOfAShortPayloadIsZero) {
  GarminWatchScript script;
  script.device_information = 150;
  // Three bytes are fewer than the five the echo needs, so none of the nines may show up in the
  // reply.
  script.then = {WatchMessage{5101, {9, 9, 9}, 100ms}};
  WatchWorld w(script);
  ASSERT_TRUE(w.handshake().result);
  EXPECT_EQ(w.host_messages().back(), (std::pair<std::uint16_t, Bytes>{5000, build_echo_reply(0)}));
}

TEST(GfdiHandshake, RegistrationFailures) {
  {
    GarminWatchScript script;
    script.register_status = 2;
    WatchWorld w(script);
    EXPECT_EQ(w.handshake().result.error(), "GFDI register rejected (status 2)");
  }
  {
    GarminWatchScript script;
    script.answers_register = false;
    // Odd entries are packets on handle 3, even ones start like a control frame but are no
    // register response. Both kinds are skipped, yet each satisfies the 5 s wait, so the 10 s
    // limit is what ends the registration.
    for (int i = 0; i < 150; ++i) script.before_register.push_back(i % 2 ? gfdi_packet(3, 5050) : Bytes{0, 9});
    WatchWorld w(script);
    const auto run = w.handshake();
    EXPECT_EQ(run.result.error(), "Timed out waiting for GFDI register response");
    EXPECT_GE(run.at_ms, 700 + 10000);
    // The limit is noticed when the next packet arrives, hence the small margin.
    EXPECT_LE(run.at_ms, 700 + 10200);
  }
  {
    GarminWatchScript script;
    script.answers_register = false;
    WatchWorld w(script);
    const auto run = w.handshake();
    EXPECT_EQ(run.result.error(), "Timeout waiting for BLE notification");
    // With no packet at all, the first 5 s wait ends the registration before its 10 s limit
    // counts. The 700 ms are the two pauses before it.
    EXPECT_EQ(run.at_ms, 700 + 5000);
  }
}

TEST(GfdiHandshake, ARegisterResponseFor15BytesSetsTheHandle) {
  GarminWatchScript script;
  // Differs from the 3 seen in the first test, so a fixed handle would be caught.
  script.gfdi_handle = 7;
  script.long_register_response = false;
  script.device_information = 99;
  WatchWorld w(script);
  const auto run = w.handshake();
  ASSERT_TRUE(run.result) << run.result.error();
  EXPECT_EQ(run.result->rx.gfdi_handle, 7);
  // Version 99 ends the reply with 0, where 120 and 150 end it with 1 in the tests above.
  EXPECT_EQ(w.host_messages().at(0).second.back(), 0);  // v = 99
  // Writes 0 and 1 are close-all and the registration; write 2 is the first that must begin with
  // the new handle.
  EXPECT_EQ(w.watch->writes().at(2).packet.at(0), 7);
}

TEST(GfdiLink, AcknowledgesATunnelChunkAndReportsAFailedWrite) {
  GarminWatchScript script;
  script.device_information = 150;
  WatchWorld w(script);
  auto run = w.handshake();
  ASSERT_TRUE(run.result) << run.result.error();
  WatchLink link = std::move(*run.result);
  // Only the request id and the offset reach the acknowledgement; the 99 and the data bytes must
  // not.
  const TunnelChunk chunk{0x0102, 0x0A0B0C0D, 99, {1, 2}};
  auto sent = w.rt.start(acknowledge_message(link, GfdiMessageKind::ProtobufResponse, 0, chunk));
  w.rt.advance(10ms);
  // The outer value says that the task ended, the inner one that the write succeeded.
  ASSERT_TRUE(sent->value && sent->value->has_value());
  // Id 0x13B4, a zero, request id 0x0102, offset 0x0A0B0C0D and two zeros, each number low byte
  // first.
  EXPECT_EQ(w.host_messages().back(),
            (std::pair<std::uint16_t, Bytes>{5000, {0xB4, 0x13, 0x00, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A, 0x00, 0x00}}));

  // Changed only now, because the handshake needs its own writes to succeed.
  w.world->change_knobs([](sim::SimKnobs& knobs) { knobs.write.fails_with = "GATT write refused"; });
  auto failed = w.rt.start(acknowledge_message(link, GfdiMessageKind::ProtobufResponse, 0, chunk));
  w.rt.advance(10ms);
  ASSERT_TRUE(failed->value.has_value());
  ASSERT_FALSE(failed->value->has_value());
  EXPECT_EQ(failed->value->error(), "send failed: GATT write refused");
}

TEST(GfdiLink, ReadingEndsWhenTheSubscriptionIsGone) {
  GarminWatchScript script;
  script.device_information = 150;
  WatchWorld w(script);
  auto run = w.handshake();
  ASSERT_TRUE(run.result) << run.result.error();
  WatchLink link = std::move(*run.result);
  w.central()->drop_link();  // the subscription, and with it the queue's only producer, ends
  auto read = w.rt.start(read_gfdi_frames(link, 3000ms));
  // Only 10 ms pass of a 3 s limit: a closed channel must end the read at once and not by timeout.
  w.rt.advance(10ms);
  ASSERT_TRUE(read->value.has_value());
  ASSERT_FALSE(read->value->has_value());
  EXPECT_EQ(read->value->error(), "BLE notification channel closed");
}

// The handshake's outcome in a form the test runtime can carry.
asio::awaitable<std::optional<LinkResult<WatchLink>>> shake(commands::BleContext& context) {
  auto shaking = gfdi_handshake(context);
  co_return co_await std::move(shaking);
}

TEST(GfdiHandshake, WithoutTheBluetoothHandlerItFailsWithTheHandlersText) {
  commands::testing::LinkBench bench;
  bench.is_app_stored = false;
  auto shaking = bench.rt.start(shake(bench.context));
  bench.finish(shaking);
  // Two layers again: the runtime's value says the task ended, and the optional from shake holds
  // the handshake's result.
  ASSERT_TRUE(shaking->value && *shaking->value);
  ASSERT_FALSE(shaking->value->value().has_value());
  // The handler lookup is the first step of subscribing, so its text must come through without a
  // prefix.
  EXPECT_EQ(shaking->value->value().error(), "Bluetooth is not ready yet");
}

// The simulated watch, and a test's own flood of notifications on its link.
class FloodingWatch final : public sim::Gatt {
 public:
  explicit FloodingWatch(GarminWatchScript script) : inner_(std::make_shared<SimGarminWatch>(std::move(script))) {}
  void on_connect(sim::PeripheralLink& link) override {
    // Borrowed from the simulator and kept only until on_disconnect clears it.
    link_ = &link;
    inner_->on_connect(link);
  }
  void on_disconnect() override {
    link_ = nullptr;
    inner_->on_disconnect();
  }
  ble::BleResult<> on_write(const std::string& characteristic, const std::string& service, const ble::Bytes& value,
                            sim::PeripheralLink& link) override {
    return inner_->on_write(characteristic, service, value, link);
  }
  // Needs a connected watch, since link_ is null before the connection and after it ends.
  void flood(std::size_t count, const Bytes& packet) {
    for (std::size_t i = 0; i < count; ++i) link_->notify(std::string(sim::kGarminWatchNotify), packet);
  }

 private:
  std::shared_ptr<SimGarminWatch> inner_;
  sim::PeripheralLink* link_ = nullptr;
};

TEST(GfdiLink, AWatchThatFloodsTheLinkEndsItInsteadOfGrowingItsQueue) {
  GarminWatchScript script;
  script.device_information = 150;
  auto flooding = std::make_shared<FloodingWatch>(script);
  testing::WatchBench w(flooding);
  auto shaking = w.rt.start(shake(w.context));
  w.finish(shaking);
  ASSERT_TRUE(shaking->value && *shaking->value && shaking->value->value().has_value());
  WatchLink link = std::move(*shaking->value->value());

  // Within the bound nothing is lost: every packet is read, then the wait times out as usual.
  flooding->flood(kNotificationBounds.items, Bytes{0x09, 0x01});
  w.rt.run_ready();
  // Two-byte packets fill 8192 bytes, far below the 4 MiB bound, so the item count is the limit
  // under test.
  EXPECT_EQ(link.notifications.queued(), kNotificationBounds.items);
  // Reads until the first error and returns the packet count with the error text, which tells a
  // timeout from a closed channel.
  auto drained = [](WatchLink& link) -> asio::awaitable<std::pair<std::size_t, std::string>> {
    std::size_t packets = 0;
    for (;;) {
      auto waiting = await_notification(link, 3000ms);
      auto packet = co_await std::move(waiting);
      if (!packet) co_return std::pair{packets, packet.error()};
      ++packets;
    }
  };
  auto within = w.rt.start(drained(link));
  w.finish(within);
  EXPECT_EQ(within->value, (std::pair<std::size_t, std::string>{kNotificationBounds.items, "Timeout waiting for BLE notification"}));

  // One packet past it: what was queued is still read, then the link is closed for good.
  flooding->flood(kNotificationBounds.items + 1, Bytes{0x09, 0x02});
  w.rt.run_ready();
  // The first drain emptied the queue, so 4096 packets fit again and the last one overflows it.
  EXPECT_TRUE(link.notifications.has_overflowed());
  flooding->flood(10, Bytes{0x09, 0x03});  // refused as well
  auto beyond = w.rt.start(drained(link));
  w.finish(beyond);
  // The count is still 4096: the overflowing packet and the ten after it are never delivered, and
  // the end reads as closed, not as a timeout.
  EXPECT_EQ(beyond->value, (std::pair<std::size_t, std::string>{kNotificationBounds.items, "BLE notification channel closed"}));
}

}  // namespace
}  // namespace benthorix::computers::garmin::protocol
