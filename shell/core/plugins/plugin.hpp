#pragma once

#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/core/dispatch/invocation.hpp"

namespace benthorix::shell::plugins {

// What a plugin may ask of the desktop host while it is set up.
class PluginHost {
 public:
  virtual ~PluginHost() = default;
  // A script placed at document start in the top frame of every page.
  virtual void add_page_script(std::string script) = 0;
  // Shows the page's alert and confirm calls in the system's message and confirmation dialogs.
  virtual void use_system_dialogs() = 0;
  // Sends links to other origins and new-window requests to the system's default handler.
  virtual void open_links_externally() = 0;
};

// One plugin of the desktop host. Its page calls are named "kind.operation".
class Plugin {
 public:
  virtual ~Plugin() = default;
  // The plugin's kind, the part of its page calls before the dot.
  virtual std::string_view kind() const = 0;
  // Called once, in registration order, while the application is built; a failure stops it.
  virtual std::expected<void, std::string> setup(PluginHost& host) = 0;
  // Answers one page call of this plugin, or nothing when the plugin has no such operation.
  virtual std::optional<CommandAnswer> call(std::string_view operation, const nlohmann::json& args) {
    (void)operation;
    (void)args;
    return std::nullopt;
  }
  // Takes one page call of this plugin and answers it through `reply`, at once or later from any
  // thread, so that slow work never holds the window. False when the plugin has no such operation.
  // By default the answer of `call`, at once.
  virtual bool call_async(std::string_view operation, const nlohmann::json& args, std::shared_ptr<OnceResolver> reply) {
    auto answer = call(operation, args);
    if (!answer) return false;
    reply->answer(std::move(*answer));
    return true;
  }
};

// A plugin whose subsystem is built later: registered in its place, it sets nothing up and serves
// no call yet.
class PluginSlot final : public Plugin {
 public:
  explicit PluginSlot(std::string kind) : kind_(std::move(kind)) {}
  std::string_view kind() const override { return kind_; }
  std::expected<void, std::string> setup(PluginHost&) override { return {}; }

 private:
  std::string kind_;
};

// The registered plugins, in registration order.
class PluginRegistry {
 public:
  void register_plugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }

  // Sets every plugin up in registration order; stops at the first failure, naming the plugin.
  std::expected<void, std::string> setup_all(PluginHost& host);

  // Puts a plugin registered after start-up into the slot left for its kind. Fails when the kind
  // has no slot, or its slot was filled before.
  std::expected<void, std::string> fill_slot(std::unique_ptr<Plugin> plugin);

  // The answer to a permitted page call "kind.operation", or nothing when no plugin serves it.
  std::optional<CommandAnswer> call(std::string_view name, const nlohmann::json& args);

  // Hands a permitted page call "kind.operation" to its plugin, which answers through `reply`;
  // false, with nothing answered, when no plugin serves it.
  bool call_async(std::string_view name, const nlohmann::json& args, std::shared_ptr<OnceResolver> reply);

  std::vector<std::string_view> kinds() const;

 private:
  // The plugin of the call's kind and the operation, or nothing.
  std::optional<std::pair<Plugin*, std::string_view>> find(std::string_view name) const;

  std::vector<std::unique_ptr<Plugin>> plugins_;
};

}  // namespace benthorix::shell::plugins
