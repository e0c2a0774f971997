/*
 * Checks the simulated dive computer at two levels: its static encoders against decoders kept
 * here, and its frame handling through a SimCentral on the test clock. A device test sends a raw
 * frame with Wire::write, which also advances the clock, then reads the answer with replies() or
 * straight from `received`. replies() empties `received`, so one answer has to be drained before
 * the next is counted. An init command picks the manifest or a dive first, and the block requests
 * that follow read from it.
 */
#include "computers/sim/shearwater_computer.hpp"

#include <gtest/gtest.h>

#include "computers/ble/test_runtime.hpp"
#include "computers/sim/sim_central.hpp"

namespace benthorix::computers::sim {
namespace {

using namespace std::chrono_literals;
using ble::Bytes;

// The test's own reading of the wire, written apart from both the host and the simulator.
Bytes reference_unpack(const Bytes& packed) {
  Bytes out;
  const std::size_t bits = packed.size() * 8;
  const auto bit = [&](std::size_t i) { return (packed[i / 8] >> (7 - i % 8)) & 1; };
  // A token is nine bits, highest first: a leading 1 means the next eight bits are a literal byte,
  // a leading 0 means they count zero bytes. A0 80 C0 splits into 1 01000001 (0x41), 0 00000011
  // (three zeros) and six spare bits, which are too few for a token and are dropped.
  for (std::size_t at = 0; at + 9 <= bits; at += 9) {
    unsigned value = 0;
    for (std::size_t k = 1; k < 9; ++k) value = (value << 1) | static_cast<unsigned>(bit(at + k));
    if (bit(at) == 1) {
      out.push_back(static_cast<std::uint8_t>(value));
    } else {
      out.insert(out.end(), value, 0x00);
    }
  }
  return out;
}

// The XOR uses the record just decoded, not the raw stream bytes before it. The first record is
// XORed with zeros and so comes out unchanged; a tail shorter than 32 bytes is ignored.
std::vector<Bytes> reference_unchain(const Bytes& stream) {
  std::vector<Bytes> records;
  Bytes previous(32, 0x00);
  for (std::size_t at = 0; at + 32 <= stream.size(); at += 32) {
    Bytes record(32);
    for (std::size_t i = 0; i < 32; ++i) record[i] = stream[at + i] ^ previous[i];
    previous = record;
    records.push_back(record);
  }
  return records;
}

// Reads up to the first C0, turning DB DC back into C0 and DB DD into DB. Any other byte after DB
// is kept without the DB, and a DB at the very end is dropped.
Bytes reference_unslip(const Bytes& raw) {
  Bytes out;
  for (std::size_t i = 0; i < raw.size() && raw[i] != 0xC0; ++i) {
    if (raw[i] == 0xDB && i + 1 < raw.size()) {
      ++i;
      out.push_back(raw[i] == 0xDC ? 0xC0 : raw[i] == 0xDD ? 0xDB : raw[i]);
    } else if (raw[i] != 0xDB) {
      out.push_back(raw[i]);
    }
  }
  return out;
}

TEST(SimShearwaterTokens, PackAndTheReferenceUnpackAgree) {
  EXPECT_EQ(ShearwaterComputer::pack_tokens({0x41, 0x00, 0x00, 0x00}), (Bytes{0xA0, 0x80, 0xC0}));
  EXPECT_EQ(reference_unpack({0xA0, 0x80, 0xC0}), (Bytes{0x41, 0x00, 0x00, 0x00}));
  // A token's count has eight bits, so 600 zeros need three tokens, such as 255 + 255 + 90, before
  // the literal 07.
  Bytes long_zero_run(600, 0x00);  // runs are cut at 255
  long_zero_run.push_back(0x07);
  const Bytes cases[] = {{}, {0x00}, {0xFF, 0x01, 0x80}, long_zero_run, Bytes(32, 0x5A)};
  for (const Bytes& bytes : cases) {
    const Bytes packed = ShearwaterComputer::pack_tokens(bytes);
    EXPECT_EQ(reference_unpack(packed), bytes) << bytes.size();
  }
}

TEST(SimShearwaterChain, EachRecordIsXoredWithThePreviousOne) {
  const std::vector<Bytes> records = {Bytes(32, 0x11), Bytes(32, 0x11), Bytes(32, 0x33)};
  const Bytes stream = ShearwaterComputer::xor_chain(records);
  EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 32), records[0]);
  // Equal neighbours cancel to zeros, and 0x33 ^ 0x11 gives 0x22.
  EXPECT_EQ(Bytes(stream.begin() + 32, stream.begin() + 64), Bytes(32, 0x00));
  EXPECT_EQ(Bytes(stream.begin() + 64, stream.end()), Bytes(32, 0x22));
  EXPECT_EQ(reference_unchain(stream), records);
}

