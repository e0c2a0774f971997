/*
 * Downloads one dive as a chain of commands and replies: an init command, a settle and drain, then
 * numbered block requests, with an inner loop that joins notifications into one frame before the
 * next request goes out. LogRecordStream carries the block number, partial reply and decoded
 * records from one round to the next. The first failed send or wait ends the exchange with its
 * error text, and the records gathered so far are dropped.
 */
#include "computers/shearwater/protocol/dive_transfer.hpp"

#include "computers/shearwater/protocol/dive_stream.hpp"

namespace benthorix::computers::shearwater {

asio::awaitable<SessionResult<FetchedDive>> fetch_dive_log(commands::BleContext& context,
                                                           const ShearwaterSession& session,
                                                           std::array<std::uint8_t, 4> record_address) {
  shell::Clock& clock = *context.clock;
  // Only the last three address bytes are sent: 01 02 03 04 gives 35 10 34 80 02 03 04.
  const std::uint8_t init[] = {0x35, 0x10, 0x34, 0x80, record_address[1], record_address[2], record_address[3]};
  auto initiating = send_shearwater_command(context, init);
  if (auto sent = co_await std::move(initiating); !sent) co_return std::unexpected(std::move(sent.error()));
  auto settling = clock.sleep_for(kSettleTime);
  co_await std::move(settling);
  // Whatever arrived during the settle time must go, or its bytes would be joined to the front of
  // the first block's reply.
  drain_session(session);

  LogRecordStream stream;
  FetchedDive fetched;
  for (;;) {
    const std::uint8_t request[] = {0x36, stream.block_number};
    auto requesting = send_shearwater_command(context, request);
    if (auto sent = co_await std::move(requesting); !sent) co_return std::unexpected(std::move(sent.error()));
    for (;;) {
      auto waiting = await_shearwater_notification(session, clock);
      auto notification = co_await std::move(waiting);
      if (!notification) co_return std::unexpected(std::move(notification.error()));
      if (is_end_marker(*notification)) {
        stream.is_end_seen = true;  // a partial reply is never processed
        break;
      }
      if (is_skip_pattern(*notification)) continue;
      stream.reply.add_notification(*notification);
      if (stream.reply.is_complete()) {
        const Bytes raw = stream.reply.take();
        take_dive_reply(stream, raw);
        break;
      }
    }
    if (stream.is_end_seen) break;
    // The wrap to 0 is tested before the normal exit, so a final record in block 255 leaves the
    // flag false.
    if (++stream.block_number == 0) {
      fetched.stopped_at_last_block = !stream.is_final_seen;
      break;
    }
    // A final record alone is not enough: while bytes are still carried over, another block is
    // requested.
    if (stream.is_final_seen && stream.carry.empty()) break;
  }
  const std::uint8_t end_transfer[] = {0x37};
  auto ending = send_shearwater_command(context, end_transfer);
  if (auto sent = co_await std::move(ending); !sent) co_return std::unexpected(std::move(sent.error()));
  fetched.records = std::move(stream.decoded_records);
  co_return fetched;
}

}  // namespace benthorix::computers::shearwater
