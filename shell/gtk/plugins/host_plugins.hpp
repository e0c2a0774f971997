#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "shell/core/plugins/plugin.hpp"

namespace benthorix::shell::plugins {

// The log plugin: Info and above, to standard output and to <log folder>/<product>.log, rotated at
// 40000 bytes. Setup installs the process-wide logger. Its page call "log.write" {level, message}
// logs under benthorix_lib::webview.
class LogPlugin final : public Plugin {
 public:
  LogPlugin(std::string product_name, std::function<const char*(const char*)> getenv);
  std::string_view kind() const override { return "log"; }
  std::expected<void, std::string> setup(PluginHost& host) override;
  std::optional<CommandAnswer> call(std::string_view operation, const nlohmann::json& args) override;

 private:
  std::string product_name_;
  std::function<const char*(const char*)> getenv_;
};

// The opener: links to other origins and new-window requests go to the system's default handler.
class OpenerPlugin final : public Plugin {
 public:
  std::string_view kind() const override { return "opener"; }
  std::expected<void, std::string> setup(PluginHost& host) override;
};

// The dialogs plugin: the page's alert and confirm become system dialogs.
class DialogPlugin final : public Plugin {
 public:
  std::string_view kind() const override { return "dialog"; }
  std::expected<void, std::string> setup(PluginHost& host) override;
};

// The OS-information plugin: every page receives the system's data as window.__BENTHORIX_OS__,
// and "os.<field>" answers one field.
class OsInfoPlugin final : public Plugin {
 public:
  std::string_view kind() const override { return "os"; }
  std::expected<void, std::string> setup(PluginHost& host) override;
  std::optional<CommandAnswer> call(std::string_view operation, const nlohmann::json& args) override;
};

// The page data of the OS-information plugin: line ending, OS type, platform, family, version,
// architecture and executable extension, from uname.
nlohmann::json os_info();

// Whether the opener hands `uri` to the system: "http:", "https:", "mailto:" and "tel:" addresses.
bool opens_externally(std::string_view uri);

}  // namespace benthorix::shell::plugins