// A connected computer, spoken to with hand-made frames.
struct Wire {
  // The order of these members matters: `central` is initialised from `world` and `rt`, and is
  // destroyed before either of them.
  computers::testing::TestRuntime rt;
  std::shared_ptr<SimWorld> world = std::make_shared<SimWorld>();
  std::shared_ptr<ShearwaterComputer> computer = std::make_shared<ShearwaterComputer>();
  std::shared_ptr<SimCentral> central = SimCentral::make(world, rt.io.get_executor(), rt.clock);
  std::shared_ptr<std::vector<Bytes>> received = std::make_shared<std::vector<Bytes>>();

  Wire() {
    world->add(shearwater_peripheral("AA:00:00:00:00:01", "Perdix 2", computer));
    // Subscribing fails without a connection, so connect has to start first. Its first attempt
    // involves no timed wait, so the clock need not advance here.
    rt.start(central->connect("AA:00:00:00:00:01"));
    rt.start(central->subscribe(kShearwaterCharacteristicUuid, kShearwaterServiceUuid,
                                [received = received](Bytes bytes) { received->push_back(std::move(bytes)); }));
    rt.run_ready();
  }
  void write(Bytes frame) {
    rt.start(central->write(kShearwaterCharacteristicUuid, kShearwaterServiceUuid, std::move(frame),
                            ble::WriteKind::WithoutResponse));
    // Delays in the outbox add up: a 39-byte frame sent 18 bytes at a time takes three
    // notifications, or 3 s with a 1 s delay before each.
    rt.advance(5s);
  }
  // The frames of the notifications received since the last call, each cut after its C0.
  std::vector<Bytes> replies() {
    std::vector<Bytes> frames;
    Bytes raw;
    for (const Bytes& notification : *received) {
      EXPECT_LE(notification.size(), 20u);
      // The first two bytes of a notification are not part of the frame. A frame is complete when
      // a notification ends in C0, and the exchange leaves `raw` empty for the next one; an
      // unfinished frame is discarded.
      raw.insert(raw.end(), notification.begin() + 2, notification.end());
      if (!raw.empty() && raw.back() == 0xC0) frames.push_back(std::exchange(raw, {}));
    }
    received->clear();
    return frames;
  }
};

// Byte 4 is one more than the length of the command that starts at byte 6: seven bytes here, hence
// 08.
const Bytes kManifestInit = {0x01, 0x00, 0xFF, 0x01, 0x08, 0x00, 0x35, 0x00, 0x34, 0xE0, 0x00, 0x00, 0x00, 0xC0};
// The block number must be escaped, or block C0 would end the frame early. The length stays 03
// because it counts the bytes before escaping.
Bytes request_block(std::uint8_t n) {
  Bytes frame = {0x01, 0x00, 0xFF, 0x01, 0x03, 0x00, 0x36};
  if (n == 0xC0) {
    frame.insert(frame.end(), {0xDB, 0xDC});
  } else if (n == 0xDB) {
    frame.insert(frame.end(), {0xDB, 0xDD});
  } else {
    frame.push_back(n);
  }
  frame.push_back(0xC0);
  return frame;
}

TEST(SimShearwaterComputer, ServesManifestBlocksAndRecordsEveryFrame) {
  Wire wire;
  Bytes entry(32, 0x07);
  entry[0] = 0xA5;
  entry[1] = 0xC4;
  wire.computer->change_contents([&](ShearwaterContents& contents) { contents.manifest_blocks = {entry}; });
  wire.write(kManifestInit);
  ASSERT_EQ(wire.replies().size(), 1u);  // the acknowledgement
  wire.write(request_block(1));
  auto replies = wire.replies();
  ASSERT_EQ(replies.size(), 1u);
  const Bytes plain = reference_unslip(replies[0]);
  // Six bytes precede the payload. Manifest entries travel as they are, without the token packing
  // that dive blocks get.
  ASSERT_EQ(plain.size(), 6u + 32u);
  EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 4), (Bytes{0x01, 0xFF, 0x02, 0x00}));
  EXPECT_EQ(Bytes(plain.begin() + 6, plain.end()), entry);
  wire.write(request_block(2));
  EXPECT_EQ(reference_unslip(wire.replies().at(0)).size(), 6u);  // past the manifest: empty payload
  EXPECT_EQ(wire.computer->frames().size(), 3u);
  EXPECT_EQ(wire.computer->commands().back(), (Bytes{0x36, 0x02}));
}

