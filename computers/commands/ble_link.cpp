/*
 * Gets the plug-in's handler and brings a link up over it. connect_device takes DEVICE_LOCK and
 * runs ensure_shearwater_connected, which gets the handler, drops a link to another device, scans
 * through collect_discovery and connects. connection_status just looks at the handler slot. The
 * locks nest in one order, DEVICE_LOCK and then BLE_INIT_LOCK, and the second is free again before
 * the scan starts. Errors travel as text up to the command's answer.
 */
#include "computers/commands/ble_link.hpp"

#include <optional>
#include <utility>

#include <fmt/format.h>

#include "computers/ble/deadline.hpp"
#include "shell/core/log/logger.hpp"

namespace benthorix::computers::commands {
namespace {

using namespace std::chrono_literals;

void log_line(std::string_view message) { shell::log::log_info(kCommandsTarget, message); }

// What the blocking creation job reports: whether the plug-in was created, and a registration error.
struct Creation {
  // Stays false when create_ble_plugin fails; the registration is then not tried.
  bool is_created = false;
  std::optional<std::string> registration_error;
};

// The lists go into a shared vector rather than a return value, so those received before a
// deadline cuts this coroutine off are still there for the caller.
asio::awaitable<void> receive_all(std::shared_ptr<ble::Receiver<ble::DeviceList>> receiver,
                                  std::shared_ptr<std::vector<ble::DeviceList>> received) {
  for (;;) {
    auto list = co_await receiver->receive();
    if (!list) co_return;
    received->push_back(std::move(*list));
  }
}

}  // namespace

asio::awaitable<HandlerResult> get_ble_handler(BleContext& context) {
  // With a handler stored, neither the lock nor a blocking job is needed.
  if (auto handler = context.handlers.lookup()) co_return std::move(*handler);
  auto locking = context.init_lock.get().lock();
  auto lock = co_await std::move(locking);
  // A caller that waited for the lock may find the handler stored by the one before it; without
  // this second look it would create another plug-in.
  if (auto handler = context.handlers.lookup()) co_return std::move(*handler);
  auto app = context.app_handle ? context.app_handle() : nullptr;
  if (!app) co_return std::unexpected(std::string("Bluetooth is not ready yet"));
  // Creation blocks while the adapter is set up, so it runs on the blocking pool; it stores the
  // handler before the registration, which may still fail.
  auto job = [app, &context]() -> Creation {
    // The job owns a copy of app but holds context by reference, so the context must outlive the
    // job.
    auto plugin = ble::create_ble_plugin(app, context.handlers, context.backend);
    if (!plugin) return Creation{};
    auto registered = app->register_plugin(std::move(*plugin));
    if (!registered) return Creation{true, std::move(registered.error())};
    return Creation{true, std::nullopt};
  };
  auto outcome = co_await shell::run_blocking(context.jobs, std::move(job));
  // An empty outcome means that the job gave no result, as when the creation threw; it gets the
  // same text as a failed creation.
  if (!outcome || !outcome->is_created) co_return std::unexpected(std::string("Bluetooth is unavailable on this device"));
  if (outcome->registration_error) co_return std::unexpected(std::move(*outcome->registration_error));
  co_return context.handlers.lookup();
}

bool ble_link_is_up(BleContext& context, std::string_view address) {
  auto handler = context.handlers.lookup();
  if (!handler) return false;
  ble::BleCentral& central = **handler;
  if (!central.is_connected()) return false;
  auto device = central.connected_device();
  // A connected central that names no device counts as down, as there is no address to compare.
  if (!device) return false;
  return device->address.size() == address.size() && device->address == address;
}

asio::awaitable<std::expected<std::vector<ble::DeviceList>, std::string>> collect_discovery(
    ble::BleCentral& central, shell::Clock& clock, std::size_t capacity, std::uint64_t duration_ms,
    ble::ScanFilter filter) {
  auto channel = ble::make_channel<ble::DeviceList>(capacity);
  auto receiver = std::make_shared<ble::Receiver<ble::DeviceList>>(std::move(channel.receiver));
  std::optional<ble::Sender<ble::DeviceList>> sender(std::move(channel.sender));
  // Every awaited call is named first: g++ 12 destroys temporaries of a co_await expression twice.
  auto discovering = central.discover(std::move(sender), duration_ms, std::move(filter), false);
  auto started = co_await std::move(discovering);
  if (!started) co_return std::unexpected(std::move(started.error().text));
  // A scan that never drops its sender is cut at its last cycle's time plus a margin.
  const auto bound = ble::Deadline::after(clock, std::chrono::milliseconds((duration_ms / 200) * 200) + 2s);
  auto received = std::make_shared<std::vector<ble::DeviceList>>();
  auto receiving = receive_all(receiver, received);
  auto bounded = ble::with_deadline(clock, bound, std::move(receiving));
  (void)co_await std::move(bounded);
  // Runs after a scan that closed by itself too. Neither its result nor the deadline's is looked
  // at, so a cut-off scan still returns its lists as a success.
  auto stopping = central.stop_discovery();
  (void)co_await std::move(stopping);
  co_return std::move(*received);
}

asio::awaitable<LinkResult> ensure_shearwater_connected(BleContext& context, const std::string& address) {
  auto looking_up = get_ble_handler(context);
  auto handler = co_await std::move(looking_up);
  if (!handler) co_return std::unexpected(std::move(handler.error()));
  std::shared_ptr<ble::BleCentral> central = std::move(*handler);
  if (central->is_connected()) {
    if (ble_link_is_up(context, address)) {
      log_line(fmt::format("[ble] already connected to {}", address));
      co_return LinkResult{};
    }
    log_line(fmt::format("[ble] connected elsewhere; disconnecting before {}", address));
    auto disconnecting = central->disconnect();
    // The outcome is dropped: a disconnect that fails or hangs does not prevent the new connect,
    // and the limit keeps it from holding DEVICE_LOCK for good.
    auto bounded = ble::with_deadline(*context.clock, ble::Deadline::after(*context.clock, kDisconnectLimit),
                                      std::move(disconnecting));
    (void)co_await std::move(bounded);
    auto settling = context.clock->sleep_for(300ms);
    co_await std::move(settling);
  }
  log_line(fmt::format("[ble] scanning for {}", address));
  ble::ScanFilter filter = ble::OneService{std::string(kShearwaterService)};
  auto scanning = collect_discovery(*central, *context.clock, 16, 5000, std::move(filter));
  auto seen = co_await std::move(scanning);
  // Only a scan that cannot start ends the attempt. The lists are not searched for the address, so
  // the connect is tried even when nothing was seen.
  if (!seen) co_return std::unexpected(std::move(seen.error()));
  log_line(fmt::format("[ble] scan complete, connecting to {}", address));
  auto connecting = central->connect(address);
  auto connected = co_await std::move(connecting);
  if (!connected) co_return std::unexpected(std::move(connected.error().text));
  co_return LinkResult{};
}

// The address is taken by value because ensure_shearwater_connected refers to it across its waits;
// it has to live in this coroutine's frame.
asio::awaitable<shell::CommandAnswer> connect_device(BleContext& context, std::string address) {
  log_line(fmt::format("[ble] connect_device - acquiring lock for {}", address));
  auto locking = context.device_lock.get().lock();
  // Held until this coroutine ends, on the failure path as well.
  auto lock = co_await std::move(locking);
  auto linking = ensure_shearwater_connected(context, address);
  auto linked = co_await std::move(linking);
  if (!linked) co_return shell::CommandAnswer::failure(std::move(linked.error()));
  log_line(fmt::format("[ble] connect_device - connected to {}", address));
  co_return shell::CommandAnswer::ok("null");
}

asio::awaitable<shell::CommandAnswer> connection_status(BleContext& context, std::string address) {
  const bool is_up = ble_link_is_up(context, address);
  log_line(fmt::format("[ble] connection_status({}) \u2192 {}", address, is_up));
  co_return shell::CommandAnswer::ok(is_up ? "true" : "false");
}

}  // namespace benthorix::computers::commands
