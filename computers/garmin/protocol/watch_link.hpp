#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "computers/ble/unbounded_queue.hpp"
#include "computers/garmin/protocol/filesync.hpp"
#include "computers/garmin/protocol/gfdi_rx.hpp"
#include "shell/core/clock/clock.hpp"
#include "shell/core/runtime/asio.hpp"

// The device commands' context holds the Garmin sync, which holds a link: declared only here.
namespace benthorix::computers::commands {
class BleContext;
}  // namespace benthorix::computers::commands

namespace benthorix::computers::garmin::protocol {

// The most notifications the link holds unread: far more than a download streams ahead of its
// reader. Past it the queue ends, and reading fails instead of losing packets unseen.
inline constexpr ble::QueueBounds kNotificationBounds{.items = 4096, .bytes = 4 * 1024 * 1024};

// The state of one connected watch. One task uses it at a time.
struct WatchLink {
  commands::BleContext* context = nullptr;  // every write asks its Bluetooth LE handler first
  std::shared_ptr<shell::Clock> clock;
  GfdiRxState rx;  // rx frame, pending messages, GFDI and data handles
  ble::QueueReceiver<Bytes> notifications;
  std::uint16_t next_request_id = 1;
  bool device_information_answered = false;
};

template <class T = void>
using LinkResult = std::expected<T, std::string>;

// One write without response to the write characteristic through the handler of get_ble_handler:
// its error text unchanged, or "send failed: {}".
asio::awaitable<LinkResult<>> write_to_watch(WatchLink& link, Bytes packet);
// The GFDI handle, then the message's COBS frame with both delimiters, in one write.
asio::awaitable<LinkResult<>> send_cobs_frame(WatchLink& link, const Bytes& message);
asio::awaitable<LinkResult<>> send_gfdi_message(WatchLink& link, GfdiMessageKind kind, std::uint16_t raw_id,
                                               const Bytes& payload);
// The next notification within `limit`: "Timeout waiting for BLE notification" or "BLE notification
// channel closed".
asio::awaitable<LinkResult<Bytes>> await_notification(WatchLink& link, std::chrono::milliseconds limit);
// The next event, pending messages first; `limit` holds for each wait, not for the whole call. Bad
// frames are logged at warn level and dropped.
asio::awaitable<LinkResult<LinkEvent>> read_gfdi_frames(WatchLink& link, std::chrono::milliseconds limit);
// Acknowledges a tunnel chunk with a `Response` (11 bytes).
asio::awaitable<LinkResult<>> acknowledge_message(WatchLink& link, GfdiMessageKind kind, std::uint16_t raw_id,
                                                 const TunnelChunk& chunk);
// Answers a message the watch sent on its own; true when an answer was sent.
asio::awaitable<LinkResult<bool>> answer_watch_message(WatchLink& link, const GfdiMessage& message);
// Seconds since the FIT epoch by the clock's calendar time.
std::uint32_t fit_epoch_now(shell::Clock& clock);

// Subscribes on the connected device of the context's handler, closes all services, registers GFDI
// and answers the watch until it has been quiet for 3 s after its DeviceInformation (at most 20 s
// of conversation). Its waits use the context's clock.
asio::awaitable<LinkResult<WatchLink>> gfdi_handshake(commands::BleContext& context);

}  // namespace benthorix::computers::garmin::protocol
