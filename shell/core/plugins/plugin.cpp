/*
 * Keeps the application's plugins in order and routes calls to them by name. A name is the
 * plugin's kind, a dot and the command; find splits it, and call and call_async pass the rest on
 * to the plugin it names.
 */
#include "shell/core/plugins/plugin.hpp"

#include <fmt/format.h>

namespace benthorix::shell::plugins {

std::expected<void, std::string> PluginRegistry::setup_all(PluginHost& host) {
  for (const auto& plugin : plugins_) {
    // The first failure ends the loop: plugins before it stay set up and those after it are not
    // touched.
    if (auto done = plugin->setup(host); !done) {
      return std::unexpected(fmt::format("plugin {} failed to set up: {}", plugin->kind(), done.error()));
    }
  }
  return {};
}

std::expected<void, std::string> PluginRegistry::fill_slot(std::unique_ptr<Plugin> plugin) {
  for (auto& registered : plugins_) {
    if (registered->kind() != plugin->kind()) continue;
    if (dynamic_cast<PluginSlot*>(registered.get()) == nullptr) {
      return std::unexpected(fmt::format("plugin {} is already registered", plugin->kind()));
    }
    // The new plugin takes over the placeholder's position, so the order in which setup_all runs
    // does not change.
    registered = std::move(plugin);
    return {};
  }
  return std::unexpected(fmt::format("plugin {} has no place in this application", plugin->kind()));
}

std::optional<std::pair<Plugin*, std::string_view>> PluginRegistry::find(std::string_view name) const {
  // Only the first dot divides, so "a.b.c" asks the plugin "a" for the command "b.c".
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  for (const auto& plugin : plugins_) {
    if (plugin->kind() == name.substr(0, dot)) return std::pair{plugin.get(), name.substr(dot + 1)};
  }
  return std::nullopt;
}

std::optional<CommandAnswer> PluginRegistry::call(std::string_view name, const nlohmann::json& args) {
  const auto found = find(name);
  if (!found) return std::nullopt;
  return found->first->call(found->second, args);
}

bool PluginRegistry::call_async(std::string_view name, const nlohmann::json& args,
                                std::shared_ptr<OnceResolver> reply) {
  const auto found = find(name);
  // An unknown name gives false without touching reply, as the move happens only once a plugin is
  // found.
  return found && found->first->call_async(found->second, args, std::move(reply));
}

std::vector<std::string_view> PluginRegistry::kinds() const {
  std::vector<std::string_view> kinds;
  for (const auto& plugin : plugins_) kinds.push_back(plugin->kind());
  return kinds;
}

}  // namespace benthorix::shell::plugins
