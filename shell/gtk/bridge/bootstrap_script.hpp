#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/gtk/bridge/invoke_key.hpp"

namespace benthorix::shell::bridge {

// The script placed at document start in the top frame of every page. On a page of the own origin
// it defines window.__BENTHORIX_IPC__.invoke(cmd, args), which posts {key, cmd, args} to the
// message handler and resolves with the JSON answer or rejects with the message text.
std::string bootstrap_script(const InvokeKey& key);

// The OS-information plugin's page data, as window.__BENTHORIX_OS__.
std::string os_info_script(const nlohmann::json& os_info);

// Defines window.__BENTHORIX_API_BASE_URL__, the service origin the page uses instead of its own rule.
std::string api_base_url_script(std::string_view origin);

}  // namespace benthorix::shell::bridge
