#pragma once

#include <chrono>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "computers/ble/unbounded_queue.hpp"
#include "computers/commands/ble_context.hpp"
#include "computers/shearwater/protocol/framing.hpp"
#include "shell/core/runtime/asio.hpp"

// The Shearwater session: the subscription to the computer's one characteristic, the queue its
// notifications land in, framed sends and limited waits. The caller holds DEVICE_LOCK throughout.
namespace benthorix::computers::shearwater {

inline constexpr std::string_view kProtocolTarget = "benthorix_lib::shearwater::protocol";
inline constexpr std::string_view kService = "FE25C237-0ECE-443C-B0AA-E02033E7029D";
inline constexpr std::string_view kCharacteristic = "27B7570B-359E-45A3-91BB-CF7E70049BD2";

inline constexpr std::chrono::milliseconds kSettleTime{500};
inline constexpr std::chrono::seconds kNotificationLimit{10};

template <class T = void>
using SessionResult = std::expected<T, std::string>;

// An open session: the receiving end of the notification queue, each element one notification as
// the plug-in delivered it.
struct ShearwaterSession {
  ble::QueueReceiver<Bytes> notifications = ble::make_unbounded_queue<Bytes>().receiver;  // default: closed
};

// Queues one notification; never blocks or fails, and drops the bytes once the session is gone.
void forward_notification(const ble::Producer<Bytes>& queue, Bytes notification);

// Subscribes to the computer's characteristic, waits 500 ms and discards what arrived. Fails with
// the handler's or the plug-in's text.
asio::awaitable<SessionResult<ShearwaterSession>> open_shearwater_session(commands::BleContext& context);

// Frames and writes `command` (logged as "[shearwater] SEND {hex}"); a refused write gives
// "send failed: {text}".
asio::awaitable<SessionResult<>> send_shearwater_command(commands::BleContext& context,
                                                         std::span<const std::uint8_t> command);

// The next notification within 10 s of the call: "Timeout waiting for BLE notification", or
// "Notification channel closed". A notification arriving after a time-out stays queued.
asio::awaitable<SessionResult<Bytes>> await_shearwater_notification(const ShearwaterSession& session,
                                                                     shell::Clock& clock);

// Takes every queued notification and discards it, without waiting.
void drain_session(const ShearwaterSession& session);

// Unsubscribes the characteristic (the service is not named); the plug-in's text on failure.
asio::awaitable<SessionResult<>> close_shearwater_session(commands::BleContext& context);

}  // namespace benthorix::computers::shearwater
