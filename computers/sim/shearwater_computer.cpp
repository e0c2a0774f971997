/*
 * Plays a dive computer's side of a Bluetooth link. A write is unescaped and checked, its command
 * changes the mode or asks for a numbered block, and the answer goes back as notifications. A 0x35
 * command must choose the manifest or a dive before 0x36 block requests are answered. The public
 * calls on the connection, script and logs take the mutex, while `answer`, `reply` and `send` rely
 * on their caller holding it. The knobs delay, damage or withhold answers along the way.
 */
#include "computers/sim/shearwater_computer.hpp"

#include <algorithm>

#include "computers/ble/uuid.hpp"

namespace benthorix::computers::sim {
namespace {

constexpr std::uint8_t kEnd = 0xC0;
constexpr std::uint8_t kEsc = 0xDB;
const ble::Bytes kPrefix = {0x00, 0x00};

// The host's frame up to its first C0, unescaped; nothing when it never ends.
std::optional<ble::Bytes> unescape_frame(const ble::Bytes& written) {
  ble::Bytes plain;
  for (std::size_t i = 0; i < written.size(); ++i) {
    const std::uint8_t byte = written[i];
    if (byte == kEnd) return plain;
    // The byte after an escape is consumed here, so it is never tested as a frame end. DB DC gives
    // C0, DB DD gives DB, and any other code stands for itself.
    if (byte == kEsc && i + 1 < written.size()) {
      const std::uint8_t code = written[++i];
      plain.push_back(code == 0xDC ? kEnd : code == 0xDD ? kEsc : code);
    } else if (byte != kEsc) {
      plain.push_back(byte);
    }
  }
  return std::nullopt;
}

// Bits written most significant first.
class BitWriter {
 public:
  // Bits collect in `current_` across calls, so values need not end on a byte boundary. Writing
  // 0x141 with width 9 emits A0 and keeps a single 1 bit, which `finish` pads to 80.
  void put(unsigned value, int width) {
    for (int bit = width - 1; bit >= 0; --bit) {
      current_ = static_cast<std::uint8_t>((current_ << 1) | ((value >> bit) & 1U));
      if (++filled_ == 8) {
        out_.push_back(current_);
        current_ = 0;
        filled_ = 0;
      }
    }
  }
  ble::Bytes finish() {
    if (filled_ > 0) out_.push_back(static_cast<std::uint8_t>(current_ << (8 - filled_)));  // zero padding
    // The buffer is moved out, so a writer serves for one stream only.
    return std::move(out_);
  }

 private:
  ble::Bytes out_;
  std::uint8_t current_ = 0;
  int filled_ = 0;
};

}  // namespace

ble::Bytes ShearwaterComputer::slip_escape(const ble::Bytes& bytes) {
  ble::Bytes out;
  for (const std::uint8_t byte : bytes) {
    if (byte == kEnd) {
      out.insert(out.end(), {kEsc, 0xDC});
    } else if (byte == kEsc) {
      out.insert(out.end(), {kEsc, 0xDD});
    } else {
      out.push_back(byte);
    }
  }
  return out;
}

// Each token has nine bits. A set top bit means the low eight are a literal byte; a clear one
// means they count a run of zeros. A block of 32 zeros is the single token 0x020, packed as 10 00.
ble::Bytes ShearwaterComputer::pack_tokens(const ble::Bytes& bytes) {
  BitWriter writer;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] != 0) {
      writer.put(0x100U | bytes[i], 9);
      ++i;
      continue;
    }
    // A run stops at 255, the most eight bits can count, so 300 zeros become runs of 255 and 45.
    // The run is at least 1 because the current byte is zero, so no token with value 0 is written.
    std::size_t run = 0;
    while (i + run < bytes.size() && bytes[i + run] == 0 && run < 255) ++run;
    writer.put(static_cast<unsigned>(run), 9);
    i += run;
  }
  return writer.finish();
}

ble::Bytes ShearwaterComputer::xor_chain(const std::vector<ble::Bytes>& records) {
  ble::Bytes stream;
  for (std::size_t r = 0; r < records.size(); ++r) {
    for (std::size_t b = 0; b < records[r].size(); ++b) {
      // The XOR uses the previous record as given, not its encoded form. Records 05 07 and 05 06
      // give 05 07 00 01, so bytes that do not change become zeros, which `pack_tokens` shortens.
      // Where the previous record is shorter or there is none, the byte passes unchanged.
      const std::uint8_t before = r == 0 || b >= records[r - 1].size() ? 0 : records[r - 1][b];
      stream.push_back(static_cast<std::uint8_t>(records[r][b] ^ before));
    }
  }
  return stream;
}

void ShearwaterComputer::on_connect(PeripheralLink& link) {
  const std::lock_guard lock(mutex_);
  mode_ = Mode::Idle;
  link_ = &link;
}

void ShearwaterComputer::on_disconnect() {
  const std::lock_guard lock(mutex_);
  mode_ = Mode::Idle;
  // The link is kept only while connected; clearing it makes a later `push_notification` do
  // nothing instead of using an old pointer.
  link_ = nullptr;
}