TEST(SimShearwaterComputer, RefusesFramesWithAWrongHeaderOrLength) {
  Wire wire;
  wire.write({0x01, 0x00, 0xFF, 0x01, 0x09, 0x00, 0x35, 0x00, 0x34, 0xE0, 0x00, 0x00, 0x00, 0xC0});  // L off by one
  // The length is right this time, but the second byte is 01 instead of 00. Both frames still show
  // up in frames(), which records a write even when its command is refused.
  wire.write({0x01, 0x01, 0xFF, 0x01, 0x08, 0x00, 0x35, 0x00, 0x34, 0xE0, 0x00, 0x00, 0x00, 0xC0});
  EXPECT_TRUE(wire.replies().empty());
  EXPECT_EQ(wire.computer->frames().size(), 2u);
  EXPECT_TRUE(wire.computer->commands().empty());
}

TEST(SimShearwaterComputer, DiveModePacksTheChainedStreamInBlocksUntilTheEndMarker) {
  Wire wire;
  std::vector<Bytes> records;
  for (std::uint8_t r = 0; r < 5; ++r) {
    Bytes record(32, 0x00);
    record[0] = r == 4 ? 0xFF : 0x01;
    record[1] = static_cast<std::uint8_t>(r * 40);
    record[5] = 0xC0;
    records.push_back(record);
  }
  wire.computer->change_contents([&](ShearwaterContents& contents) {
    // This key matches the last three command bytes of the init frame below.
    contents.dives[{0x01, 0x2A, 0x40}] = records;
    contents.dive_block_size = 50;
  });
  wire.write({0x01, 0x00, 0xFF, 0x01, 0x08, 0x00, 0x35, 0x10, 0x34, 0x80, 0x01, 0x2A, 0x40, 0xC0});
  // Drains the acknowledgement, so that the loop finds exactly one reply per request.
  wire.replies();
  Bytes stream;
  for (std::uint8_t n = 1; n <= 4; ++n) {
    wire.write(request_block(n));
    auto replies = wire.replies();
    ASSERT_EQ(replies.size(), 1u) << int(n);
    const Bytes plain = reference_unslip(replies[0]);
    const Bytes unpacked = reference_unpack(Bytes(plain.begin() + 6, plain.end()));
    // Five records make 160 bytes, cut into 50 + 50 + 50 + 10 before packing; block 1 therefore
    // ends 18 bytes into the second record.
    EXPECT_EQ(unpacked.size(), n < 4 ? 50u : 10u);
    stream.insert(stream.end(), unpacked.begin(), unpacked.end());
  }
  EXPECT_EQ(reference_unchain(stream), records);
  wire.write(request_block(5));
  // The end marker lacks the six-byte prefix of a data reply, so it is compared as a raw
  // notification.
  ASSERT_EQ(wire.received->size(), 1u);
  EXPECT_EQ(wire.received->back(), (Bytes{0x00, 0x00, 0x77, 0x00, 0xC0}));
}

TEST(SimShearwaterComputer, AnUnknownDiveAddressGetsSilence) {
  Wire wire;
  wire.write({0x01, 0x00, 0xFF, 0x01, 0x08, 0x00, 0x35, 0x10, 0x34, 0x80, 0x09, 0x09, 0x09, 0xC0});
  wire.write(request_block(1));
  EXPECT_TRUE(wire.received->empty());
}

TEST(SimShearwaterComputer, KnobsShapeTheReplies) {
  Wire wire;
  wire.computer->change_contents([](ShearwaterContents& contents) {
    contents.manifest_blocks = {Bytes(32, 0x01), Bytes(32, 0x02), Bytes(32, 0x03)};
  });
  wire.computer->change_knobs([](ShearwaterKnobs& knobs) {
    knobs.init_ack = ShearwaterKnobs::InitAck::None;
    knobs.silent_from_block = 3;
    knobs.notification_delay = 1s;
    knobs.bad_header_block = 1;
    knobs.skip_pattern_block = 2;
  });
  wire.write(kManifestInit);
  EXPECT_TRUE(wire.received->empty());
  wire.write(request_block(1));
  EXPECT_EQ(wire.replies().at(0)[1], 0xFE);
  wire.write(request_block(2));
  ASSERT_FALSE(wire.received->empty());
  // The pattern comes as a notification of its own, ahead of the real reply.
  EXPECT_EQ(wire.received->front(), (Bytes{0x00, 0x00, 0x01, 0xFF, 0x04, 0x00, 0x75, 0x10, 0x82, 0x00, 0xC0}));
  wire.replies();
  wire.write(request_block(3));
  EXPECT_TRUE(wire.received->empty());
  // Idle after the close command: block requests go unanswered.
  wire.computer->set_knobs({});
  // The knobs were reset first, so the silence that follows comes from the close command and not
  // from silent_from_block.
  wire.write({0x01, 0x00, 0xFF, 0x01, 0x05, 0x00, 0x2E, 0x90, 0x20, 0x00, 0xC0});
  wire.write(request_block(1));
  EXPECT_TRUE(wire.received->empty());
}

}  // namespace
}  // namespace benthorix::computers::sim
