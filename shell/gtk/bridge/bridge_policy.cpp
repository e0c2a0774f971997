/*
 * Decides which messages of the web view become calls. `accept_call` checks the page's origin, the
 * message's shape, the key and the command name in that order, and the first failure picks the
 * refusal text.
 */
#include "shell/gtk/bridge/bridge_policy.hpp"

#include <fmt/format.h>

namespace benthorix::shell::bridge {

std::string app_url(std::string_view page) { return fmt::format("{}://{}/{}", kAppScheme, kAppHost, page); }

bool is_app_origin(std::string_view uri) {
  const std::string prefix = fmt::format("{}://{}", kAppScheme, kAppHost);
  if (!uri.starts_with(prefix)) return false;
  const std::string_view rest = uri.substr(prefix.size());
  // The prefix alone would also accept "localhost.evil.test" and "localhost:8080"; there the rest
  // begins with "." or ":" and is refused.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::expected<BridgeCall, std::string_view> accept_call(const nlohmann::json& message,
                                                        std::string_view top_frame_uri, const InvokeKey& key) {
  if (!is_app_origin(top_frame_uri)) return std::unexpected(kRefusedOrigin);
  if (!message.is_object()) return std::unexpected(kRefusedShape);
  const auto sent_key = message.find("key");
  // The string test must come before get_ref, which throws on a value of another type.
  if (sent_key == message.end() || !sent_key->is_string() || !key.matches(sent_key->get_ref<const std::string&>())) {
    return std::unexpected(kRefusedKey);
  }
  const auto name = message.find("cmd");
  if (name == message.end() || !name->is_string()) return std::unexpected(kRefusedShape);
  BridgeCall call{name->get<std::string>(), nlohmann::json::object()};
  // Any args other than null are passed on unchanged, whatever their JSON type.
  if (const auto args = message.find("args"); args != message.end() && !args->is_null()) call.args = *args;
  return call;
}

}  // namespace benthorix::shell::bridge
