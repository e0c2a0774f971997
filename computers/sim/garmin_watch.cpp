#include "computers/sim/garmin_watch.hpp"

namespace benthorix::computers::sim {

using Buffer = std::vector<std::uint8_t>;

std::uint16_t SimGarminWatch::crc16_arc(const Buffer& bytes) {
  std::uint16_t crc = 0;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

Buffer SimGarminWatch::message(std::uint16_t id, const Buffer& payload) {
  const std::size_t length = payload.size() + 6;
  Buffer out = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)};
  out.insert(out.end(), payload.begin(), payload.end());
  const std::uint16_t crc = crc16_arc(out);
  out.push_back(static_cast<std::uint8_t>(crc));
  out.push_back(static_cast<std::uint8_t>(crc >> 8));
  return out;
}

// Plain COBS without delimiters: runs of up to 254 non-zero bytes, each after its length + 1.
Buffer SimGarminWatch::cobs(const Buffer& bytes) {
  Buffer out;
  Buffer run;
  const auto flush = [&](bool ended_by_zero) {
    (void)ended_by_zero;
    out.push_back(static_cast<std::uint8_t>(run.size() + 1));
    out.insert(out.end(), run.begin(), run.end());
    run.clear();
  };
  for (const std::uint8_t byte : bytes) {
    if (byte == 0) {
      flush(true);
    } else {
      run.push_back(byte);
      if (run.size() == 254) flush(false);
    }
  }
  flush(false);
  return out;
}

namespace {

// The watch's decoding of a host frame (bytes between delimiters); nothing when it is malformed.
std::optional<Buffer> uncobs(const Buffer& frame) {
  Buffer out;
  std::size_t p = 0;
  while (p < frame.size()) {
    const std::size_t code = frame[p];
    if (code == 0 || p + code > frame.size()) return std::nullopt;
    out.insert(out.end(), frame.begin() + static_cast<std::ptrdiff_t>(p + 1), frame.begin() + static_cast<std::ptrdiff_t>(p + code));
    p += code;
    if (p < frame.size() && code != 0xFF) out.push_back(0);
  }
  return out;
}

}  // namespace

void SimGarminWatch::on_connect(PeripheralLink&) {}
void SimGarminWatch::on_disconnect() {}

std::vector<HostWrite> SimGarminWatch::writes() const {
  const std::lock_guard lock(mutex_);
  return writes_;
}

ble::BleResult<> SimGarminWatch::on_write(const std::string&, const std::string&, const ble::Bytes& value,
                                         PeripheralLink& link) {
  HostWrite write{value, std::nullopt, {}};
  if (!value.empty() && value[0] == script_.gfdi_handle && value.size() >= 3 && value[1] == 0 && value.back() == 0) {
    const auto decoded = uncobs(Buffer(value.begin() + 2, value.end() - 1));
    if (decoded && decoded->size() >= 6) {
      const Buffer& m = *decoded;
      const std::uint16_t crc = crc16_arc(Buffer(m.begin(), m.end() - 2));
      if ((m[0] | (m[1] << 8)) == static_cast<int>(m.size()) && crc == (m[m.size() - 2] | (m[m.size() - 1] << 8))) {
        write.id = static_cast<std::uint16_t>(m[2] | (m[3] << 8));
        write.payload.assign(m.begin() + 4, m.end() - 2);
      }
    }
  }
  {
    const std::lock_guard lock(mutex_);
    writes_.push_back(write);
  }
  const std::string notify(kGarminWatchNotify);
  if (value.size() >= 13 && value[0] == 0 && value[1] == 5) {  // close all
    if (script_.sends_close_all_response) link.notify(notify, {0, 6}, std::chrono::milliseconds(20));
    for (const auto& packet : script_.after_close_all) link.notify(notify, packet, std::chrono::milliseconds(20));
  } else if (value.size() >= 13 && value[0] == 0 && value[1] == 0 && value[10] == 1 && value[11] == 0) {
    for (const auto& packet : script_.before_register) link.notify(notify, packet, std::chrono::milliseconds(100));
    if (script_.answers_register) {
      Buffer response = {0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, script_.register_status, script_.gfdi_handle};
      if (script_.long_register_response) response.push_back(1);
      link.notify(notify, response, std::chrono::milliseconds(50));
      if (script_.register_status == 0) send_script(link);
    }
  }
  return {};
}

void SimGarminWatch::send_script(PeripheralLink& link) {
  std::vector<WatchMessage> messages;
  if (script_.device_information) {
    Buffer payload = {static_cast<std::uint8_t>(*script_.device_information),
                      static_cast<std::uint8_t>(*script_.device_information >> 8), 0x6F, 0x1E, 0, 0};
    messages.push_back({5024, payload, std::chrono::milliseconds(100)});
  }
  messages.insert(messages.end(), script_.then.begin(), script_.then.end());
  std::vector<Buffer> frames;
  std::chrono::milliseconds delay{0};
  for (const auto& m : messages) {
    Buffer bytes = message(m.id, m.payload);
    if (script_.compact_ids && m.id >= 5000 && m.id < 5128) {
      bytes[2] = static_cast<std::uint8_t>(m.id - 5000);
      bytes[3] = 0x80;
      const std::uint16_t crc = crc16_arc(Buffer(bytes.begin(), bytes.end() - 2));
      bytes[bytes.size() - 2] = static_cast<std::uint8_t>(crc);
      bytes[bytes.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
    }
    if (is_first_message_) {
      is_first_message_ = false;
      Buffer broken = message(5050, {});
      if (script_.bad_crc_on_first) broken.back() ^= 0x5A;
      if (script_.wrong_length_on_first) broken[0] = static_cast<std::uint8_t>(broken[0] + 1);
      if (script_.bad_crc_on_first || script_.wrong_length_on_first) frames.push_back(cobs(broken));
      if (script_.broken_cobs_on_first) frames.push_back({0x09, 0x11, 0x22});
    }
    frames.push_back(cobs(bytes));
    if (!script_.two_per_notification || frames.size() >= 2) {
      send_gfdi(link, std::move(frames), m.delay + delay);
      frames.clear();
      delay = std::chrono::milliseconds(0);
    } else {
      delay += m.delay;
    }
  }
  if (!frames.empty()) send_gfdi(link, std::move(frames), delay);
}

// The frames as notifications: [handle] 00 frame 00 [frame 00]..., or each frame over three.
void SimGarminWatch::send_gfdi(PeripheralLink& link, std::vector<Buffer> frames, std::chrono::milliseconds delay) {
  const std::string notify(kGarminWatchNotify);
  Buffer packet = {script_.gfdi_handle, 0};
  for (const auto& frame : frames) {
    packet.insert(packet.end(), frame.begin(), frame.end());
    packet.push_back(0);
  }
  if (!script_.split_in_three) {
    link.notify(notify, packet, delay);
    return;
  }
  const std::size_t body = packet.size() - 1;
  const std::size_t third = std::max<std::size_t>(1, body / 3);
  std::size_t at = 1;
  for (int part = 0; part < 3; ++part) {
    const std::size_t end = part == 2 ? packet.size() : std::min(packet.size(), at + third);
    Buffer piece = {script_.gfdi_handle};
    piece.insert(piece.end(), packet.begin() + static_cast<std::ptrdiff_t>(at), packet.begin() + static_cast<std::ptrdiff_t>(end));
    link.notify(notify, piece, part == 0 ? delay : std::chrono::milliseconds(10));
    at = end;
  }
}

}  // namespace benthorix::computers::sim
