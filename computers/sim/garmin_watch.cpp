/*
 * Plays the watch's side of the Bluetooth conversation, following a script that also chooses which
 * faults to show. A host write enters at on_write, which records it, undoes the framing, checks
 * length and CRC, and hands a good message to answer_message; replies are built by message,
 * wrapped by cobs and sent by send_gfdi. Registering the message service starts the scripted
 * messages of send_script. A legacy transfer advances one chunk per acknowledgement, while a newer
 * download first stores the requested key and later streams that file when the start packet
 * arrives. The progress of both transfers is kept in members, so the requests must come in that
 * order.
 */
#include "computers/sim/garmin_watch.hpp"

#include <zlib.h>

#include <algorithm>

namespace benthorix::computers::sim {

using Buffer = std::vector<std::uint8_t>;

// Works through the bits from the lowest up, starting from 0 and with no final inversion, so a CRC
// can be carried on from one chunk to the next, as send_next_chunk does. The single byte 01 gives
// C0C1.
std::uint16_t SimGarminWatch::crc16_arc(const Buffer& bytes) {
  std::uint16_t crc = 0;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

Buffer SimGarminWatch::message(std::uint16_t id, const Buffer& payload) {
  // The length counts the whole message: two bytes each for length, id and CRC, plus the payload.
  // An empty payload therefore gives 6.
  const std::size_t length = payload.size() + 6;
  // Sized once and filled in place: g++ 12 at -O3 warns falsely on inserting into a vector made from
  // a list.
  Buffer out(4 + payload.size());
  out[0] = static_cast<std::uint8_t>(length);
  out[1] = static_cast<std::uint8_t>(length >> 8);
  out[2] = static_cast<std::uint8_t>(id);
  out[3] = static_cast<std::uint8_t>(id >> 8);
  std::copy(payload.begin(), payload.end(), out.begin() + 4);
  // The CRC covers the length and id as well as the payload, so whoever changes those bytes
  // afterwards must compute it again, as send_script does for compact ids.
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
      // A full run gets the code FF, which stands for 254 bytes with no zero after them. Without
      // this split the code would not fit in one byte.
      if (run.size() == 254) flush(false);
    }
  }
  // The last run is written even when empty, because a final zero in the data shows only through
  // the code after it: 11 00 becomes 02 11 01. Empty input gives the single byte 01.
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
    // A code counts itself and the bytes after it, so it can be neither 0 nor larger than what is
    // left of the frame.
    if (code == 0 || p + code > frame.size()) return std::nullopt;
    out.insert(out.end(), frame.begin() + static_cast<std::ptrdiff_t>(p + 1), frame.begin() + static_cast<std::ptrdiff_t>(p + code));
    p += code;
    // The zero a code implies belongs between runs: none is added after the last run or after a
    // full one. Thus 02 11 01 gives back 11 00.
    if (p < frame.size() && code != 0xFF) out.push_back(0);
  }
  return out;
}

}  // namespace

void SimGarminWatch::on_connect(PeripheralLink&) {
  const std::lock_guard lock(mutex_);
  events_.push_back("connect");
}

void SimGarminWatch::on_disconnect() {
  const std::lock_guard lock(mutex_);
  events_.push_back("disconnect");
}

// Succeeds whatever is subscribed to, since the arguments are ignored; the event list keeps the
// step's place among the other events.
ble::BleResult<> SimGarminWatch::on_subscribe(const std::string&, const std::string&) {
  const std::lock_guard lock(mutex_);
  events_.push_back("subscribe");
  return {};
}

ble::BleResult<> SimGarminWatch::on_unsubscribe(const std::string&) {
  const std::lock_guard lock(mutex_);
  events_.push_back("unsubscribe");
  return {};
}

// This and the accessors below return copies made under mutex_, so a caller can go on reading a
// result while on_write adds to the original.
std::vector<std::string> SimGarminWatch::events() const {
  const std::lock_guard lock(mutex_);
  return events_;
}

std::vector<HostWrite> SimGarminWatch::writes() const {
  const std::lock_guard lock(mutex_);
  return writes_;
}

