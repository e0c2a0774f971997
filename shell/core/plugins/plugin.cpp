#include "shell/core/plugins/plugin.hpp"

#include <fmt/format.h>

namespace benthorix::shell::plugins {

std::expected<void, std::string> PluginRegistry::setup_all(PluginHost& host) {
  for (const auto& plugin : plugins_) {
    if (auto done = plugin->setup(host); !done) {
      return std::unexpected(fmt::format("plugin {} failed to set up: {}", plugin->kind(), done.error()));
    }
  }
  return {};
}

std::optional<CommandAnswer> PluginRegistry::call(std::string_view name, const nlohmann::json& args) {
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  for (const auto& plugin : plugins_) {
    if (plugin->kind() == name.substr(0, dot)) return plugin->call(name.substr(dot + 1), args);
  }
  return std::nullopt;
}

std::vector<std::string_view> PluginRegistry::kinds() const {
  std::vector<std::string_view> kinds;
  for (const auto& plugin : plugins_) kinds.push_back(plugin->kind());
  return kinds;
}

}  // namespace benthorix::shell::plugins
