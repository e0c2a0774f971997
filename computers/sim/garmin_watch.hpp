#pragma once

#include <chrono>
#include <map>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "computers/sim/sim_world.hpp"

namespace benthorix::computers::sim {

// The simulated Garmin watch's service and characteristics, and the 16-bit service it advertises.
inline constexpr std::string_view kGarminWatchService = "6A4E2800-667B-11E3-949A-0800200C9A66";
inline constexpr std::string_view kGarminWatchNotify = "6A4E2810-667B-11E3-949A-0800200C9A66";
inline constexpr std::string_view kGarminWatchWrite = "6A4E2820-667B-11E3-949A-0800200C9A66";
inline constexpr std::string_view kGarminAdvertisedService = "0000fe1f-0000-1000-8000-00805f9b34fb";

// A message the watch sends: its id and payload, and how it is framed.
struct WatchMessage {
  std::uint16_t id = 0;
  std::vector<std::uint8_t> payload;
  std::chrono::milliseconds delay{100};  // after the notification before it
};

// A file the watch's FileSync service lists.
struct SimFileSyncEntry {
  std::uint64_t key_a = 0;
  std::uint64_t key_b = 0;
  std::string type_name;
  std::uint32_t type_code = 0;
  std::uint32_t size = 0;
  std::uint32_t field_5 = 0;
};

// The FileSync listing service: pages of `page_size` entries, the page asked for by offset / 100.
struct SimListing {
  std::vector<SimFileSyncEntry> entries;
  std::size_t page_size = 100;
  bool repeats_last_page = false;  // a page past the end repeats the last full one
  // Each reply cut into chunks (offset, length), sent in this order; empty: one chunk.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> chunks;
  std::size_t reply_size = 0;  // each reply padded to this size with an unknown field, when larger
};

// The legacy transfer service: files by index, sent in chunks, the next after each acknowledgement.
struct SimLegacyTransfer {
  std::map<std::uint16_t, std::vector<std::uint8_t>> files;
  std::uint8_t status = 0;           // of the `Response` to a `DownloadRequest`
  std::uint8_t download_status = 0;  // likewise
  std::optional<std::uint32_t> announced_size;  // instead of the file's; an empty chunk ends a shorter file
  std::vector<std::size_t> chunk_sizes = {400};  // in turn, the last repeated
  std::optional<std::size_t> bad_crc_chunk;       // this chunk's CRC is wrong
  std::optional<std::pair<std::size_t, std::uint32_t>> shifted_chunk;  // this chunk's offset moved by this much
  std::vector<WatchMessage> before_chunks;  // sent after the `Response`, before the first chunk
};

// The FileSync download service: a grant, the data service, the file as zlib `compress()` output
// in packets on the data handle, then close frames.
struct SimDownload {
  std::vector<std::uint8_t> file;
  std::map<std::uint64_t, std::vector<std::uint8_t>> files_by_key_a;  // instead of `file` for these entries
  std::optional<std::vector<std::uint8_t>> stream;  // these bytes instead of the compressed file
  std::uint32_t grant_status = 0;
  std::uint32_t transfer_handle = 0x0A0B;
  bool registers_before_grant = false;  // the data-service answer comes before the grant
  std::uint16_t service = 0x2018;       // named by its register response
  std::uint8_t data_handle = 5;
  std::size_t packet_size = 180;
  std::vector<std::uint8_t> first_packet = {0x01, 0x02, 0x03};  // before the stream
  std::vector<std::uint16_t> close_services = {0x2018};         // close frames after the stream
  int refused_downloads = 0;  // the next k download requests are refused with status 1
};

// What the watch does, and how it misbehaves.
struct GarminWatchScript {
  bool sends_close_all_response = false;
  std::vector<std::vector<std::uint8_t>> after_close_all;  // raw packets sent after the close-all answer
  std::vector<std::vector<std::uint8_t>> before_register;  // raw packets sent before the register answer
  bool answers_register = true;
  std::uint8_t register_status = 0;
  std::uint8_t gfdi_handle = 3;
  bool long_register_response = true;  // 15 bytes with byte 14 = 1, else 14
  std::optional<std::uint16_t> device_information;  // the u16 its DeviceInformation starts with
  std::vector<WatchMessage> then;                   // sent after DeviceInformation (or after registering)
  // Framing knobs, for every GFDI message it sends.
  bool split_in_three = false;  // each frame over three notifications
  bool two_per_notification = false;
  bool compact_ids = false;
  bool bad_crc_on_first = false;
  bool wrong_length_on_first = false;
  bool broken_cobs_on_first = false;
  std::optional<SimListing> listing;  // nothing: listing requests go unanswered
  SimLegacyTransfer legacy;
  std::optional<SimDownload> download;  // nothing: download requests go unanswered
  bool refuses_message_5008 = false;    // the write of a `Message5008` fails
};

// A packet the host wrote, decoded by the watch's own COBS and CRC.
struct HostWrite {
  std::vector<std::uint8_t> packet;      // as written
  std::optional<std::uint16_t> id;       // for a GFDI message that decoded and checked
  std::vector<std::uint8_t> payload;
};

// A peripheral of the simulated central that speaks the watch's link: control channel, GFDI over
// COBS, its messages after registration. Written apart from the host's code (its own COBS, a bitwise
// CRC and its own message builder), so the two check each other.
class SimGarminWatch final : public Gatt {
 public:
  explicit SimGarminWatch(GarminWatchScript script) : script_(std::move(script)) {}

