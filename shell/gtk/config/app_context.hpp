#pragma once

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "shell/gtk/assets/asset_table.hpp"

namespace benthorix::shell::config {

// The settings the context is built from. Build-time CMake cache values; the update endpoint may
// be overridden at run time (BENTHORIX_UPDATE_ENDPOINT) to point a build at a staging feed, and in
// builds with test hooks the page's service origin (BENTHORIX_API_BASE_URL), e.g. a fake service.
struct ContextSettings {
  std::string identifier;
  std::string web_app_host;
  std::string update_endpoint;
  std::string update_pubkey;
  std::string dev_url;
  // Empty unless the run-time override named an accepted origin.
  std::string api_base_url;
};

// The values compiled into this build.
ContextSettings build_settings();

// The build's values with the run-time overrides that `getenv` finds applied.
ContextSettings runtime_settings(const std::function<const char*(const char*)>& getenv);

// A window the framework creates from the configuration, before the setup hook runs.
struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool visible = true;
};

// The application context: identity, windows, plugin settings and the embedded assets. The
// capability of window "main" is the table in permissions.hpp.
struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string dev_url;
  // The service origin handed to the page at start; empty: the page's own rule.
  std::string api_base_url;
  std::vector<WindowConfig> windows;
  nlohmann::json plugin_settings;  // keyed by plugin name: "deep-link", "updater"
  assets::AssetTable assets{{}};

  // The URL schemes of the deep-link plugin's desktop setting.
  std::vector<std::string> deep_link_schemes() const;
  const WindowConfig* window(std::string_view label) const;
};

inline constexpr std::string_view kProductName = "Benthorix";
inline constexpr std::string_view kUpdateEndpointSuffix = "/{{target}}/{{arch}}/{{current_version}}";

// Builds the context from settings and the asset table. Fails with a sentence naming the bad
// setting, or when a page the windows need is missing or damaged.
std::expected<AppContext, std::string> generate_context(const ContextSettings& settings,
                                                        std::span<const assets::EmbeddedAsset> assets);

}  // namespace benthorix::shell::config
