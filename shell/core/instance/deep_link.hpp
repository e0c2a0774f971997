#pragma once

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/plugins/plugin.hpp"

namespace benthorix::shell {

// The event that announces a new deep link; its payload is [url].
inline constexpr std::string_view kDeepLinkEvent = "deep-link://new-url";

// Sends an event with its JSON payload to every listener of every window.
using EventSender = std::function<void(std::string_view event, const nlohmann::json& payload)>;

// The script that dispatches `event` on a page's window as a CustomEvent whose `detail` is the
// payload, so that `window.addEventListener(event, ...)` hears it.
std::string event_script(std::string_view event, const nlohmann::json& payload);

// The deep link that a launch's argument list names: only a list of exactly the program path and
// one argument, a URL whose (lower-case) scheme is one of `schemes`. The URL in serialized form.
std::optional<std::string> deep_link_in(std::span<const std::string> args, std::span<const std::string> schemes);

// The deep-link plugin: holds the current deep link (none until the first arrives), answers the
// page's "deep_link.get_current" with [url] or null, and takes the program's own arguments as
// the first link when it is set up.
class DeepLinkPlugin final : public plugins::Plugin {
 public:
  // `schemes` is asked at set-up and on each hand-over, once the configuration exists.
  DeepLinkPlugin(std::vector<std::string> program_args, std::function<std::vector<std::string>()> schemes,
                 EventSender send);

  std::string_view kind() const override { return "deep_link"; }
  std::expected<void, std::string> setup(plugins::PluginHost& host) override;
  std::optional<CommandAnswer> call(std::string_view operation, const nlohmann::json& args) override;

  // When `args` name a deep link: replaces the current one with it and announces it, under the
  // lock so that announcements keep the order of the replacements. True when taken.
  bool take_over(std::span<const std::string> args);

  // The current deep link as a list of one URL, or nothing before the first.
  std::optional<std::vector<std::string>> current() const;

 private:
  std::vector<std::string> program_args_;
  std::function<std::vector<std::string>()> schemes_;
  EventSender send_;
  mutable std::mutex mutex_;
  std::optional<std::vector<std::string>> current_;
};

}  // namespace benthorix::shell