void ShearwaterComputer::push_notification(ble::Bytes notification, std::chrono::steady_clock::duration delay) {
  const std::lock_guard lock(mutex_);
  if (link_ != nullptr) link_->notify(kShearwaterCharacteristicUuid, std::move(notification), delay);
}

ble::BleResult<> ShearwaterComputer::on_subscribe(const std::string& characteristic, const std::string&) {
  const std::lock_guard lock(mutex_);
  if (knobs_.refuse_subscriptions) return std::unexpected(ble::BleError{*knobs_.refuse_subscriptions});
  if (!ble::same_uuid(characteristic, kShearwaterCharacteristicUuid)) {
    return std::unexpected(ble::BleError{"Characteristic not found"});
  }
  return {};
}

void ShearwaterComputer::set_knobs(ShearwaterKnobs knobs) {
  const std::lock_guard lock(mutex_);
  knobs_ = std::move(knobs);
}

void ShearwaterComputer::set_contents(ShearwaterContents contents) {
  const std::lock_guard lock(mutex_);
  contents_ = std::move(contents);
}

std::vector<ble::Bytes> ShearwaterComputer::frames() const {
  const std::lock_guard lock(mutex_);
  return frames_;
}

std::vector<ble::Bytes> ShearwaterComputer::commands() const {
  const std::lock_guard lock(mutex_);
  return commands_;
}

ble::BleResult<> ShearwaterComputer::on_write(const std::string& characteristic, const std::string&,
                                              const ble::Bytes& value, PeripheralLink& link) {
  const std::lock_guard lock(mutex_);
  // A refused write returns before the frame is recorded, so it does not show up in `frames`.
  if (knobs_.refuse_writes) return std::unexpected(ble::BleError{*knobs_.refuse_writes});
  if (!ble::same_uuid(characteristic, kShearwaterCharacteristicUuid)) {
    return std::unexpected(ble::BleError{"Characteristic not found"});
  }
  // The raw bytes are kept before any check, so `frames` also holds malformed writes, while
  // `commands` holds only those that pass.
  frames_.push_back(value);
  const auto plain = unescape_frame(value);
  // A bad frame still reports a successful write; the host notices it only because no notification
  // follows.
  if (!plain || plain->size() < 6) return {};
  const ble::Bytes& frame = *plain;
  const std::size_t command_length = frame.size() - 6;
  // Byte 4 holds the command length plus one, modulo 256. The request 36 01 for block 1 therefore
  // arrives as 01 00 FF 01 03 00 36 01.
  const bool is_valid = frame[0] == 0x01 && frame[1] == 0x00 && frame[2] == 0xFF && frame[3] == 0x01 &&
                        frame[5] == 0x00 && frame[4] == static_cast<std::uint8_t>((command_length + 1) % 256);
  if (!is_valid) return {};
  const ble::Bytes command(frame.begin() + 6, frame.end());
  commands_.push_back(command);
  answer(command, link);
  return {};
}

