#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/core/command/app_handle.hpp"
#include "shell/core/instance/deep_link.hpp"
#include "shell/core/instance/single_instance.hpp"
#include "shell/core/plugins/plugin.hpp"

namespace benthorix::shell {

// The running instance's answer to a later launch: its one argument becomes the current deep
// link when it is one (announced to the page), then window "main" is un-minimized and focused,
// only when it is visible; a main window still hidden behind the splash is left alone. Never
// fails; the window's errors are ignored. `deep_links` may be null.
void handle_second_instance(command::AppHandle* app, DeepLinkPlugin* deep_links, std::vector<std::string> args,
                            std::string cwd);

// The single-instance plugin. At set-up it claims the user's instance socket for the
// configuration's identifier: the first launch keeps listening and passes every later launch to
// `on_second_instance` (on the listening thread); a later launch hands its working directory and
// arguments over and ends through `exit(0)` before any other plugin is set up. A failure (the
// socket of another user, no answer in time) stops the start-up with its text.
class SingleInstancePlugin final : public plugins::Plugin {
 public:
  struct Settings {
    std::function<std::string()> identifier;  // asked at set-up, once the configuration exists
    std::function<const char*(const char*)> getenv;
    LaunchRequest own_launch;
    InstanceServer::LaunchHandler on_second_instance;
    std::function<void(int)> exit;
    std::chrono::milliseconds handover_limit{10000};
  };

  explicit SingleInstancePlugin(Settings settings) : settings_(std::move(settings)) {}
  std::string_view kind() const override { return "single_instance"; }
  std::expected<void, std::string> setup(plugins::PluginHost& host) override;

  bool is_running_instance() const { return server_ != nullptr; }
  // The socket this running instance listens on; empty before set-up or in a later launch.
  std::filesystem::path socket_path() const { return server_ != nullptr ? socket_path_ : std::filesystem::path(); }

 private:
  Settings settings_;
  std::unique_ptr<InstanceServer> server_;
  std::filesystem::path socket_path_;
};

}  // namespace benthorix::shell
