/*
 * Carries framed GFDI messages over one watch link and runs the opening exchange that makes the
 * link usable. Inbound packets go from the subscription callback into a bounded queue, then
 * through take_packet into the link's rx state, which hands out events one at a time. Outbound
 * messages are built, COBS-framed, prefixed with the registered handle and written without
 * response. The handshake depends on its order: subscribe, close all services, register to obtain
 * the handle, then answer the watch until it falls quiet.
 */
#include "computers/garmin/protocol/watch_link.hpp"

#include <atomic>
#include <memory>

#include <fmt/format.h>

#include "computers/ble/deadline.hpp"
#include "computers/commands/ble_link.hpp"
#include "shell/core/log/logger.hpp"

namespace benthorix::computers::garmin::protocol {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLogTarget = "benthorix_lib::garmin::protocol";

// Low byte first: 5050, which is 0x13BA, is appended as BA 13.
void put_u16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Reads low byte first by starting at the highest of the four: 44 33 22 11 gives 0x11223344. There
// is no bounds check, so the caller must know that at + 4 bytes exist.
std::uint32_t u32_at(const Bytes& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// Drops every packet already queued.
void discard_queued(WatchLink& link) {
  while (link.notifications.try_receive()) {
  }
}

}  // namespace

std::uint32_t fit_epoch_now(shell::Clock& clock) { return fit_epoch_seconds(clock.wall_now()); }

asio::awaitable<LinkResult<>> write_to_watch(WatchLink& link, Bytes packet) {
  // Every awaited call is named first: g++ 12 destroys temporaries of a co_await expression twice.
  auto looking_up = commands::get_ble_handler(*link.context);
  auto handler = co_await std::move(looking_up);
  if (!handler) co_return std::unexpected(std::move(handler.error()));
  // Without response, success means only that the write was handed over. What the watch makes of
  // it shows up later, as a notification.
  auto writing = (*handler)->write(std::string(kWatchWrite), std::string(kWatchService), std::move(packet),
                                   ble::WriteKind::WithoutResponse);
  auto written = co_await std::move(writing);
  if (!written) co_return std::unexpected(fmt::format("send failed: {}", written.error().text));
  co_return LinkResult<>{};
}

asio::awaitable<LinkResult<>> send_cobs_frame(WatchLink& link, const Bytes& message) {
  const Bytes framed = cobs_frame(message);
  Bytes packet;
  packet.reserve(framed.size() + 1);
  // The handle is read at send time, so register_gfdi must have stored it before the first GFDI
  // message goes out.
  packet.push_back(link.rx.gfdi_handle);
  packet.insert(packet.end(), framed.begin(), framed.end());
  co_return co_await write_to_watch(link, std::move(packet));
}

asio::awaitable<LinkResult<>> send_gfdi_message(WatchLink& link, GfdiMessageKind kind, std::uint16_t raw_id,
                                               const Bytes& payload) {
  co_return co_await send_cobs_frame(link, build_gfdi_message(kind, raw_id, payload));
}

asio::awaitable<LinkResult<Bytes>> await_notification(WatchLink& link, std::chrono::milliseconds limit) {
  auto next = co_await ble::receive_for(link.notifications, *link.clock, limit);
  if (next) co_return std::move(*next);
  if (next.error() == ble::ReceiveEnd::TimedOut) co_return std::unexpected("Timeout waiting for BLE notification");
  // Every end other than a timeout is reported as closed, including a queue that ended because it
  // overflowed.
  co_return std::unexpected("BLE notification channel closed");
}

asio::awaitable<LinkResult<LinkEvent>> read_gfdi_frames(WatchLink& link, std::chrono::milliseconds limit) {
  for (;;) {
    // Messages left from an earlier packet go first. Waiting before looking here could report a
    // timeout while a complete message is already in hand.
    if (!link.rx.pending.empty()) {
      GfdiMessage message = std::move(link.rx.pending.front());
      link.rx.pending.pop_front();
      co_return LinkEvent(std::move(message));
    }
    auto packet = co_await await_notification(link, limit);
    if (!packet) co_return std::unexpected(std::move(packet.error()));
    PacketOutcome outcome = take_packet(link.rx, *packet);
    for (const auto& warning : outcome.warnings) shell::log::log_warn(kLogTarget, warning);
    // A packet that completes nothing yields no event, and the loop waits again with the full
    // limit: with 3 s, a frame split over three packets may take almost 9 s.
    if (outcome.event) co_return std::move(*outcome.event);
  }
}

asio::awaitable<LinkResult<>> acknowledge_message(WatchLink& link, GfdiMessageKind kind, std::uint16_t raw_id,
                                                 const TunnelChunk& chunk) {
  Bytes payload;
  // Two bytes of id, a zero, two of request id, four of offset and two more zeros make 11, with
  // the numbers low byte first.
  payload.reserve(11);
  // The id is that of the message being acknowledged; the Response id itself is added by
  // send_gfdi_message.
  put_u16(payload, gfdi_id_of(kind, raw_id));
  payload.push_back(0);
  put_u16(payload, chunk.request_id);
  for (int i = 0; i < 4; ++i) payload.push_back(static_cast<std::uint8_t>(chunk.data_offset >> (8 * i)));
  put_u16(payload, 0);
  co_return co_await send_gfdi_message(link, GfdiMessageKind::Response, 0, payload);
}

asio::awaitable<LinkResult<bool>> answer_watch_message(WatchLink& link, const GfdiMessage& message) {
  using Kind = GfdiMessageKind;
  switch (message.kind) {
    case Kind::Response:
    case Kind::FileTransferData:
    case Kind::ProtobufRequest:
    case Kind::ProtobufResponse:
      // These four get no answer here, and false tells the caller so. A tunnel chunk is
      // acknowledged through acknowledge_message, which needs its request id and offset.
      co_return false;
    case Kind::DeviceInformation: {
      // Low byte first; a payload shorter than two bytes counts as version 0 and is still
      // answered.
      const auto version = message.payload.size() >= 2
                               ? static_cast<std::uint16_t>(message.payload[0] | (message.payload[1] << 8))
                               : std::uint16_t{0};
      // The reply comes first and the other four follow in this order. The first failed write
      // stops the sequence.
      const std::pair<Kind, Bytes> sequence[] = {
          {Kind::Response, build_device_information_reply(version)},
          {Kind::Message5031, {}},
          {Kind::Message5030, {4, 0}},
          {Kind::Message5030, {14, 0}},
          {Kind::Message5030, {8, 0}},
      };
      for (const auto& [kind, payload] : sequence) {
        if (auto sent = co_await send_gfdi_message(link, kind, 0, payload); !sent) {
          co_return std::unexpected(std::move(sent.error()));
        }
      }
      // Set only after all five writes went through, because converse takes this flag as proof
      // that the handshake is complete.
      link.device_information_answered = true;
      co_return true;
    }
    case Kind::CurrentTimeRequest: {
      auto sent = co_await send_gfdi_message(link, Kind::Response, 0, build_current_time_reply(fit_epoch_now(*link.clock)));
      if (!sent) co_return std::unexpected(std::move(sent.error()));
      co_return true;
    }
    case Kind::Message5101: {
      // The value sits in bytes 1 to 4, after one skipped byte, hence the minimum of five: 00 44
      // 33 22 11 echoes 0x11223344, while a shorter payload echoes 0.
      const std::uint32_t value = message.payload.size() >= 5 ? u32_at(message.payload, 1) : 0;
      auto sent = co_await send_gfdi_message(link, Kind::Response, 0, build_echo_reply(value));
      if (!sent) co_return std::unexpected(std::move(sent.error()));
      co_return true;
    }
    default: {
      // Any other kind is acknowledged under its own id, so messages this code has no use for
      // still get a reply.
      auto sent = co_await send_gfdi_message(link, Kind::Response, 0, build_acknowledgement(message.kind, message.id));
      if (!sent) co_return std::unexpected(std::move(sent.error()));
      co_return true;
    }
  }
}

namespace {

// Every notification of the watch lands in the queue, in order. A watch that sends faster than the
// link is read ends the queue once, with a warning.
asio::awaitable<LinkResult<>> subscribe_notifications(commands::BleContext& context, ble::Producer<Bytes> producer) {
  auto looking_up = commands::get_ble_handler(context);
  auto handler = co_await std::move(looking_up);
  if (!handler) co_return std::unexpected(std::move(handler.error()));
  // The handler outlives this coroutine, so the flag is shared with it. The atomic exchange lets
  // just one overflowing push write the warning.
  auto warned = std::make_shared<std::atomic<bool>>(false);
  // The handler takes over the only producer. When the subscription drops the handler, the queue
  // ends and readers get the closed error instead of waiting on.
  ble::NotificationHandler forward = [producer = std::move(producer), warned](Bytes value) {
    if (producer.push(std::move(value)) == ble::Pushed::Overflowed && !warned->exchange(true)) {
      shell::log::log_warn(kLogTarget, fmt::format("[garmin] notification queue full ({} packets unread): link closed",
                                                   kNotificationBounds.items));
    }
  };
  auto subscribing = (*handler)->subscribe(std::string(kWatchNotify), std::string(kWatchService), std::move(forward));
  auto subscribed = co_await std::move(subscribing);
  if (!subscribed) co_return std::unexpected(std::move(subscribed.error().text));
  co_return LinkResult<>{};
}

// Registers GFDI: only control frames are looked at, for 10 s in waits of 5 s.
asio::awaitable<LinkResult<>> register_gfdi(WatchLink& link) {
  const Bytes register_gfdi(kRegisterGfdiRequest.begin(), kRegisterGfdiRequest.end());
  if (auto written = co_await write_to_watch(link, register_gfdi); !written) co_return written;
  // Checked only between waits. A silent watch therefore fails after 5 s with the wait's own
  // timeout, and this limit matters when unrelated packets keep arriving. A wait begun just before
  // 10 s may run on to nearly 15 s.
  const auto registration = ble::Deadline::after(*link.clock, 10s);
  for (;;) {
    if (registration.has_passed(*link.clock)) {
      co_return std::unexpected("Timed out waiting for GFDI register response");
    }
    auto packet = co_await await_notification(link, 5s);
    if (!packet) co_return std::unexpected(std::move(packet.error()));
    // Control frames start with 0. Packets on another handle, such as leftovers of an earlier
    // session, are passed over.
    if (packet->empty() || (*packet)[0] != 0) continue;
    const auto frame = parse_control_frame(*packet);
    if (!frame) continue;
    const auto* response = std::get_if<RegisterResponse>(&*frame);
    if (!response || response->service != 1) continue;
    // A refusal ends the registration at once; it is not retried.
    if (response->status != 0) {
      co_return std::unexpected(fmt::format("GFDI register rejected (status {})", response->status));
    }
    link.rx.gfdi_handle = response->handle;
    shell::log::log_info(kLogTarget, fmt::format("[garmin] GFDI registered on handle {}", response->handle));
    co_return LinkResult<>{};
  }
}

// Answers the watch for at most 20 s, in waits of 3 s; it succeeds once DeviceInformation was answered.
asio::awaitable<LinkResult<>> converse(WatchLink& link) {
  const auto conversation = ble::Deadline::after(*link.clock, 20s);
  for (;;) {
    if (conversation.has_passed(*link.clock)) {
      if (link.device_information_answered) co_return LinkResult<>{};
      co_return std::unexpected("Handshake did not complete (device never sent DeviceInformation)");
    }
    auto event = co_await read_gfdi_frames(link, 3s);
    if (!event) {
      // Silence is the normal end once DeviceInformation has been answered. Before that, the read
      // error becomes the handshake's error, so a mute watch fails after 3 s and not after 20 s.
      if (link.device_information_answered) co_return LinkResult<>{};
      co_return std::unexpected(std::move(event.error()));
    }
    const auto* message = std::get_if<GfdiMessage>(&*event);
    if (!message) continue;
    auto answered = co_await answer_watch_message(link, *message);
    // A failed write ends the conversation even when DeviceInformation was already answered.
    if (!answered) co_return std::unexpected(std::move(answered.error()));
  }
}

}  // namespace

asio::awaitable<LinkResult<WatchLink>> gfdi_handshake(commands::BleContext& context) {
  const std::shared_ptr<shell::Clock> clock = context.clock;
  auto queue = ble::make_bounded_queue<Bytes>(kNotificationBounds);
  auto subscribing = subscribe_notifications(context, std::move(queue.producer));
  if (auto subscribed = co_await std::move(subscribing); !subscribed) {
    co_return std::unexpected(std::move(subscribed.error()));
  }
  co_await clock->sleep_for(500ms);
  WatchLink link{&context, clock, {}, std::move(queue.receiver), 1, false};
  // Anything that arrived during the 500 ms after subscribing predates this handshake.
  discard_queued(link);
  const Bytes close_all(kCloseAllRequest.begin(), kCloseAllRequest.end());
  if (auto written = co_await write_to_watch(link, close_all); !written) co_return std::unexpected(written.error());
  co_await clock->sleep_for(200ms);
  // Must come before the registration is written: a register response left in the queue would be
  // taken for the answer to the new request, and its handle stored.
  discard_queued(link);
  if (auto registered = co_await register_gfdi(link); !registered) co_return std::unexpected(registered.error());
  if (auto conversed = co_await converse(link); !conversed) co_return std::unexpected(conversed.error());
  // Only the receiving end moves with the link. The producer stays in the subscription, so packets
  // keep arriving for the new owner.
  co_return std::move(link);
}

}  // namespace benthorix::computers::garmin::protocol
