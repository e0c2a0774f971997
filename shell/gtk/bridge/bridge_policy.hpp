#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/gtk/bridge/invoke_key.hpp"

namespace benthorix::shell::bridge {

// The application's own scheme and host; its pages are served as benthorix-app://localhost/...
inline constexpr std::string_view kAppScheme = "benthorix-app";
inline constexpr std::string_view kAppHost = "localhost";
// The script-message handler the bootstrap script posts to.
inline constexpr std::string_view kMessageHandler = "benthorixInvoke";

// "benthorix-app://localhost/" followed by `page` ("index.html").
std::string app_url(std::string_view page);

// Whether `uri` is a page of the application's own scheme and host (exactly; no user part, no port).
bool is_app_origin(std::string_view uri);

// One accepted page call: the command (or "kind.operation" plugin call) and its JSON arguments.
struct BridgeCall {
  std::string name;
  nlohmann::json args;
};

// Texts of the refusals the page receives.
inline constexpr std::string_view kRefusedOrigin = "call refused: the page is not the application's own";
inline constexpr std::string_view kRefusedKey = "call refused: the call does not carry this start's invoke key";
inline constexpr std::string_view kRefusedShape = "call refused: a call is an object with a key, a command name and arguments";

// Checks one message of the script-message handler. `top_frame_uri` is the web view's current
// page. Accepts {key, cmd, args} from a page of the own origin with this start's key; absent or
// null args are an empty object.
std::expected<BridgeCall, std::string_view> accept_call(const nlohmann::json& message,
                                                        std::string_view top_frame_uri, const InvokeKey& key);

}  // namespace benthorix::shell::bridge
