/*
 * Runs update checks and installs as jobs that send the reply themselves. A check fetches the
 * feed, verifies the offer with the key read at set-up and files it under a new id. An install
 * takes that offer out of the map, streams its package into a file beside the executable and then
 * puts it in place. The map, the id counter and the installing flag are shared between callers and
 * jobs, so they are touched under the mutex. Set-up has to come first, because both operations use
 * the settings it stores.
 */
#include "shell/update/updater_plugin.hpp"

#include <fmt/format.h>

#include "shell/core/log/logger.hpp"
#include "shell/update/package_install.hpp"

namespace benthorix::shell::update {

namespace {

constexpr std::string_view kTarget = "benthorix_lib::updater";
// The feed answers a few hundred bytes; anything past this is not an offer.
constexpr std::size_t kMaxFeedBytes = 64 * 1024;

// `what` goes to the log only; the caller gets the bare reason.
CommandAnswer failed(std::string what, std::string reason) {
  log::log_warn(kTarget, fmt::format("[update] {}: {}", what, reason));
  return CommandAnswer::failure(std::move(reason));
}

}  // namespace

UpdaterPlugin::UpdaterPlugin(std::function<Settings()> settings, EventSender send, BlockingJobs& jobs)
    : read_settings_(std::move(settings)), send_(std::move(send)), jobs_(jobs) {}

std::expected<void, std::string> UpdaterPlugin::setup(plugins::PluginHost&) {
  settings_ = read_settings_();
  // A bad key fails every check, not the start: the rest of the program works without updates.
  key_ = read_update_key(settings_.public_key);
  return {};
}

// False means the operation is unknown and `reply` was left untouched. True means it was answered
// here or will be by a job.
bool UpdaterPlugin::call_async(std::string_view operation, const nlohmann::json& args,
                               std::shared_ptr<OnceResolver> reply) {
  if (operation == "check") {
    jobs_.submit([this, reply] { reply->answer(check()); });
    return true;
  }
  if (operation != "download_and_install") return false;
  const auto id = args.is_object() ? args.find("id") : args.end();
  if (!args.is_object() || id == args.end() || !id->is_string()) {
    reply->answer(CommandAnswer::failure("updater.download_and_install needs a text `id`"));
    return true;
  }
  UpdateOffer offer;
  {
    // Lookup, flag and removal share one lock, so two calls with the same id cannot both take the
    // offer.
    const std::lock_guard lock(mutex_);
    const auto found = offers_.find(id->get<std::string>());
    if (found == offers_.end()) {
      reply->answer(CommandAnswer::failure(fmt::format("no update {} is on offer", id->get<std::string>())));
      return true;
    }
    // The offer is still in the map here, so a call refused for this reason can be repeated with
    // the same id later.
    if (is_installing_) {
      reply->answer(CommandAnswer::failure("an update is being installed already"));
      return true;
    }
    // One attempt per offer: after a failure the next launch checks again.
    offer = std::move(found->second);
    offers_.erase(found);
    is_installing_ = true;
  }
  jobs_.submit([this, reply, id = id->get<std::string>(), offer = std::move(offer)] {
    CommandAnswer answer = download_and_install(id, offer);
    {
      // Cleared before the reply goes out, so whoever receives the answer can start another
      // install at once.
      const std::lock_guard lock(mutex_);
      is_installing_ = false;
    }
    reply->answer(std::move(answer));
  });
  return true;
}

CommandAnswer UpdaterPlugin::check() {
  if (!key_) return failed("check failed", key_.error());
  const auto address = read_fetch_address(fill_update_endpoint(settings_.endpoint, settings_.target),
                                          settings_.admits_loopback);
  if (!address) return failed("check failed", address.error());
  const auto answer = fetch_text(*address, settings_.limits, kMaxFeedBytes);
  if (!answer) return failed("check failed", answer.error());
  if (answer->status == 204) return CommandAnswer::ok("null");
  if (answer->status != 200) return failed("check failed", fmt::format("the update feed answered HTTP {}", answer->status));
  auto offer = accept_offer(answer->body, settings_.target, *key_);
  if (!offer) return failed("check failed", offer.error());
  if (auto package = read_fetch_address(offer->url, settings_.admits_loopback); !package) {
    return failed("check failed", fmt::format("the package address {}", package.error()));
  }
  // Locked only after the fetch: a slow feed must not hold up call_async, which takes the same
  // mutex.
  const std::lock_guard lock(mutex_);
  // The counter starts at 0, so the first id is "update-1". Two checks that find the same version
  // give two ids.
  const std::string id = fmt::format("update-{}", ++offers_made_);
  const nlohmann::json handle = {{"id", id}, {"version", offer->version}, {"notes", offer->notes}};
  log::log_info(kTarget, fmt::format("[update] {} is on offer", offer->version));
  offers_.insert_or_assign(id, std::move(*offer));
  return CommandAnswer::ok(handle.dump());
}

CommandAnswer UpdaterPlugin::download_and_install(const std::string& id, const UpdateOffer& offer) {
  const auto address = read_fetch_address(offer.url, settings_.admits_loopback);
  if (!address) return failed("install failed", address.error());
  // Before any byte is fetched: a folder the user cannot write ends here.
  auto file = PackageFile::create_beside(settings_.executable);
  if (!file) return failed("install failed", file.error());
  const auto send = [this, &id](nlohmann::json event) {
    event["id"] = id;
    if (send_) send_(kUpdaterProgressEvent, event);
  };
  std::size_t unreported = 0;
  const auto report = [&] {
    if (unreported == 0) return;
    send({{"event", "Progress"}, {"chunkLength", unreported}});
    unreported = 0;
  };
  const PackageStream stream{
      .started =
          [&](std::optional<std::uint64_t> length) {
            send({{"event", "Started"}, {"contentLength", length ? nlohmann::json(*length) : nlohmann::json()}});
          },
      .received =
          [&](std::string_view bytes) -> std::expected<void, std::string> {
            if (auto written = file->write(bytes); !written) return written;
            // Counted only once written. If bytes came 4096 at a time, the 64th piece would reach
            // 262144 and send a report; 600000 bytes would give two such reports and a last one of
            // 75712.
            unreported += bytes.size();
            if (unreported >= kProgressStepBytes) report();
            return {};
          },
  };
  const auto fetched = fetch_package(*address, offer.size, settings_.limits, stream);
  // Sends the remainder even when the fetch failed, so the reported lengths add up to the bytes
  // written.
  report();
  if (!fetched) return failed("install failed", fetched.error());
  // Tells of the download only: the install below can still fail after this event.
  send({{"event", "Finished"}});
  if (auto installed = file->install(offer.size, offer.sha256); !installed) {
    return failed("install failed", installed.error());
  }
  log::log_info(kTarget, fmt::format("[update] {} installed at {}", offer.version, settings_.executable.string()));
  return CommandAnswer::ok("null");
}

}  // namespace benthorix::shell::update
