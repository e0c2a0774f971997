/*
 * Runs disconnect_computer against a simulated dive computer and a simulated watch on the bench's
 * clock. The tests check the answer, the time it took, the frames the computer received and the
 * log lines. Failures and hangs are switched on through the world's knobs after the connect, so
 * they strike only the disconnect.
 */
#include <gtest/gtest.h>

#include "computers/commands/ble_link.hpp"
#include "computers/commands/link_test_support.hpp"
#include "computers/shearwater/protocol/session.hpp"
#include "computers/shearwater/shearwater_commands.hpp"
#include "computers/sim/shearwater_computer.hpp"
#include "shell/core/log/captured_log.hpp"

namespace benthorix::computers::shearwater {
namespace {

using namespace std::chrono_literals;
using commands::testing::info_lines;
using commands::testing::LinkBench;
using shell::CommandAnswer;
using shell::log::testing::CapturedLog;

const std::string kComputer = "02:B7:4E:00:00:09";
const std::string kWatch = "C4:A2:3E:00:00:42";

// Puts both devices in the world before a test starts. The computer is kept as a shared pointer so
// that a test can read the frames it received.
struct DisconnectBench : LinkBench {
  std::shared_ptr<sim::ShearwaterComputer> computer = std::make_shared<sim::ShearwaterComputer>();
  DisconnectBench() {
    add_peripheral(sim::shearwater_peripheral(kComputer, "Perdix 2", computer));
    add_peripheral(sim::Peripheral{.address = kWatch, .name = "Descent 42", .rssi_by_cycle = {-70}, .services = {"FE1F"}});
  }
  // ASSERT_EQ returns from this helper only; after a failed connect the calling test still runs
  // on.
  void connect(const std::string& address) {
    ASSERT_EQ(run(commands::connect_device(context, address)).answer, CommandAnswer::ok("null"));
  }
};

TEST(DisconnectComputer, NothingConnectedAnswersNullAtOnce) {
  DisconnectBench bench;
  CapturedLog log;
  const auto answered = bench.run(disconnect_computer(bench.context));
  EXPECT_EQ(answered.answer, CommandAnswer::ok("null"));
  // With no link there is nothing to write or wait for, so no time passes on the bench's clock.
  EXPECT_EQ(answered.at_ms, 0);
  EXPECT_EQ(info_lines(log.text(), commands::kCommandsTarget),
            (std::vector<std::string>{"[ble] disconnect_computer - acquiring lock", "[ble] disconnect_computer - already disconnected"}));
}

TEST(DisconnectComputer, SendsTheCloseFrameUnloggedThenDisconnects) {
  DisconnectBench bench;
  bench.connect(kComputer);
  // Taken after the connect, as is the log below, so neither the time nor the lines of the connect
  // are counted.
  const long long start = bench.rt.elapsed_ms();
  CapturedLog log;
  const auto answered = bench.run(disconnect_computer(bench.context));
  EXPECT_EQ(answered.answer, CommandAnswer::ok("null"));
  EXPECT_EQ(answered.at_ms - start, 200 + 300);
  // The byte 05 counts the five bytes from 00 to 00 that follow it; C0 ends the frame.
  EXPECT_EQ(bench.computer->frames().back(), (Bytes{0x01, 0x00, 0xFF, 0x01, 0x05, 0x00, 0x2E, 0x90, 0x20, 0x00, 0xC0}));
  EXPECT_FALSE(bench.central()->is_connected());
  EXPECT_TRUE(info_lines(log.text(), kProtocolTarget).empty());  // no SEND line
  EXPECT_EQ(info_lines(log.text(), commands::kCommandsTarget),
            (std::vector<std::string>{"[ble] disconnect_computer - acquiring lock", "[ble] disconnect_computer - calling handler.disconnect()",
                                      "[ble] disconnect_computer - done: None"}));
}

TEST(DisconnectComputer, AWatchIgnoresTheCloseCommandAndTheAnswerIsTheDisconnects) {
  DisconnectBench bench;
  bench.world->add(sim::Peripheral{.address = kWatch, .name = "Descent 42", .rssi_by_cycle = {-70},
                                   .services = {"FE25C237-0ECE-443C-B0AA-E02033E7029D"}});
  bench.connect(kWatch);
  // Each write now fails, yet the answer below is still ok: an error from the close command does
  // not become the command's answer.
  bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.write.fails_with = "Characteristic not found"; });
  EXPECT_EQ(bench.run(disconnect_computer(bench.context)).answer, CommandAnswer::ok("null"));
  // The disconnect above succeeded, so a new link is needed before the disconnect itself can be
  // made to fail.
  bench.connect(kWatch);
  bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.disconnect.fails_with = "Device busy"; });
  CapturedLog log;
  EXPECT_EQ(bench.run(disconnect_computer(bench.context)).answer, CommandAnswer::failure("Device busy"));
  EXPECT_EQ(info_lines(log.text(), commands::kCommandsTarget).back(),
            "[ble] disconnect_computer - done: Some(\"Device busy\")");
}

TEST(DisconnectComputer, HangsEndAtTheirBoundsAndFreeTheLock) {
  DisconnectBench bench;
  bench.connect(kComputer);
  bench.world->change_knobs([](sim::SimKnobs& knobs) { knobs.disconnect.hangs = true; });
  long long start = bench.rt.elapsed_ms();
  CapturedLog log;
  const auto hung = bench.run(disconnect_computer(bench.context));
  EXPECT_EQ(hung.answer, CommandAnswer::failure("BLE disconnect timed out"));
  // The hanging disconnect adds its 5000 ms bound to the 200 and 300 ms that a plain disconnect
  // takes.
  EXPECT_EQ(hung.at_ms - start, 200 + 5000 + 300);
  EXPECT_EQ(info_lines(log.text(), commands::kCommandsTarget).back(),
            "[ble] disconnect_computer - done: Some(\"BLE disconnect timed out\")");
  // A lock still held here would block the next command on the device.
  EXPECT_FALSE(bench.context.device_lock.get().is_locked());
  // A write that hangs ends at the central's bound (5 s for the simulated one).
  bench.world->change_knobs([](sim::SimKnobs& knobs) {
    knobs.disconnect.hangs = false;
    knobs.write.hangs = true;
  });
  // There is no new connect before this call: the timed-out disconnect left a link, so the close
  // frame is written again and can hang.
  start = bench.rt.elapsed_ms();
  const auto slow = bench.run(disconnect_computer(bench.context));
  EXPECT_EQ(slow.answer, CommandAnswer::ok("null"));
  // The write's bound is spent first and the usual 200 and 300 ms follow; the hung write still
  // ends in an ok answer.
  EXPECT_EQ(slow.at_ms - start, 5000 + 200 + 300);
  EXPECT_FALSE(bench.context.device_lock.get().is_locked());
}

}  // namespace
}  // namespace benthorix::computers::shearwater
