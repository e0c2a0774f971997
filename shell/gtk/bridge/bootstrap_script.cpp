/*
 * Builds the JavaScript that defines the page's window properties by filling values into fmt
 * templates. Each value is dumped as JSON first, so it lands in the script as an escaped literal
 * and not as raw text. Doubled braces in the templates come out as single ones.
 */
#include "shell/gtk/bridge/bootstrap_script.hpp"

#include <fmt/format.h>

#include "shell/gtk/bridge/bridge_policy.hpp"

namespace benthorix::shell::bridge {

namespace {

// {0}: the origin as a JSON string, {1}: the handler name, {2}: the key as a JSON string.
constexpr std::string_view kBootstrapTemplate = R"js((() => {{
  if (window.top !== window || window.location.origin !== {0}) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers[{1}];
  if (!handler) return;
  const key = {2};
  const post = handler.postMessage.bind(handler);
  const invoke = (cmd, args) =>
    post({{ key, cmd, args: args === undefined ? {{}} : args }}).catch((error) => {{
      throw typeof error === "string" ? error : (error && error.message) || String(error);
    }});
  Object.defineProperty(window, "__BENTHORIX_IPC__", {{
    value: Object.freeze({{ invoke }}), writable: false, configurable: false, enumerable: false
  }});
}})();
)js";

}  // namespace

std::string bootstrap_script(const InvokeKey& key) {
  // Uses the same scheme and host constants as `is_app_origin`, so the script's own origin test
  // and the check on arriving calls change together.
  const nlohmann::json origin = fmt::format("{}://{}", kAppScheme, kAppHost);
  const nlohmann::json handler = std::string(kMessageHandler);
  const nlohmann::json key_text = key.text();
  return fmt::format(kBootstrapTemplate, origin.dump(), handler.dump(), key_text.dump());
}

std::string os_info_script(const nlohmann::json& os_info) {
  // Braces inside the dumped object are harmless, since fmt does not scan arguments for
  // placeholders.
  return fmt::format(
      "Object.defineProperty(window, \"__BENTHORIX_OS__\", {{ value: Object.freeze({}), writable: false }});\n",
      os_info.dump());
}

std::string api_base_url_script(std::string_view origin) {
  // The dump adds the quotes around the origin; text that is not valid UTF-8 makes it throw.
  return fmt::format(
      "Object.defineProperty(window, \"__BENTHORIX_API_BASE_URL__\", {{ value: {}, writable: false }});\n",
      nlohmann::json(std::string(origin)).dump());
}

}  // namespace benthorix::shell::bridge
