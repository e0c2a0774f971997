#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "computers/garmin/protocol/filesync.hpp"
#include "computers/garmin/protocol/gfdi_rx.hpp"

// The pure steps of a FileSync download: the request, the grant, the data service and its packets.
namespace benthorix::computers::garmin::protocol {

inline constexpr std::uint16_t kDataService = 0x2018;
// The service ids a data service's register response may name.
inline constexpr std::array<std::uint16_t, 6> kAcceptedDataServices = {0x2018, 0x4018, 0x6018, 0xA018, 0xC018, 0xE018};

// {43: {1: {1: raw entry, 2: 24, 3: 0, 4: 0, 5: 15}}}.
Bytes build_filesync_download_request(const FileSyncEntry& entry);
// [data handle] 00 00 [transfer handle, low byte then next] 00 00.
Bytes build_start_packet(std::uint8_t data_handle, std::uint32_t transfer_handle);
// "Transfer granted before a file handle".
std::string transfer_granted_early();

struct FileSyncDownloadState {
  ChunkCollector collector;
  bool is_granted = false;
  std::uint32_t transfer_handle = 0;
  bool is_registration_requested = false;
  bool saw_first_data_packet = false;
  Bytes compressed;
};

// A complete tunnel reply: true when the grant came and the data service is to be registered;
// fails with "File refused (status {})".
std::expected<bool, std::string> take_download_reply(FileSyncDownloadState& state, const FileSyncReply& reply);
// A packet on the data handle: the first is discarded, the rest are the stream.
void take_data_packet(FileSyncDownloadState& state, const DataPacket& packet);

// What a control frame asks of the download.
struct IgnoreFrame {
  bool operator==(const IgnoreFrame&) const = default;
};
struct WriteStartPacket {
  Bytes packet;
  bool operator==(const WriteStartPacket&) const = default;
};
struct StreamClosed {
  bool operator==(const StreamClosed&) const = default;
};
using DownloadControlAction = std::variant<IgnoreFrame, WriteStartPacket, StreamClosed>;
// A register response for an accepted service sets `data_handle`, then needs the grant; a close
// of 0x2018 after the registration ends the stream.
std::expected<DownloadControlAction, std::string> take_download_control_frame(FileSyncDownloadState& state,
                                                                             const ControlFrame& frame,
                                                                             std::optional<std::uint8_t>& data_handle);

}  // namespace benthorix::computers::garmin::protocol
