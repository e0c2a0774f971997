/*
 * Recognizes a deep link in a program's arguments, remembers the latest one and announces it as an
 * event. The program's own start arguments and any passed to take_over later follow the same path,
 * and the page can ask for the stored link through `get_current`.
 */
#include "shell/core/instance/deep_link.hpp"

#include <algorithm>

#include "shell/core/instance/deep_link_url.hpp"

namespace benthorix::shell {

std::string event_script(std::string_view event, const nlohmann::json& payload) {
  // Both texts go in as JSON, which script reads as literals whatever they hold.
  return "window.dispatchEvent(new CustomEvent(" + nlohmann::json(std::string(event)).dump() +
         ", { detail: " + payload.dump() + " }));";
}

std::optional<std::string> deep_link_in(std::span<const std::string> args, std::span<const std::string> schemes) {
  // Only a program name followed by exactly one argument counts; any further argument means this
  // is no link.
  if (args.size() != 2) return std::nullopt;
  auto url = parse_deep_link_url(args[1]);
  if (!url || std::ranges::find(schemes, url->scheme) == schemes.end()) return std::nullopt;
  return std::move(url->href);
}

DeepLinkPlugin::DeepLinkPlugin(std::vector<std::string> program_args,
                               std::function<std::vector<std::string>()> schemes, EventSender send)
    : program_args_(std::move(program_args)), schemes_(std::move(schemes)), send_(std::move(send)) {}

std::expected<void, std::string> DeepLinkPlugin::setup(plugins::PluginHost&) {
  take_over(program_args_);
  return {};
}

bool DeepLinkPlugin::take_over(std::span<const std::string> args) {
  // The schemes are asked for on each call; without a provider the list is empty and no link is
  // accepted.
  const std::vector<std::string> schemes = schemes_ ? schemes_() : std::vector<std::string>{};
  auto url = deep_link_in(args, schemes);
  if (!url) return false;
  // Held through the send, so events go out in the order the links were stored. send_ must not
  // wait on a thread that calls current().
  const std::lock_guard lock(mutex_);
  current_ = std::vector<std::string>{*url};
  // A failure to send is the listeners' loss only: the page can still ask for the current link.
  if (send_) {
    try {
      send_(kDeepLinkEvent, nlohmann::json::array({*url}));
    } catch (...) {
    }
  }
  return true;
}

std::optional<std::vector<std::string>> DeepLinkPlugin::current() const {
  const std::lock_guard lock(mutex_);
  return current_;
}

std::optional<CommandAnswer> DeepLinkPlugin::call(std::string_view operation, const nlohmann::json&) {
  // An empty optional marks an unknown operation, whereas a known one without a link answers JSON
  // null.
  if (operation != "get_current") return std::nullopt;
  const auto links = current();
  return CommandAnswer::ok(links ? nlohmann::json(*links).dump() : "null");
}

}  // namespace benthorix::shell