std::vector<std::vector<std::uint8_t>> SimGarminWatch::download_requests() const {
  const std::lock_guard lock(mutex_);
  return download_requests_;
}

bool SimGarminWatch::saw_malformed_download_request() const {
  const std::lock_guard lock(mutex_);
  return saw_malformed_download_request_;
}

std::vector<std::vector<std::uint8_t>> SimGarminWatch::start_packets() const {
  const std::lock_guard lock(mutex_);
  return start_packets_;
}

std::vector<std::uint32_t> SimGarminWatch::acknowledgements() const {
  const std::lock_guard lock(mutex_);
  return acknowledgements_;
}

bool SimGarminWatch::saw_wrong_acknowledgement() const {
  const std::lock_guard lock(mutex_);
  return saw_wrong_acknowledgement_;
}

namespace {

// The watch's own protobuf writing and reading.
void pb_varint(Buffer& out, std::uint64_t value) {
  // The loop body runs before the test so that 0 still produces one byte. Seven bits go out at a
  // time, lowest first, with the top bit set while more follow: 300 becomes AC 02.
  do {
    std::uint8_t byte = value & 0x7F;
    value >>= 7;
    if (value != 0) byte |= 0x80;
    out.push_back(byte);
  } while (value != 0);
}
void pb_number(Buffer& out, std::uint32_t field, std::uint64_t value) {
  pb_varint(out, std::uint64_t{field} << 3);
  pb_varint(out, value);
}
void pb_fixed64(Buffer& out, std::uint32_t field, std::uint64_t value) {
  pb_varint(out, (std::uint64_t{field} << 3) | 1);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
// The key holds the field number above the three bits of the wire type, here 2. Field 43 gives
// 346, which is written as DA 02.
void pb_bytes(Buffer& out, std::uint32_t field, const Buffer& bytes) {
  pb_varint(out, (std::uint64_t{field} << 3) | 2);
  pb_varint(out, bytes.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// One parsed field: numbers are in `value` and length-prefixed contents in `bytes`, while the
// other member keeps its empty default. The wire type is not kept, so the reader must know which
// one to look at.
struct PbField {
  std::uint64_t field = 0;
  std::uint64_t value = 0;
  Buffer bytes;
};
// The fields of a message the watch understands: varints and length-prefixed values only.
std::vector<PbField> pb_fields(const Buffer& message) {
  // Parsing stops at the first broken field and returns those read before it, with no sign of the
  // error; callers notice it by a field that pb_find does not find.
  std::vector<PbField> fields;
  std::size_t at = 0;
  const auto varint = [&](std::uint64_t& value) {
    value = 0;
    // Stops after ten bytes, as many as 64 bits need, so a number without an end cannot shift
    // beyond the width of the value.
    for (int shift = 0; at < message.size() && shift < 64; shift += 7) {
      const std::uint8_t byte = message[at++];
      value |= std::uint64_t{byte & 0x7Fu} << shift;
      if (!(byte & 0x80)) return true;
    }
    return false;
  };
  while (at < message.size()) {
    std::uint64_t key = 0;
    if (!varint(key)) break;
    PbField f{key >> 3, 0, {}};
    if ((key & 7) == 0) {
      if (!varint(f.value)) break;
    } else if ((key & 7) == 1) {
      if (message.size() - at < 8) break;
      // The eight bytes arrive lowest first, so they are gathered from the last one down. The
      // key_a of a file comes in this form.
      for (int i = 7; i >= 0; --i) f.value = (f.value << 8) | message[at + static_cast<std::size_t>(i)];
      at += 8;
    } else if ((key & 7) == 2) {
      std::uint64_t length = 0;
      // Comparing the length with the bytes left, instead of adding it to `at`, keeps a huge
      // length from overflowing the sum.
      if (!varint(length) || length > message.size() - at) break;
      f.bytes.assign(message.begin() + static_cast<std::ptrdiff_t>(at), message.begin() + static_cast<std::ptrdiff_t>(at + length));
      at += length;
    } else {
      // The size of a field with another wire type is not known here, so nothing after it can be
      // located.
      break;
    }
    fields.push_back(std::move(f));
  }
  return fields;
}
// Returns the first field with that number, or null. The pointer refers into `fields`, which must
// stay alive and unchanged while it is used.
const PbField* pb_find(const std::vector<PbField>& fields, std::uint64_t number) {
  for (const auto& f : fields) {
    if (f.field == number) return &f;
  }
  return nullptr;
}

// Nests the file's keys in field 1 and its type in field 2. answer_download looks for key_a along
// the same path, field 1 and then field 1 again, so the two must change together.
Buffer entry_message(const SimFileSyncEntry& entry) {
  Buffer id, type, out;
  pb_fixed64(id, 1, entry.key_a);
  pb_number(id, 2, entry.key_b);
  if (!entry.type_name.empty()) pb_bytes(type, 2, Buffer(entry.type_name.begin(), entry.type_name.end()));
  pb_number(type, 3, entry.type_code);
  pb_bytes(out, 1, id);
  pb_bytes(out, 2, type);
  pb_number(out, 3, entry.size);
  pb_number(out, 4, 7);
  pb_number(out, 5, entry.field_5);
  return out;
}

// Writes the low `width` bytes, lowest first; higher bytes are dropped without notice, and `width`
// may be at most 8.
void put_le(Buffer& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

// Runs with mutex_ already held by on_write, so neither it nor the methods it calls may lock it
// again. A message with another id, or one too short for its kind, gets no answer.
void SimGarminWatch::answer_message(PeripheralLink& link, std::uint16_t id, const Buffer& payload) {
  const auto delay = std::chrono::milliseconds(20);
  if (id == 5043 && payload.size() >= 14) {  // a protobuf request
    // The 14 bytes before the protobuf have the layout that answer_listing writes: request id,
    // offset, total size and chunk length. Just the id is read, so a request has to arrive whole
    // in one message.
    const std::uint16_t request_id = static_cast<std::uint16_t>(payload[0] | (payload[1] << 8));
    const auto top = pb_fields(Buffer(payload.begin() + 14, payload.end()));
    const PbField* service = pb_find(top, 43);
    if (!service) return;
    const auto inner = pb_fields(service->bytes);
    if (const PbField* listing = pb_find(inner, 9); listing && script_.listing) {
      const auto request = pb_fields(listing->bytes);
      const PbField* offset = pb_find(request, 2);
      // A request without an offset starts at the first page.
      answer_listing(link, request_id, offset ? offset->value : 0);
    } else if (const PbField* download = pb_find(inner, 1)) {
      answer_download(link, request_id, Buffer(payload.begin() + 14, payload.end()), download->bytes);
    }
  } else if (id == 5002 && payload.size() >= 2) {  // a legacy download request
    const std::uint16_t index = static_cast<std::uint16_t>(payload[0] | (payload[1] << 8));
    const auto& legacy = script_.legacy;
    const auto file = legacy.files.find(index);
    // An unknown index gives an empty file. All progress members are reset together, as a previous
    // transfer may have stopped halfway.
    transfer_file_ = file == legacy.files.end() ? Buffer{} : file->second;
    transfer_sent_ = 0;
    transfer_chunk_ = 0;
    transfer_crc_ = 0;
    sent_empty_chunk_ = false;
    // The first two bytes repeat the id being answered, low byte first: 8A 13 is 5002.
    Buffer response = {0x8A, 0x13, legacy.status, legacy.download_status};
    put_le(response, legacy.announced_size.value_or(static_cast<std::uint32_t>(transfer_file_.size())), 4);
    send_gfdi(link, {cobs(message(5000, response))}, delay);
    is_transferring_ = legacy.status == 0 && legacy.download_status == 0;
    if (!is_transferring_) return;
    for (const auto& m : legacy.before_chunks) send_gfdi(link, {cobs(message(m.id, m.payload))}, m.delay);
    const std::uint32_t announced = legacy.announced_size.value_or(static_cast<std::uint32_t>(transfer_file_.size()));
    // With nothing announced there is no chunk to acknowledge, so the transfer ends here.
    if (announced == 0) {
      is_transferring_ = false;
      return;
    }
    send_next_chunk(link);
  } else if (id == 5000 && payload.size() >= 8 && payload[0] == 0x8C && payload[1] == 0x13 && is_transferring_) {
    // Bytes 4 to 7 say how much of the file the host has so far. A count that differs from
    // transfer_sent_ is noted, but the next chunk goes out regardless, since the acknowledgement
    // is what drives the transfer.
    const std::uint32_t count = payload[4] | (payload[5] << 8) | (payload[6] << 16) | (static_cast<std::uint32_t>(payload[7]) << 24);
    acknowledgements_.push_back(count);
    if (count != transfer_sent_) saw_wrong_acknowledgement_ = true;
    send_next_chunk(link);
  }
}

void SimGarminWatch::answer_listing(PeripheralLink& link, std::uint16_t request_id, std::uint64_t offset) {
  const SimListing& listing = *script_.listing;
  const std::size_t count = listing.entries.size();
  const std::size_t page_size = std::max<std::size_t>(1, listing.page_size);
  // A step of 100 in the offset means one page: with two entries a page, offset 200 starts at
  // entry 4.
  std::size_t first = static_cast<std::size_t>(offset / 100) * page_size;
  // Past the end the page is empty, unless the script repeats the last one: five entries in pages
  // of two start again at entry 4.
  if (first >= count && listing.repeats_last_page && count > 0) first = (count - 1) / page_size * page_size;
  Buffer page;
  for (std::size_t i = first; i < std::min(count, first + page_size); ++i) pb_bytes(page, 4, entry_message(listing.entries[i]));
  // Field 3 tells the host whether another page follows.
  pb_number(page, 3, first + page_size < count ? 1 : 0);
  Buffer inner, reply;
  pb_bytes(inner, 10, page);
  pb_bytes(reply, 43, inner);
  if (listing.reply_size > reply.size() + 2) {
    // Filler in front brings the reply up to the scripted size. The length prefix grows with the
    // filler, so the loop shortens it until all fits: for 100 bytes padded to 300 it tries 198,
    // then settles on 197. Where the prefix changes width, the reply may end one byte short.
    std::size_t pad = listing.reply_size - reply.size() - 2;
    Buffer padded;
    for (;;) {
      padded.clear();
      pb_bytes(padded, 1, Buffer(pad, 0x55));
      if (padded.size() + reply.size() <= listing.reply_size || pad == 0) break;
      --pad;
    }
    padded.insert(padded.end(), reply.begin(), reply.end());
    reply = std::move(padded);
  }
  auto chunks = listing.chunks;
  if (chunks.empty()) chunks = {{0, static_cast<std::uint32_t>(reply.size())}};
  // Pieces go out in the scripted order, which may leave gaps, overlap or run backwards. The
  // header carries the scripted offset and the full reply size, while the length is cut to what
  // the reply really holds.
  for (const auto& [at, length] : chunks) {
    const std::size_t from = std::min<std::size_t>(at, reply.size());
    const std::size_t to = std::min<std::size_t>(from + length, reply.size());
    Buffer tunnel;
    put_le(tunnel, request_id, 2);
    put_le(tunnel, at, 4);
    put_le(tunnel, reply.size(), 4);
    put_le(tunnel, to - from, 4);
    tunnel.insert(tunnel.end(), reply.begin() + static_cast<std::ptrdiff_t>(from), reply.begin() + static_cast<std::ptrdiff_t>(to));
    send_gfdi(link, {cobs(message(5044, tunnel))}, std::chrono::milliseconds(20));
  }
}

// The next chunk of the legacy transfer, or its empty end when the announced size is larger.
void SimGarminWatch::send_next_chunk(PeripheralLink& link) {
  const auto& legacy = script_.legacy;
  const std::uint32_t announced = legacy.announced_size.value_or(static_cast<std::uint32_t>(transfer_file_.size()));
  // An announced size beyond the file ends with one empty chunk: 1000 bytes announced as 1200 go
  // out as 400, 400, 200 and then 0 at the default size. The acknowledgement after that stops the
  // transfer.
  if (transfer_sent_ >= announced || sent_empty_chunk_) {
    is_transferring_ = false;
    return;
  }
  const auto& sizes = legacy.chunk_sizes;
  // Once the scripted sizes run out, the last one is used for the remaining chunks.
  const std::size_t size = sizes.empty() ? 400 : sizes[std::min(transfer_chunk_, sizes.size() - 1)];
  const std::size_t end = std::min(transfer_file_.size(), transfer_sent_ + size);
  const Buffer data(transfer_file_.begin() + static_cast<std::ptrdiff_t>(transfer_sent_),
                    transfer_file_.begin() + static_cast<std::ptrdiff_t>(end));
  // The CRC continues from the previous chunk, so the value sent covers the file from its start up
  // to the end of this chunk.
  std::uint16_t crc = transfer_crc_;
  for (const std::uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  // The scripted faults change the sent copies of CRC and offset, not the stored progress, so
  // later chunks are correct again.
  std::uint16_t sent_crc = crc;
  if (legacy.bad_crc_chunk == transfer_chunk_) sent_crc ^= 0x1234;
  std::uint32_t offset = static_cast<std::uint32_t>(transfer_sent_);
  if (legacy.shifted_chunk && legacy.shifted_chunk->first == transfer_chunk_) offset += legacy.shifted_chunk->second;
  Buffer payload = {0};
  put_le(payload, sent_crc, 2);
  put_le(payload, offset, 4);
  payload.insert(payload.end(), data.begin(), data.end());
  // Progress moves to the end of this chunk before it is sent, as the acknowledgement will be
  // compared with that position.
  transfer_crc_ = crc;
  transfer_sent_ = end;
  ++transfer_chunk_;
  sent_empty_chunk_ = data.empty();
  send_gfdi(link, {cobs(message(5004, payload))}, std::chrono::milliseconds(20));
}

ble::BleResult<> SimGarminWatch::on_write(const std::string&, const std::string&, const ble::Bytes& value,
                                         PeripheralLink& link) {
  HostWrite write{value, std::nullopt, {}};
  const auto refuse = [&] { return std::unexpected(ble::BleError{"the watch refused the write"}); };
  // A framed message has the handle, a zero, the encoded bytes and a closing zero; the two slices
  // below strip these off before decoding.
  if (!value.empty() && value[0] == script_.gfdi_handle && value.size() >= 3 && value[1] == 0 && value.back() == 0) {
    const auto decoded = uncobs(Buffer(value.begin() + 2, value.end() - 1));
    if (decoded && decoded->size() >= 6) {
      const Buffer& m = *decoded;
      const std::uint16_t crc = crc16_arc(Buffer(m.begin(), m.end() - 2));
      // If either the stated length or the CRC is wrong, the write keeps no id: it is still
      // recorded, but gets no answer as a message.
      if ((m[0] | (m[1] << 8)) == static_cast<int>(m.size()) && crc == (m[m.size() - 2] | (m[m.size() - 1] << 8))) {
        write.id = static_cast<std::uint16_t>(m[2] | (m[3] << 8));
        write.payload.assign(m.begin() + 4, m.end() - 2);
      }
    }
  }
  {
    const std::lock_guard lock(mutex_);
    writes_.push_back(write);
    if (write.id) events_.push_back("gfdi " + std::to_string(*write.id));
    // The refusal comes after the write has been recorded and before it is answered, so the
    // attempt stays visible in writes() and events().
    if (write.id == 5008 && script_.refuses_message_5008) return refuse();
    if (write.id) answer_message(link, *write.id, write.payload);
    // Seven bytes on the data handle start the stream. The file is chosen by the key stored at the
    // last download request, which must therefore come first.
    if (script_.download && value.size() == 7 && value[0] == script_.download->data_handle) {
      start_packets_.push_back(value);
      send_stream(link);
    }
  }
  const std::string notify(kGarminWatchNotify);
  // Writes to handle 0 are control requests: byte 1 is the command and bytes 10 and 11 the
  // service, low byte first, here 0x2018.
  if (value.size() >= 13 && value[0] == 0 && value[1] == 0 && value[10] == 0x18 && value[11] == 0x20) {
    const std::lock_guard lock(mutex_);
    // When the script registers before the grant, answer_download sends this notification instead,
    // and the request here stays unanswered.
    if (script_.download && !script_.download->registers_before_grant) {
      const auto& d = *script_.download;
      link.notify(notify, {0, 1, 2, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(d.service),
                           static_cast<std::uint8_t>(d.service >> 8), 0, d.data_handle, 1},
                  std::chrono::milliseconds(20));
    }
  } else if (value.size() >= 13 && value[0] == 0 && value[1] == 5) {  // close all
    if (script_.sends_close_all_response) link.notify(notify, {0, 6}, std::chrono::milliseconds(20));
    for (const auto& packet : script_.after_close_all) link.notify(notify, packet, std::chrono::milliseconds(20));
  } else if (value.size() >= 13 && value[0] == 0 && value[1] == 0 && value[10] == 1 && value[11] == 0) {
    for (const auto& packet : script_.before_register) link.notify(notify, packet, std::chrono::milliseconds(100));
    if (script_.answers_register) {
      Buffer response = {0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, script_.register_status, script_.gfdi_handle};
      if (script_.long_register_response) response.push_back(1);
      link.notify(notify, response, std::chrono::milliseconds(50));
      // The scripted messages wait for a registration that succeeded; after another status the
      // watch stays silent.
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
    // A compact id keeps its distance from 5000 in the low byte and sets the high byte to 80, so
    // 5024 becomes 18 80. The message keeps its size, but the CRC covers the id and has to be
    // replaced.
    if (script_.compact_ids && m.id >= 5000 && m.id < 5128) {
      bytes[2] = static_cast<std::uint8_t>(m.id - 5000);
      bytes[3] = 0x80;
      const std::uint16_t crc = crc16_arc(Buffer(bytes.begin(), bytes.end() - 2));
      bytes[bytes.size() - 2] = static_cast<std::uint8_t>(crc);
      bytes[bytes.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
    }
    if (is_first_message_) {
      // Cleared for good, so the broken frames precede the first message once in the object's
      // life, not again after a new registration.
      is_first_message_ = false;
      Buffer broken = message(5050, {});
      if (script_.bad_crc_on_first) broken.back() ^= 0x5A;
      // The length claims one byte more than there is; the CRC no longer fits either, as it was
      // computed over the old length.
      if (script_.wrong_length_on_first) broken[0] = static_cast<std::uint8_t>(broken[0] + 1);
      if (script_.bad_crc_on_first || script_.wrong_length_on_first) frames.push_back(cobs(broken));
      // The code 09 promises eight more bytes where two follow, which makes decoding fail.
      if (script_.broken_cobs_on_first) frames.push_back({0x09, 0x11, 0x22});
    }
    frames.push_back(cobs(bytes));
    // With two per notification, a lone frame waits for the next and its delay is carried over:
    // delays of 100 and 50 ms send the pair with 150.
    if (!script_.two_per_notification || frames.size() >= 2) {
      send_gfdi(link, std::move(frames), m.delay + delay);
      frames.clear();
      delay = std::chrono::milliseconds(0);
    } else {
      delay += m.delay;
    }
  }
  // An odd number of frames leaves one waiting, which goes out by itself.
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
  // All three pieces begin with the handle again, and the last takes the remainder: ten bytes
  // after the handle are split into 3, 3 and 4.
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

void SimGarminWatch::answer_download(PeripheralLink& link, std::uint16_t request_id, const Buffer& protobuf,
                                     const Buffer& request) {
  download_requests_.push_back(protobuf);
  const auto fields = pb_fields(request);
  const PbField* raw = pb_find(fields, 1);
  Buffer expected_request, expected_inner, expected;
  // Rebuilds the request from the file entry the host sent back and compares it byte for byte, so
  // field order and explicitly written zeros count too. A mismatch is noted but still answered.
  if (raw) {
    pb_bytes(expected_request, 1, raw->bytes);
    pb_number(expected_request, 2, 24);
    pb_number(expected_request, 3, 0);
    pb_number(expected_request, 4, 0);
    pb_number(expected_request, 5, 15);
    pb_bytes(expected_inner, 1, expected_request);
    pb_bytes(expected, 43, expected_inner);
  }
  if (!raw || expected != protobuf) saw_malformed_download_request_ = true;
  // Reset first, so a request without a readable key does not reuse the previous file's;
  // send_stream then looks up 0.
  requested_key_a_ = 0;
  if (raw) {
    const auto entry = pb_fields(raw->bytes);
    if (const PbField* id = pb_find(entry, 1)) {
      const auto keys = pb_fields(id->bytes);
      if (const PbField* key_a = pb_find(keys, 1)) requested_key_a_ = key_a->value;
    }
  }
  if (!script_.download) return;
  const auto& d = *script_.download;
  const std::string notify(kGarminWatchNotify);
  const auto delay = std::chrono::milliseconds(20);
  if (d.registers_before_grant) {
    link.notify(notify, {0, 1, 2, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(d.service),
                         static_cast<std::uint8_t>(d.service >> 8), 0, d.data_handle, 1},
                delay);
  }
  std::uint32_t status = d.grant_status;
  // Counts down in the script itself: the first refused_downloads requests get status 1, later
  // ones the scripted status.
  if (script_.download->refused_downloads > 0) {
    --script_.download->refused_downloads;
    status = 1;
  }
  Buffer grant, inner, reply;
  pb_number(grant, 1, status);
  pb_number(grant, 3, d.transfer_handle);
  pb_bytes(inner, 2, grant);
  pb_bytes(reply, 43, inner);
  Buffer tunnel;
  put_le(tunnel, request_id, 2);
  put_le(tunnel, 0, 4);
  // The reply fits in one piece, so total size and piece length are the same and the offset is 0.
  put_le(tunnel, reply.size(), 4);
  put_le(tunnel, reply.size(), 4);
  tunnel.insert(tunnel.end(), reply.begin(), reply.end());
  send_gfdi(link, {cobs(message(5044, tunnel))}, delay);
}

// The first packet, the stream in packets, then the close frames.
void SimGarminWatch::send_stream(PeripheralLink& link) {
  const auto& d = *script_.download;
  Buffer stream;
  if (d.stream) {
    // A scripted stream is sent as it stands, without compression, which lets a script supply
    // damaged data.
    stream = *d.stream;
  } else {
    const auto by_key = d.files_by_key_a.find(requested_key_a_);
    // A key that is not in the map falls back to the script's single file.
    const Buffer& file = by_key == d.files_by_key_a.end() ? d.file : by_key->second;
    // compressBound gives the largest size the result can have, so the buffer is made that big
    // first and cut to the real length afterwards. A failed compression leaves an empty stream.
    uLongf length = compressBound(static_cast<uLong>(file.size()));
    stream.resize(length);
    if (compress(stream.data(), &length, file.data(), static_cast<uLong>(file.size())) != Z_OK) length = 0;
    stream.resize(length);
  }
  const std::string notify(kGarminWatchNotify);
  const auto delay = std::chrono::milliseconds(5);
  Buffer first = {d.data_handle};
  first.insert(first.end(), d.first_packet.begin(), d.first_packet.end());
  link.notify(notify, first, delay);
  // At least one byte per packet, or a scripted size of 0 would keep the loop from advancing. The
  // handle comes on top of the size.
  const std::size_t size = std::max<std::size_t>(1, d.packet_size);
  for (std::size_t at = 0; at < stream.size(); at += size) {
    Buffer packet = {d.data_handle};
    packet.insert(packet.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                  stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + size)));
    link.notify(notify, packet, delay);
  }
  // The close frames follow the last data packet on handle 0, and are sent even when the stream is
  // empty.
  for (const std::uint16_t service : d.close_services) {
    link.notify(notify, {0, 2, 2, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(service), static_cast<std::uint8_t>(service >> 8)},
                delay);
  }
}

}  // namespace benthorix::computers::sim
