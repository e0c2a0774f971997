/*
 * Builds the messages of a FileSync download and moves its state forward, with no I/O of its own.
 * A grant reply stores the transfer handle, a register response then yields the start packet that
 * carries it, data packets fill the compressed stream and a close frame ends it. The grant has to
 * come before the register response, or the download fails.
 */
#include "computers/garmin/protocol/filesync_download.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "computers/garmin/protocol/protobuf.hpp"

namespace benthorix::computers::garmin::protocol {

Bytes build_filesync_download_request(const FileSyncEntry& entry) {
  Bytes request;
  write_protobuf_field(request, 1, entry.raw_entry);
  // Pairs of a one-byte tag and a one-byte varint: 0x10 is field 2 as a varint, 0x18 its value 24.
  request.insert(request.end(), {0x10, 0x18, 0x18, 0x00, 0x20, 0x00, 0x28, 0x0F});
  return wrap_in_field43(1, request);
}

Bytes build_start_packet(std::uint8_t data_handle, std::uint32_t transfer_handle) {
  // Only the low 16 bits of the transfer handle go out; 0x12345678 becomes 78 56.
  return {data_handle, 0, 0, static_cast<std::uint8_t>(transfer_handle), static_cast<std::uint8_t>(transfer_handle >> 8), 0, 0};
}

std::string transfer_granted_early() { return "Transfer granted before a file handle"; }

std::expected<bool, std::string> take_download_reply(FileSyncDownloadState& state, const FileSyncReply& reply) {
  const auto* grant = std::get_if<DownloadGrant>(&reply);
  if (!grant) return false;
  // A refusal returns before any assignment, so the state stays ungranted.
  if (grant->status != 0) return std::unexpected(fmt::format("File refused (status {})", grant->status));
  state.transfer_handle = grant->transfer_handle;
  state.is_granted = true;
  state.is_registration_requested = true;
  return true;
}

void take_data_packet(FileSyncDownloadState& state, const DataPacket& packet) {
  if (!state.saw_first_data_packet) {
    state.saw_first_data_packet = true;
    return;
  }
  state.compressed.insert(state.compressed.end(), packet.bytes.begin(), packet.bytes.end());
}

std::expected<DownloadControlAction, std::string> take_download_control_frame(FileSyncDownloadState& state,
                                                                             const ControlFrame& frame,
                                                                             std::optional<std::uint8_t>& data_handle) {
  if (const auto* response = std::get_if<RegisterResponse>(&frame)) {
    const bool is_accepted = std::ranges::find(kAcceptedDataServices, response->service) != kAcceptedDataServices.end();
    if (response->status != 0 || !is_accepted) return IgnoreFrame{};
    // Set before the grant check, so the caller holds the handle even when this call fails.
    data_handle = response->handle;
    if (!state.is_granted) return std::unexpected(transfer_granted_early());
    return WriteStartPacket{build_start_packet(response->handle, state.transfer_handle)};
  }
  if (const auto* close = std::get_if<CloseFrame>(&frame)) {
    if (close->service == kDataService && state.is_registration_requested) return StreamClosed{};
  }
  return IgnoreFrame{};
}

}  // namespace benthorix::computers::garmin::protocol
