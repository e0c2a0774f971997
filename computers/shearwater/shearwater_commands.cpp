#include "computers/shearwater/shearwater_commands.hpp"

#include <fmt/format.h>

#include "computers/ble/deadline.hpp"
#include "computers/commands/ble_link.hpp"
#include "computers/shearwater/err_text.hpp"
#include "computers/shearwater/manifest_entry.hpp"
#include "computers/shearwater/protocol/manifest_transfer.hpp"
#include "shell/core/log/logger.hpp"

namespace benthorix::computers::shearwater {
namespace {

using namespace std::chrono_literals;
using shell::CommandAnswer;

constexpr auto kManifestLimit = 40s;

void log_line(std::string_view message) { shell::log::log_info(commands::kCommandsTarget, message); }

asio::awaitable<SessionResult<std::vector<ManifestEntry>>> read_manifest(commands::BleContext& context,
                                                                        const ShearwaterSession& session) {
  auto fetching = fetch_manifest(context, session);
  auto raw = co_await std::move(fetching);
  if (!raw) co_return std::unexpected(std::move(raw.error()));
  std::vector<ManifestEntry> entries;
  entries.reserve(raw->size());
  for (const RawManifestEntry& entry : *raw) entries.push_back(parse_manifest_entry(entry));
  co_return entries;
}

}  // namespace

asio::awaitable<CommandAnswer> get_manifest(commands::BleContext& context, std::string address) {
  log_line(fmt::format("[ble] get_manifest - acquiring lock for {}", address));
  auto locking = context.device_lock.get().lock();
  auto lock = co_await std::move(locking);
  auto linking = commands::ensure_shearwater_connected(context, address);
  if (auto linked = co_await std::move(linking); !linked) co_return CommandAnswer::failure(std::move(linked.error()));
  log_line("[ble] get_manifest - connected, opening session");
  auto opening = open_shearwater_session(context);
  auto session = co_await std::move(opening);
  if (!session) co_return CommandAnswer::failure(std::move(session.error()));

  auto reading = read_manifest(context, *session);
  auto bounded = ble::with_deadline(*context.clock, ble::Deadline::after(*context.clock, kManifestLimit),
                                    std::move(reading));
  auto outcome = co_await std::move(bounded);
  SessionResult<std::vector<ManifestEntry>> entries =
      outcome ? std::move(*outcome) : std::unexpected(std::string("Manifest download timed out after 40 s"));
  auto closing = close_shearwater_session(context);
  (void)co_await std::move(closing);
  const std::size_t count = entries ? entries->size() : 0;
  log_line(fmt::format("[ble] get_manifest - done: {} entries (err={})", count,
                       err_text(entries ? std::nullopt : std::optional(entries.error()))));
  if (!entries) co_return CommandAnswer::failure(std::move(entries.error()));
  co_return CommandAnswer::ok(write_manifest(*entries));
}

}  // namespace benthorix::computers::shearwater
