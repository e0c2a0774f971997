/*
 * Fills the registry with the nine start-up plugins in a fixed order, which is also the order in
 * which the registry later sets them up. A plugin built by the host is moved in when given;
 * otherwise a slot of the same kind takes its position, so the order stays the same either way.
 */
#include "shell/gtk/plugins/startup_plugins.hpp"

#include "shell/gtk/plugins/host_plugins.hpp"

namespace benthorix::shell::plugins {

void register_startup_plugins(PluginRegistry& registry, std::string product_name,
                              std::function<const char*(const char*)> getenv, HostBuiltPlugins host_built) {
  registry.register_plugin(host_built.single_instance ? std::move(host_built.single_instance)
                                                      : std::make_unique<PluginSlot>("single_instance"));
  registry.register_plugin(host_built.deep_link ? std::move(host_built.deep_link)
                                                : std::make_unique<PluginSlot>("deep_link"));
  registry.register_plugin(std::make_unique<LogPlugin>(std::move(product_name), std::move(getenv)));
  registry.register_plugin(std::make_unique<OpenerPlugin>());
  registry.register_plugin(std::make_unique<DialogPlugin>());
  // Always a slot, since HostBuiltPlugins has no member for this kind; fill_slot can later put a
  // plugin in this position.
  registry.register_plugin(std::make_unique<PluginSlot>("ble"));
  registry.register_plugin(std::make_unique<OsInfoPlugin>());
  registry.register_plugin(host_built.updater ? std::move(host_built.updater)
                                              : std::make_unique<PluginSlot>("updater"));
  registry.register_plugin(host_built.process ? std::move(host_built.process)
                                              : std::make_unique<PluginSlot>("process"));
}

}  // namespace benthorix::shell::plugins