void ShearwaterComputer::answer(const ble::Bytes& command, PeripheralLink& link) {
  if (command.empty()) return;
  // The mode is set before this runs, so block requests are answered even when the knob holds the
  // acknowledgement back.
  const auto ack = [&] {
    if (knobs_.init_ack == ShearwaterKnobs::InitAck::None) return;
    const auto delay = knobs_.init_ack == ShearwaterKnobs::InitAck::Late ? std::chrono::milliseconds(600)
                                                                       : std::chrono::milliseconds(0);
    send({0x01, 0xFF, 0x02, 0x00, 0x02, 0x00, kEnd}, link, delay);
  };
  switch (command[0]) {
    case 0x35:
      if (command == ble::Bytes{0x35, 0x00, 0x34, 0xE0, 0x00, 0x00, 0x00}) {
        mode_ = Mode::Manifest;
        ack();
      } else if (command.size() == 7 && command[1] == 0x10 && command[2] == 0x34 && command[3] == 0x80) {
        const auto found = contents_.dives.find({command[4], command[5], command[6]});
        // An unknown dive gets no acknowledgement, and block requests stay unanswered until
        // another start command is accepted.
        if (found == contents_.dives.end() && !knobs_.endless_dive) {
          mode_ = Mode::Silent;
          return;
        }
        mode_ = Mode::Dive;
        dive_blocks_.clear();
        if (found != contents_.dives.end()) {
          // The blocks are cut when the dive is chosen, so a later `set_contents` does not alter a
          // dive under way; manifest blocks are read from the contents at each request. The cut
          // comes before packing, so each block unpacks by itself.
          const ble::Bytes stream = xor_chain(found->second);
          // A block size of 0 would keep the loop below from advancing.
          const std::size_t size = std::max<std::size_t>(1, contents_.dive_block_size);
          for (std::size_t at = 0; at < stream.size(); at += size) {
            dive_blocks_.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                      stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + size)));
          }
        }
        ack();
      }
      return;
    case 0x36: {
      if (command.size() != 2 || mode_ == Mode::Idle || mode_ == Mode::Silent) return;
      const int block = command[1];
      if (knobs_.silent_from_block && block >= *knobs_.silent_from_block) return;
      // The extra notification goes out ahead of the normal answer to the same request, which
      // still follows.
      if (knobs_.skip_pattern_block == block) {
        send({0x01, 0xFF, 0x04, 0x00, 0x75, 0x10, 0x82, 0x00, kEnd}, link, knobs_.notification_delay);
      }
      if (mode_ == Mode::Manifest) {
        // Block numbers start at 1. Block 0 would wrap to a huge index, hence the separate test; a
        // number out of range gets a reply with a header and no payload.
        const auto index = static_cast<std::size_t>(block - 1);
        reply(block, block >= 1 && index < contents_.manifest_blocks.size() ? contents_.manifest_blocks[index] : ble::Bytes{},
              link);
        return;
      }
      if (knobs_.endless_dive) {
        reply(block, pack_tokens(ble::Bytes(32, 0x00)), link);
        return;
      }
      const auto index = static_cast<std::size_t>(block - 1);
      if (block >= 1 && index < dive_blocks_.size()) {
        reply(block, pack_tokens(dive_blocks_[index]), link);
      } else {
        // Past the last block the end mark is sent directly and not through `reply`, so it has no
        // reply header and the header knobs do not touch it.
        ble::Bytes end = kPrefix;
        end.insert(end.end(), {0x77, 0x00, kEnd});
        link.notify(kShearwaterCharacteristicUuid, std::move(end), knobs_.notification_delay);
      }
      return;
    }
    case 0x2E:
      if (command == ble::Bytes{0x2E, 0x90, 0x20, 0x00}) mode_ = Mode::Idle;
      return;
    default:  // EndTransfer 37 and anything else: no answer
      return;
  }
}

void ShearwaterComputer::reply(int block, const ble::Bytes& payload, PeripheralLink& link) {
  ble::Bytes header = {0x01, 0xFF, 0x02, 0x00, 0x02, 0x00};
  if (knobs_.bad_header_block == block) header[1] = 0xFE;
  // This override applies to each reply, not to one block, and comes after the bad header so it
  // wins on the same byte. Both happen before escaping, so a C0 put here does not end the frame.
  if (knobs_.header_byte) header[static_cast<std::size_t>(knobs_.header_byte->first)] = knobs_.header_byte->second;
  ble::Bytes plain = header;
  plain.insert(plain.end(), payload.begin(), payload.end());
  ble::Bytes raw = slip_escape(plain);
  if (knobs_.endless_block == block) {
    // The same frame bytes over and over, never ending in C0.
    for (int i = 0; i < knobs_.endless_notifications; ++i) {
      ble::Bytes piece = kPrefix;
      // Each piece starts again at the first byte, so the host never gets beyond the first
      // `notification_size` bytes of the frame.
      piece.insert(piece.end(), raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(raw.size(), knobs_.notification_size)));
      link.notify(kShearwaterCharacteristicUuid, std::move(piece), knobs_.notification_delay);
    }
    return;
  }
  if (knobs_.trailing_bytes_block == block) {
    // C0 inside a notification, followed by more bytes; only a later lone C0 ends the reply.
    send(std::move(raw), link, knobs_.notification_delay);
    link.notify(kShearwaterCharacteristicUuid, ble::Bytes{0x00, 0x00, kEnd, 0x00, 0x00}, knobs_.notification_delay);
    link.notify(kShearwaterCharacteristicUuid, ble::Bytes{0x00, 0x00, kEnd}, knobs_.notification_delay);
    return;
  }
  // The end byte is added after escaping; otherwise it would be escaped itself and the frame would
  // not end.
  raw.push_back(kEnd);
  send(std::move(raw), link, knobs_.notification_delay);
}

void ShearwaterComputer::send(ble::Bytes frame_bytes, PeripheralLink& link, std::chrono::steady_clock::duration first_delay) {
  // The size counts frame bytes without the two-byte prefix: 45 bytes at size 20 go out as
  // notifications of 22, 22 and 7 bytes. At least 1 is needed for the loop to advance.
  const std::size_t size = std::max<std::size_t>(1, knobs_.notification_size);
  for (std::size_t at = 0; at < frame_bytes.size(); at += size) {
    ble::Bytes piece = kPrefix;
    piece.insert(piece.end(), frame_bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 frame_bytes.begin() + static_cast<std::ptrdiff_t>(std::min(frame_bytes.size(), at + size)));
    // Only the first piece takes the caller's delay, which is how a late acknowledgement is held
    // back; the rest follow at the usual pace.
    link.notify(kShearwaterCharacteristicUuid, std::move(piece), at == 0 ? first_delay : knobs_.notification_delay);
  }
}

}  // namespace benthorix::computers::sim
