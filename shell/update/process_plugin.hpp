#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/core/plugins/plugin.hpp"

namespace benthorix::shell::update {

// The process plugin: "process.restart" replaces this process with the installed program, run with
// the original arguments. The installed path is the one the program started from (after an update
// the process's own executable link names the replaced file). The single-instance socket file is
// removed first; its socket and lock are close-on-exec, so the new image becomes the one instance.
class ProcessPlugin final : public plugins::Plugin {
 public:
  struct Settings {
    std::filesystem::path executable;
    std::vector<std::string> args;  // program path first
    // The single-instance socket file, or an empty path when there is none.
    std::function<std::filesystem::path()> instance_socket;
  };

  explicit ProcessPlugin(Settings settings) : settings_(std::move(settings)) {}
  std::string_view kind() const override { return "process"; }
  std::expected<void, std::string> setup(plugins::PluginHost&) override { return {}; }
  // Answers only when the restart fails.
  std::optional<CommandAnswer> call(std::string_view operation, const nlohmann::json& args) override;

 private:
  Settings settings_;
};

// Replaces this process with `executable` run with `args` (program path first). Returns only on
// failure, with the reason.
std::string exec_program(const std::filesystem::path& executable, const std::vector<std::string>& args);

}  // namespace benthorix::shell::update
