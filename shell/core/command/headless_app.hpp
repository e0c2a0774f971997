#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "shell/core/command/app_handle.hpp"

namespace benthorix::shell::command {

// The application of a process without windows (benthorix-cli): it has no window, and a plugin
// registered late is set up without a page and kept for the life of the handle.
class HeadlessApp final : public AppHandle {
 public:
  WindowHandle* window(std::string_view label) override {
    (void)label;
    return nullptr;
  }

  std::expected<void, std::string> register_plugin(std::unique_ptr<plugins::Plugin> plugin) override {
    NoPage host;
    if (auto set_up = plugin->setup(host); !set_up) {
      return std::unexpected(fmt::format("plugin {} failed to set up: {}", plugin->kind(), set_up.error()));
    }
    const std::lock_guard lock(mutex_);
    for (const auto& kept : plugins_) {
      if (kept->kind() == plugin->kind()) return std::unexpected(fmt::format("plugin {} is already registered", plugin->kind()));
    }
    plugins_.push_back(std::move(plugin));
    return {};
  }

 private:
  struct NoPage final : plugins::PluginHost {
    void add_page_script(std::string script) override { (void)script; }
    void use_system_dialogs() override {}
    void open_links_externally() override {}
  };
  std::mutex mutex_;
  std::vector<std::unique_ptr<plugins::Plugin>> plugins_;
};

}  // namespace benthorix::shell::command
