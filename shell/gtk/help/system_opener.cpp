/*
 * Hands an address to GIO's default-handler launch and turns a GError into the error text of the
 * result.
 */
#include "shell/gtk/help/system_opener.hpp"

#include <gio/gio.h>

namespace benthorix::shell::help {

namespace {

class GioUrlOpener final : public UrlOpener {
 public:
  std::expected<void, std::string> open_url(const std::string& url) override {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
    // The message belongs to the GError, so it is copied before g_error_free releases it.
    std::string text = error != nullptr ? error->message : "the system could not open it";
    if (error != nullptr) g_error_free(error);
    return std::unexpected(std::move(text));
  }
};

}  // namespace

std::shared_ptr<UrlOpener> system_url_opener() { return std::make_shared<GioUrlOpener>(); }

}  // namespace benthorix::shell::help
