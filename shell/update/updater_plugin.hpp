#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "shell/core/instance/deep_link.hpp"
#include "shell/core/plugins/plugin.hpp"
#include "shell/core/runtime/blocking_jobs.hpp"
#include "shell/update/package_fetch.hpp"
#include "shell/update/update_offer.hpp"

namespace benthorix::shell::update {

// The window event that reports a download: {id, event: "Started" with `contentLength` (or null),
// "Progress" with `chunkLength`, "Finished"}.
inline constexpr std::string_view kUpdaterProgressEvent = "updater://progress";

// Received bytes are reported in pieces of at least this size (the last one may be smaller), so
// that a large package does not send the window an event per network read.
inline constexpr std::size_t kProgressStepBytes = 256 * 1024;

// The updater plugin: "updater.check" asks the feed for a newer signed update and answers null or
// {id, version, notes}; "updater.download_and_install" {id} downloads that update, checks its size
// and digest, and replaces the executable with it. Both run on `jobs`, never on the caller's thread.
class UpdaterPlugin final : public plugins::Plugin {
 public:
  struct Settings {
    std::string endpoint;  // the feed's address pattern
    std::string public_key;  // the update key setting
    UpdateTarget target;
    std::filesystem::path executable;  // the file an update replaces
    bool admits_loopback = false;
    FetchLimits limits;
  };

  // `settings` is asked once, at set-up, when the configuration exists.
  UpdaterPlugin(std::function<Settings()> settings, EventSender send, BlockingJobs& jobs);

  std::string_view kind() const override { return "updater"; }
  std::expected<void, std::string> setup(plugins::PluginHost& host) override;
  bool call_async(std::string_view operation, const nlohmann::json& args,
                  std::shared_ptr<OnceResolver> reply) override;

 private:
  CommandAnswer check();
  CommandAnswer download_and_install(const std::string& id, const UpdateOffer& offer);

  std::function<Settings()> read_settings_;
  EventSender send_;
  BlockingJobs& jobs_;
  Settings settings_;
  std::expected<UpdateKey, std::string> key_ = std::unexpected(std::string("the updater is not set up"));
  std::mutex mutex_;
  std::map<std::string, UpdateOffer, std::less<>> offers_;
  int offers_made_ = 0;
  bool is_installing_ = false;
};

}  // namespace benthorix::shell::update
