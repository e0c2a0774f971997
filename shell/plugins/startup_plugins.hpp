#pragma once

#include <functional>
#include <string>

#include "shell/plugins/plugin.hpp"

namespace benthorix::shell::plugins {

// Registers the nine plugins of the start-up in their order: single instance, deep link, log,
// opener, dialog, Bluetooth LE, OS information, updater, process. Those whose subsystem comes later
// are slots.
void register_startup_plugins(PluginRegistry& registry, std::string product_name,
                              std::function<const char*(const char*)> getenv);

}  // namespace benthorix::shell::plugins
