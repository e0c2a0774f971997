/*
 * Turns settings into the application context and refuses settings that are malformed. The flow
 * starts at runtime_settings, which lays environment overrides over the compiled values without
 * checking the update endpoint. The result goes to generate_context, which validates the settings
 * first, then fills in identity, the main window and plugin settings, and last proves that the two
 * pages can be served. The lookups on AppContext read back what was filled in there. Failures
 * travel as sentences in the error side of the result.
 */
#include "shell/gtk/config/app_context.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "shell/core/log/logger.hpp"
#include "shell/gtk/config/api_base_url.hpp"
#include "shell/update/fetch_address.hpp"

namespace benthorix::shell::config {

namespace {

bool is_reverse_domain(std::string_view id) {
  // The emptiness test comes first because front() and back() need at least one character.
  if (id.empty() || id.front() == '.' || id.back() == '.' || id.find("..") != std::string_view::npos) return false;
  // Two dots mean three labels or more: "org.example.app" passes and "example.app" does not.
  if (std::ranges::count(id, '.') < 2) return false;
  return std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  });
}

// Upper-case letters and colons are refused, so a host with a port such as "a.test:80" fails.
bool is_hostname(std::string_view host) {
  return !host.empty() && std::ranges::all_of(host, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  });
}

bool is_base64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return false;
  const auto padding = text.find('=');
  if (padding != std::string_view::npos) {
    // Padding is one or two "=" at the very end. In "QUI=" it starts at index 3 and has length 1;
    // in "A===" it has length 3 and is refused.
    if (text.size() - padding > 2 || text.substr(padding).find_first_not_of('=') != std::string_view::npos)
      return false;
  }
  return std::ranges::all_of(text.substr(0, padding), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
  });
}

// Stops at the first bad setting, so the error names one problem even when there are several.
std::expected<void, std::string> check_settings(const ContextSettings& s) {
  if (!is_reverse_domain(s.identifier)) {
    return std::unexpected(fmt::format("the application identifier \"{}\" is not a reverse-domain name", s.identifier));
  }
  if (!is_hostname(s.web_app_host)) {
    return std::unexpected(fmt::format("the web-app host \"{}\" is not a host name", s.web_app_host));
  }
  // The tests' loopback feed is admitted in test builds only, as the updater admits it.
  const std::string_view endpoint = s.update_endpoint;
  if (!endpoint.ends_with(kUpdateEndpointSuffix) ||
      !update::read_fetch_address(endpoint, update::build_admits_loopback())) {
    // The suffix goes in as an argument, not as part of the format string, so its double braces
    // are printed as they are.
    return std::unexpected(fmt::format("the update endpoint \"{}\" is not an https URL ending \"{}\"",
                                       s.update_endpoint, kUpdateEndpointSuffix));
  }
  if (!is_base64(s.update_pubkey)) return std::unexpected(std::string("the update public key is not base64 text"));
  return {};
}

}  // namespace

ContextSettings runtime_settings(const std::function<const char*(const char*)>& getenv) {
  ContextSettings settings = build_settings();
  // A variable set to the empty string counts as unset and keeps the compiled endpoint.
  if (const char* endpoint = getenv("BENTHORIX_UPDATE_ENDPOINT"); endpoint != nullptr && *endpoint != '\0') {
    settings.update_endpoint = endpoint;
  }
#ifdef BENTHORIX_TEST_HOOKS
  // Test hooks only: where the page's requests (and its bearer token) go, so that desktop tests
  // reach a fake service. Never taken from the page, its storage or a deep link.
  if (const char* base = getenv("BENTHORIX_API_BASE_URL"); base != nullptr && *base != '\0') {
    // A refused value leaves api_base_url as build_settings made it, empty, and start-up goes on
    // with a warning.
    if (auto origin = read_api_base_url_override(base)) {
      settings.api_base_url = std::move(*origin);
    } else {
      log::log_warn("benthorix_lib", "[app] BENTHORIX_API_BASE_URL ignored: not an http or https origin without a path");
    }
  }
#endif
  return settings;
}

// A missing key or an entry of another shape adds nothing, so the result may be empty but the call
// does not fail.
std::vector<std::string> AppContext::deep_link_schemes() const {
  std::vector<std::string> schemes;
  const auto desktop = plugin_settings.find("deep-link");
  if (desktop == plugin_settings.end()) return schemes;
  const auto found = desktop->find("desktop");
  if (found == desktop->end()) return schemes;
  // One protocol or a list of protocols, each with its schemes.
  const auto add = [&](const nlohmann::json& protocol) {
    if (const auto list = protocol.find("schemes"); list != protocol.end() && list->is_array()) {
      for (const auto& scheme : *list) {
        if (scheme.is_string()) schemes.push_back(scheme.get<std::string>());
      }
    }
  };
  if (found->is_array()) {
    for (const auto& protocol : *found) add(protocol);
  } else if (found->is_object()) {
    add(*found);
  }
  return schemes;
}

// The pointer refers to an element of `windows` and is good only while that vector is neither
// changed nor destroyed.
const WindowConfig* AppContext::window(std::string_view label) const {
  const auto found = std::ranges::find(windows, label, &WindowConfig::label);
  return found == windows.end() ? nullptr : &*found;
}

std::expected<AppContext, std::string> generate_context(const ContextSettings& settings,
                                                        std::span<const assets::EmbeddedAsset> embedded) {
  if (auto checked = check_settings(settings); !checked) return std::unexpected(checked.error());
  AppContext context;
  context.product_name = std::string(kProductName);
  context.version = BENTHORIX_VERSION;
  context.identifier = settings.identifier;
  context.dev_url = settings.dev_url;
  context.api_base_url = settings.api_base_url;
  // The window starts hidden although it is maximized, so something has to show it later.
  context.windows.push_back(WindowConfig{.label = "main",
                                         .url = "index.html",
                                         .title = context.product_name,
                                         .width = 1000,
                                         .height = 600,
                                         .maximized = true,
                                         .visible = false});
  context.plugin_settings = {
      {"deep-link",
       {{"desktop", {{"schemes", {"benthorix"}}}},
        {"mobile",
         {{{"appLink", true},
           {"host", settings.web_app_host},
           {"path", {"/"}},
           {"pathPrefix",
            {"/plans", "/courses", "/dives", "/reviews", "/tools", "/chat", "/notifications", "/logs", "/post-dive"}},
           {"scheme", {"https"}}}}}}},
      {"updater", {{"endpoints", {settings.update_endpoint}}, {"pubkey", settings.update_pubkey}}},
  };
  context.assets = assets::AssetTable(embedded);
  // Serving both pages here turns a bad asset into a start-up error instead of a blank window.
  // NotFound is reported as missing, and other errors as damaged.
  for (const std::string_view page : {"/index.html", "/splashscreen.html"}) {
    const auto served = context.assets.serve(page);
    if (!served) {
      return std::unexpected(fmt::format("the embedded page {} is {}", page,
                                         served.error() == assets::AssetError::NotFound ? "missing" : "damaged"));
    }
  }
  return context;
}

}  // namespace benthorix::shell::config
