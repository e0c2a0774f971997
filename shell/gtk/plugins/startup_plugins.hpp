#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/core/plugins/plugin.hpp"

namespace benthorix::shell::plugins {

// The plugins that the desktop host builds itself, since they need its windows and arguments.
struct HostBuiltPlugins {
  std::unique_ptr<Plugin> single_instance;
  std::unique_ptr<Plugin> deep_link;
  std::unique_ptr<Plugin> updater;
  std::unique_ptr<Plugin> process;
};

// Registers the nine plugins of the start-up in their order: single instance, deep link, log,
// opener, dialog, Bluetooth LE, OS information, updater, process. Those whose subsystem comes later,
// and host-built ones not given, are slots.
void register_startup_plugins(PluginRegistry& registry, std::string product_name,
                              std::function<const char*(const char*)> getenv, HostBuiltPlugins host_built = {});

}  // namespace benthorix::shell::plugins
