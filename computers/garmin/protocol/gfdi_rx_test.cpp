/*
 * Feeds hand-built packets to take_packet and checks what ends up in pending, in the event and in
 * the warnings, then checks parse_control_frame on its own. A GfdiRxState is reused across calls
 * where the test is about reassembly or recovery, so the order of those calls matters. The
 * control-frame cases shorten or vary the bytes to hit each length limit.
 */
#include "computers/garmin/protocol/gfdi_rx.hpp"

#include <gtest/gtest.h>

namespace benthorix::computers::garmin::protocol {
namespace {

// The packet as the host writes it: handle, then the framed message.
Bytes packet_of(std::uint8_t handle, const Bytes& message) {
  Bytes packet = {handle};
  const Bytes framed = cobs_frame(message);
  packet.insert(packet.end(), framed.begin(), framed.end());
  return packet;
}

TEST(GfdiRx, Message5031OnHandle3IsWrittenAsItStands) {
  // After the handle and the opening 00, block 02 06 stands for 06 00 and block 05 carries the
  // remaining four bytes, A7 13 3B 75.
  EXPECT_EQ(packet_of(3, build_gfdi_message(GfdiMessageKind::Message5031, 0, {})),
            (Bytes{0x03, 0x00, 0x02, 0x06, 0x05, 0xA7, 0x13, 0x3B, 0x75, 0x00}));
}

TEST(GfdiRx, TwoFramesInOnePacketAndOneFrameOverThree) {
  GfdiRxState state;
  state.gfdi_handle = 3;
  // The zero in the payload must survive framing, or the receiver would end the frame too early.
  const Bytes first = build_gfdi_message(GfdiMessageKind::Message5050, 0, Bytes{0x00, 0x07});
  const Bytes second = build_gfdi_message(GfdiMessageKind::CurrentTimeRequest, 0, {});
  Bytes both = packet_of(3, first);
  const Bytes more = cobs_frame(second);
  both.insert(both.end(), more.begin() + 1, more.end());  // one 00 between the frames
  // GFDI messages are reported through pending, so the event stays empty even on success.
  EXPECT_FALSE(take_packet(state, both).event);
  ASSERT_EQ(state.pending.size(), 2u);
  EXPECT_EQ(state.pending[0].kind, GfdiMessageKind::Message5050);
  EXPECT_EQ(state.pending[0].payload, (Bytes{0x00, 0x07}));
  EXPECT_EQ(state.pending[1].kind, GfdiMessageKind::CurrentTimeRequest);
  state.pending.clear();

  const Bytes whole = packet_of(3, build_gfdi_message(GfdiMessageKind::Message5101, 0, Bytes{1, 0, 0, 0, 9}));
  // The packet is 15 bytes: the handle, two delimiters, one code byte and the 11-byte message. The
  // cuts therefore fall after bytes 5 and 10, and the later pieces need a handle of their own.
  const std::size_t third = whole.size() / 3;
  take_packet(state, std::span(whole).first(third));
  take_packet(state, Bytes{3});  // a packet of the handle alone is harmless
  Bytes middle = {3};
  middle.insert(middle.end(), whole.begin() + third, whole.begin() + 2 * third);
  take_packet(state, middle);
  // The closing 00 has not arrived, so nothing may be decoded yet.
  EXPECT_TRUE(state.pending.empty());
  Bytes last = {3};
  last.insert(last.end(), whole.begin() + 2 * third, whole.end());
  take_packet(state, last);
  ASSERT_EQ(state.pending.size(), 1u);
  EXPECT_EQ(state.pending[0].kind, GfdiMessageKind::Message5101);
}

TEST(GfdiRx, ABadFrameIsDroppedAndTheNextDelivered) {
  GfdiRxState state;
  state.gfdi_handle = 3;
  Bytes eight = build_gfdi_message(GfdiMessageKind::Response, 0, Bytes{1, 2});
  // Changed before framing, so COBS decoding succeeds and the length check is what fails.
  eight[0] = 9;
  Bytes packet = packet_of(3, eight);
  const Bytes good = cobs_frame(build_gfdi_message(GfdiMessageKind::Message5050, 0, {}));
  packet.insert(packet.end(), good.begin() + 1, good.end());
  const auto outcome = take_packet(state, packet);
  EXPECT_EQ(outcome.warnings,
            (std::vector<std::string>{"[garmin] bad GFDI frame: GFDI length mismatch: header says 9, buffer is 8"}));
  ASSERT_EQ(state.pending.size(), 1u);
  EXPECT_EQ(state.pending[0].kind, GfdiMessageKind::Message5050);
  // Code 05 promises four data bytes, but the frame ends after one. The same state is used again
  // to show that earlier frames left no bytes behind.
  EXPECT_EQ(take_packet(state, Bytes{3, 0x00, 0x05, 0x11, 0x00}).warnings,
            (std::vector<std::string>{"[garmin] COBS error: COBS: truncated frame"}));
}

TEST(GfdiRx, HandlesDecideThePath) {
  GfdiRxState state;
  state.gfdi_handle = 3;
  state.data_handle = 5;
  // Data packets skip COBS, so their zero byte is kept as content.
  EXPECT_EQ(take_packet(state, Bytes{5, 0, 1, 2}).event, LinkEvent(DataPacket{{0, 1, 2}}));
  EXPECT_EQ(take_packet(state, Bytes{0, 6}).event, LinkEvent(ControlFrame(CloseAllResponse{})));
  EXPECT_FALSE(take_packet(state, Bytes{0, 1, 2}).event);  // a malformed control frame is dropped
  EXPECT_FALSE(take_packet(state, Bytes{9, 1, 2}).event);  // an unknown handle
  EXPECT_FALSE(take_packet(state, Bytes{}).event);
  // Before registration the GFDI handle is 0 and comes first.
  GfdiRxState fresh;
  // The same bytes gave a CloseAllResponse above; here the 06 is gathered as the start of a GFDI
  // frame.
  EXPECT_FALSE(take_packet(fresh, Bytes{0, 6}).event);
}

TEST(ControlFrames, ParsedByType) {
  // Service 1 is at offsets 10 and 11, status 0 at 12, handle 3 at 13 and the flag at 14.
  Bytes register_15 = {0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 3, 1};
  EXPECT_EQ(parse_control_frame(register_15), ControlFrame(RegisterResponse{1, 0, 3, true}));
  // At 14 bytes only the flag is gone, and the frame still parses.
  register_15.pop_back();
  EXPECT_EQ(parse_control_frame(register_15), ControlFrame(RegisterResponse{1, 0, 3, false}));
  // At 13 bytes the handle is gone too, so the frame is refused.
  register_15.pop_back();
  EXPECT_EQ(parse_control_frame(register_15), std::unexpected("Register response too short: 13"));
  EXPECT_EQ(parse_control_frame(Bytes{0, 6}), ControlFrame(CloseAllResponse{}));
  EXPECT_EQ(parse_control_frame(Bytes{1, 6}), std::unexpected("Not a control-channel frame"));
  EXPECT_EQ(parse_control_frame(Bytes{0}), std::unexpected("Control frame too short"));
  EXPECT_EQ(parse_control_frame(Bytes{0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0x18}), std::unexpected("Close frame too short: 11"));
  // Type 3 gives the same result type as type 2, and 18 20 reads low byte first as 0x2018.
  EXPECT_EQ(parse_control_frame(Bytes{0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0x18, 0x20}), ControlFrame(CloseFrame{0x2018}));
  EXPECT_EQ(parse_control_frame(Bytes{0, 9}), ControlFrame(OtherControlFrame{9}));
  EXPECT_EQ(Bytes(kCloseAllRequest.begin(), kCloseAllRequest.end()),
            (Bytes{0x00, 0x05, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Offset 10 is also where the parser reads the service in the watch's register and close frames.
  EXPECT_EQ(kRegisterGfdiRequest[10], 0x01);
  EXPECT_EQ(kRegisterDataServiceRequest[10], 0x18);
  EXPECT_EQ(kRegisterDataServiceRequest[11], 0x20);
}

}  // namespace
}  // namespace benthorix::computers::garmin::protocol