  void on_connect(PeripheralLink& link) override;
  void on_disconnect() override;
  ble::BleResult<> on_subscribe(const std::string& characteristic, const std::string& service) override;
  ble::BleResult<> on_unsubscribe(const std::string& characteristic) override;

  // Changes what the watch does from its next answer on (a file deleted, a download refused).
  template <class Change>
  void change_script(Change change) {
    const std::lock_guard lock(mutex_);
    change(script_);
  }
  // What happened on the watch's side, in order: "connect", "disconnect", "subscribe",
  // "unsubscribe" and "gfdi {id}" for each GFDI message the host wrote.
  std::vector<std::string> events() const;
  ble::BleResult<> on_write(const std::string& characteristic, const std::string& service, const ble::Bytes& value,
                            PeripheralLink& link) override;

  std::vector<HostWrite> writes() const;
  // The byte counts of the chunk acknowledgements, in order, and whether one was not the count sent.
  std::vector<std::uint32_t> acknowledgements() const;
  bool saw_wrong_acknowledgement() const;
  // The download requests' protobuf bytes, and whether each was the request for its raw entry,
  // checked byte for byte against the watch's own encoding; the start packets written.
  std::vector<std::vector<std::uint8_t>> download_requests() const;
  bool saw_malformed_download_request() const;
  std::vector<std::vector<std::uint8_t>> start_packets() const;

  // The watch's own framing, for tests that build packets by hand.
  static std::uint16_t crc16_arc(const std::vector<std::uint8_t>& bytes);
  static std::vector<std::uint8_t> message(std::uint16_t id, const std::vector<std::uint8_t>& payload);
  static std::vector<std::uint8_t> cobs(const std::vector<std::uint8_t>& bytes);

 private:
  void send_script(PeripheralLink& link);
  void send_gfdi(PeripheralLink& link, std::vector<std::vector<std::uint8_t>> frames, std::chrono::milliseconds delay);

  void answer_message(PeripheralLink& link, std::uint16_t id, const std::vector<std::uint8_t>& payload);
  void answer_listing(PeripheralLink& link, std::uint16_t request_id, std::uint64_t offset);
  void send_next_chunk(PeripheralLink& link);
  void answer_download(PeripheralLink& link, std::uint16_t request_id, const std::vector<std::uint8_t>& protobuf,
                       const std::vector<std::uint8_t>& request);
  void send_stream(PeripheralLink& link);

  GarminWatchScript script_;
  mutable std::mutex mutex_;
  std::vector<HostWrite> writes_;
  std::vector<std::string> events_;
  bool is_first_message_ = true;
  // The legacy transfer under way.
  std::vector<std::uint8_t> transfer_file_;
  std::size_t transfer_sent_ = 0;
  std::size_t transfer_chunk_ = 0;
  std::uint16_t transfer_crc_ = 0;
  bool is_transferring_ = false;
  bool sent_empty_chunk_ = false;
  std::vector<std::uint32_t> acknowledgements_;
  bool saw_wrong_acknowledgement_ = false;
  std::vector<std::vector<std::uint8_t>> download_requests_;
  bool saw_malformed_download_request_ = false;
  std::vector<std::vector<std::uint8_t>> start_packets_;
  std::uint64_t requested_key_a_ = 0;
};

}  // namespace benthorix::computers::sim
