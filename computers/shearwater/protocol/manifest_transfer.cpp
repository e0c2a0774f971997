/*
 * Fetches the manifest with a fixed sequence: init, settle and drain, twelve block requests, then
 * the end command. Each block's notifications are joined in one ReplyAssembler, emptied by take()
 * before the next request, and manifest_block_entries turns the frame into raw entries appended in
 * block order. A failed send, a failed wait or a late block ends the fetch with an error, whereas
 * a badly framed block is only logged and skipped.
 */
#include "computers/shearwater/protocol/manifest_transfer.hpp"

#include <fmt/format.h>

#include "computers/ble/deadline.hpp"
#include "computers/shearwater/manifest_entry.hpp"
#include "shell/core/log/logger.hpp"

namespace benthorix::computers::shearwater {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kManifestInit[] = {0x35, 0x00, 0x34, 0xE0, 0x00, 0x00, 0x00};
constexpr std::uint8_t kEndTransfer[] = {0x37};
// The loop always asks for this many blocks unless an error stops it; a block without a payload
// does not end it early. The count must stay within one byte, because the block number is sent as
// one.
constexpr int kManifestBlocks = 12;

void log_line(std::string_view message) { shell::log::log_info(kProtocolTarget, message); }

}  // namespace

asio::awaitable<SessionResult<std::vector<RawManifestEntry>>> fetch_manifest(commands::BleContext& context,
                                                                            const ShearwaterSession& session) {
  shell::Clock& clock = *context.clock;
  auto initiating = send_shearwater_command(context, kManifestInit);
  if (auto sent = co_await std::move(initiating); !sent) co_return std::unexpected(std::move(sent.error()));
  auto settling = clock.sleep_for(kSettleTime);
  co_await std::move(settling);
  // Discards what the init command brought back, which would otherwise become the start of block
  // 1's reply.
  drain_session(session);
  log_line("[manifest] Init sent, starting block requests");

  std::vector<RawManifestEntry> entries;
  ReplyAssembler reply;
  for (int n = 1; n <= kManifestBlocks; ++n) {
    const std::uint8_t request[] = {0x36, static_cast<std::uint8_t>(n)};
    auto requesting = send_shearwater_command(context, request);
    if (auto sent = co_await std::move(requesting); !sent) co_return std::unexpected(std::move(sent.error()));
    // Each wait restarts its own limit, so notifications that kept coming without a final C0 would
    // hold the loop for good. This second limit covers the block as a whole and is checked before
    // each wait.
    const auto block_deadline = ble::Deadline::after(clock, 10s);
    while (!reply.is_complete()) {
      if (block_deadline.has_passed(clock)) co_return std::unexpected(fmt::format("Timeout on block {}", n));
      auto waiting = await_shearwater_notification(session, clock);
      auto notification = co_await std::move(waiting);
      if (!notification) co_return std::unexpected(std::move(notification.error()));
      reply.add_notification(*notification);
    }
    const Bytes raw = reply.take();
    log_line(fmt::format("[manifest] Block {} complete ({} bytes)", n, raw.size()));
    const ManifestBlock block = manifest_block_entries(raw);
    if (block.is_bad_frame) {
      // At most ten bytes are logged, and the min keeps the span inside a shorter frame.
      const std::span<const std::uint8_t> head(raw.data(), std::min<std::size_t>(raw.size(), 10));
      shell::log::log_warn(kProtocolTarget, fmt::format("[manifest] Bad frame header: {}", hex_dump(head)));
      // The block is not requested again; its entries are simply absent from the result.
      continue;
    }
    if (!block.has_payload) continue;
    entries.insert(entries.end(), block.entries.begin(), block.entries.end());
    log_line(fmt::format("[manifest] Block: {} entries", block.entries.size()));
  }
  auto ending = send_shearwater_command(context, kEndTransfer);
  if (auto sent = co_await std::move(ending); !sent) co_return std::unexpected(std::move(sent.error()));
  log_line(fmt::format("[manifest] Done - {} entries", entries.size()));
  co_return entries;
}

}  // namespace benthorix::computers::shearwater
