/*
 * Turns command calls into typed arguments and hands them to the code that does the Bluetooth
 * work. Each command has two layers: a run_ coroutine that works on the context it is given, and a
 * thin wrapper with the dispatcher's signature that supplies process_ble_context(). A bad argument
 * ends the call as a failed answer before the context is used, so it takes no lock and creates no
 * plug-in.
 */
#include "computers/commands/device_commands.hpp"

#include <expected>

#include "computers/commands/ble_link.hpp"
#include "computers/commands/scan.hpp"
#include "computers/garmin/garmin_commands.hpp"
#include "computers/shearwater/shearwater_commands.hpp"
#include "engine/input/value_readers.hpp"
#include "shell/core/dispatch/command_args.hpp"

namespace benthorix::computers::commands {

using shell::CommandAnswer;
using shell::Invocation;

// The coroutine holds context and call by reference, so both must live until it has finished. The
// address is moved on as a string of its own and does not depend on call.
asio::awaitable<CommandAnswer> run_connect_device(BleContext& context, const Invocation& call) {
  auto address = shell::read_arg(call, "address", engine::input::read_string);
  if (!address) co_return CommandAnswer::failure(std::move(address.error()));
  // The awaitable is named before it is awaited, for the g++ 12 reason given in ble_link.cpp; the
  // other run_ functions follow the same pattern.
  auto running = connect_device(context, std::move(*address));
  co_return co_await std::move(running);
}

asio::awaitable<CommandAnswer> run_connection_status(BleContext& context, const Invocation& call) {
  auto address = shell::read_arg(call, "address", engine::input::read_string);
  if (!address) co_return CommandAnswer::failure(std::move(address.error()));
  auto running = connection_status(context, std::move(*address));
  co_return co_await std::move(running);
}

asio::awaitable<CommandAnswer> run_get_manifest(BleContext& context, const Invocation& call) {
  auto address = shell::read_arg(call, "address", engine::input::read_string);
  if (!address) co_return CommandAnswer::failure(std::move(address.error()));
  auto running = shearwater::get_manifest(context, std::move(*address));
  co_return co_await std::move(running);
}

asio::awaitable<CommandAnswer> run_download_dive(BleContext& context, const Invocation& call) {
  auto address = shell::read_arg(call, "address", engine::input::read_string);
  if (!address) co_return CommandAnswer::failure(std::move(address.error()));
  // Read after the address, so a call with both arguments wrong reports the address.
  auto record_address = shell::read_arg(call, "recordAddress", engine::input::read_list<engine::input::read_u8>);
  if (!record_address) co_return CommandAnswer::failure(std::move(record_address.error()));
  auto running = shearwater::download_dive(context, std::move(*address), std::move(*record_address));
  co_return co_await std::move(running);
}

namespace {

// timeoutMs as an unsigned 64-bit integer, refused above the longest scan; before any log line or lock.
std::expected<std::uint64_t, std::string> read_scan_timeout(const Invocation& call) {
  auto timeout = shell::read_arg(call, "timeoutMs", engine::input::read_u64);
  if (!timeout) return std::unexpected(std::move(timeout.error()));
  // A value here is the text of the refusal; an empty result means that the timeout is accepted.
  if (auto refused = refuse_scan_timeout(*timeout)) return std::unexpected(std::move(*refused));
  return *timeout;
}

}  // namespace

asio::awaitable<CommandAnswer> run_scan_all_computers(BleContext& context, const Invocation& call) {
  auto timeout = read_scan_timeout(call);
  // Covers both an unreadable timeout and one that is too long, as read_scan_timeout reports them
  // in the same way.
  if (!timeout) co_return CommandAnswer::failure(std::move(timeout.error()));
  auto running = scan_all_computers(context, *timeout);
  co_return co_await std::move(running);
}

asio::awaitable<CommandAnswer> run_scan_for_computers(BleContext& context, const Invocation& call) {
  auto timeout = read_scan_timeout(call);
  if (!timeout) co_return CommandAnswer::failure(std::move(timeout.error()));
  auto running = scan_for_computers(context, *timeout);
  co_return co_await std::move(running);
}

asio::awaitable<CommandAnswer> run_disconnect_computer(BleContext& context, const Invocation& call) {
  (void)call;  // no arguments
  // With no argument to read, this command has no failure path of its own; the answer is whatever
  // disconnect_computer gives.
  auto running = shearwater::disconnect_computer(context);
  co_return co_await std::move(running);
}

namespace {

// A plain function, not a coroutine: it returns the awaitable of run_connect_device, which still
// refers to call, so the caller must keep the invocation until that awaitable has finished. The
// context is fetched when the command is called, not when it is registered. The wrappers below
// work alike.
asio::awaitable<CommandAnswer> connect_device_command(const Invocation& call) {
  return run_connect_device(process_ble_context(), call);
}
asio::awaitable<CommandAnswer> connection_status_command(const Invocation& call) {
  return run_connection_status(process_ble_context(), call);
}

asio::awaitable<CommandAnswer> get_manifest_command(const Invocation& call) {
  return run_get_manifest(process_ble_context(), call);
}

asio::awaitable<CommandAnswer> download_dive_command(const Invocation& call) {
  return run_download_dive(process_ble_context(), call);
}

asio::awaitable<CommandAnswer> scan_all_computers_command(const Invocation& call) {
  return run_scan_all_computers(process_ble_context(), call);
}
asio::awaitable<CommandAnswer> scan_for_computers_command(const Invocation& call) {
  return run_scan_for_computers(process_ble_context(), call);
}
asio::awaitable<CommandAnswer> disconnect_computer_command(const Invocation& call) {
  return run_disconnect_computer(process_ble_context(), call);
}

}  // namespace

// These strings are the names by which callers reach the commands, so changing one breaks callers
// that use the old name.
void register_device_commands(shell::Dispatcher& dispatcher) {
  dispatcher.add_async("connect_device", connect_device_command);
  dispatcher.add_async("connection_status", connection_status_command);
  dispatcher.add_async("get_manifest", get_manifest_command);
  dispatcher.add_async("download_dive", download_dive_command);
  dispatcher.add_async("scan_all_computers", scan_all_computers_command);
  dispatcher.add_async("scan_for_computers", scan_for_computers_command);
  dispatcher.add_async("disconnect_computer", disconnect_computer_command);
  // The Garmin commands add themselves to the same dispatcher, so one call of this function
  // registers both vendors.
  garmin::register_garmin_commands(dispatcher);
}

}  // namespace benthorix::computers::commands
