#include "shell/gtk/config/app_context.hpp"

// The values come from CMake cache variables (shell/CMakeLists.txt), never from literals here.
namespace benthorix::shell::config {

ContextSettings build_settings() {
  return ContextSettings{
      .identifier = BENTHORIX_APP_IDENTIFIER,
      .web_app_host = BENTHORIX_WEB_APP_HOST,
      .update_endpoint = BENTHORIX_UPDATE_ENDPOINT,
      .update_pubkey = BENTHORIX_UPDATE_PUBKEY,
      .dev_url = BENTHORIX_DEV_URL,
      // Only a run-time override of a test build sets it.
      .api_base_url = {},
  };
}

}  // namespace benthorix::shell::config
