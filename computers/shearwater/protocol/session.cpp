/*
 * Connects the BLE handler to the transfers through a queue. Opening a session subscribes with a
 * callback that owns the producing end, while the session keeps the receiving end, so
 * notifications wait there until await_shearwater_notification or drain_session takes them. Sends
 * frame the command and look the handler up afresh for each write. A session must be opened before
 * any wait can yield data, and closed afterwards to end the subscription.
 */
#include "computers/shearwater/protocol/session.hpp"

#include <utility>

#include <fmt/format.h>

#include "computers/ble/deadline.hpp"
#include "computers/commands/ble_link.hpp"
#include "shell/core/log/logger.hpp"

namespace benthorix::computers::shearwater {

void forward_notification(const ble::Producer<Bytes>& queue, Bytes notification) { queue.push(std::move(notification)); }

// Stops at the first empty result, so it removes what is queued now; a notification delivered
// later still reaches the next wait.
void drain_session(const ShearwaterSession& session) {
  while (session.notifications.try_receive()) {
  }
}

asio::awaitable<SessionResult<ShearwaterSession>> open_shearwater_session(commands::BleContext& context) {
  auto queue = ble::make_unbounded_queue<Bytes>();
  ShearwaterSession session{std::move(queue.receiver)};
  auto looking_up = commands::get_ble_handler(context);
  auto handler = co_await std::move(looking_up);
  if (!handler) co_return std::unexpected(std::move(handler.error()));
  // The producer moves into the callback, which makes the subscription its sole owner. When the
  // callback is destroyed, the queue closes and waits report a closed channel instead of running
  // into the time limit.
  ble::NotificationHandler forward = [producer = std::move(queue.producer)](ble::Bytes bytes) {
    forward_notification(producer, std::move(bytes));
  };
  auto subscribing = (*handler)->subscribe(std::string(kCharacteristic), std::string(kService), std::move(forward));
  auto subscribed = co_await std::move(subscribing);
  if (!subscribed) co_return std::unexpected(std::move(subscribed.error().text));
  auto settling = context.clock->sleep_for(kSettleTime);
  co_await std::move(settling);
  // Notifications that came in while settling belong to no request, so the session starts with an
  // empty queue.
  drain_session(session);
  co_return std::move(session);
}

// The command is a view, not a copy, and the coroutine reads it only once awaited. The caller's
// bytes must therefore stay alive until the await, as the local arrays in the transfer functions
// do.
asio::awaitable<SessionResult<>> send_shearwater_command(commands::BleContext& context,
                                                         std::span<const std::uint8_t> command) {
  // The level is checked first so that the hex text is not built when it would not be logged.
  if (shell::log::log_enabled(shell::log::LogLevel::Info)) {
    shell::log::log_info(kProtocolTarget, fmt::format("[shearwater] SEND {}", hex_dump(command)));
  }
  Bytes frame = encode_shearwater_frame(command);
  auto looking_up = commands::get_ble_handler(context);
  auto handler = co_await std::move(looking_up);
  if (!handler) co_return std::unexpected(std::move(handler.error()));
  // The write asks for no response, so success here does not show that the computer acted on the
  // command; that shows only in the notifications that follow.
  auto writing = (*handler)->write(std::string(kCharacteristic), std::string(kService), std::move(frame),
                                   ble::WriteKind::WithoutResponse);
  auto written = co_await std::move(writing);
  if (!written) co_return std::unexpected(fmt::format("send failed: {}", written.error().text));
  co_return SessionResult<>{};
}

asio::awaitable<SessionResult<Bytes>> await_shearwater_notification(const ShearwaterSession& session,
                                                                     shell::Clock& clock) {
  auto receiving = ble::receive_for(session.notifications, clock, kNotificationLimit);
  auto next = co_await std::move(receiving);
  if (next) co_return std::move(*next);
  // The two ends are kept apart: closed means the producer is gone, and anything else is reported
  // as a time-out.
  if (next.error() == ble::ReceiveEnd::Closed) co_return std::unexpected(std::string("Notification channel closed"));
  co_return std::unexpected(std::string("Timeout waiting for BLE notification"));
}

asio::awaitable<SessionResult<>> close_shearwater_session(commands::BleContext& context) {
  auto looking_up = commands::get_ble_handler(context);
  auto handler = co_await std::move(looking_up);
  if (!handler) co_return std::unexpected(std::move(handler.error()));
  auto unsubscribing = (*handler)->unsubscribe(std::string(kCharacteristic));
  auto unsubscribed = co_await std::move(unsubscribing);
  if (!unsubscribed) co_return std::unexpected(std::move(unsubscribed.error().text));
  co_return SessionResult<>{};
}

}  // namespace benthorix::computers::shearwater
