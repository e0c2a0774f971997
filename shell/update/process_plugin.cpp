/*
 * Restarts the program in place by replacing the process image. The call checks that there are
 * arguments and that the executable may be run, removes the instance socket file, and only then
 * hands over to exec_program. Control comes back only on failure, which is logged and returned as
 * the answer.
 */
#include "shell/update/process_plugin.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fmt/format.h>
#include <unistd.h>

#include "shell/core/log/logger.hpp"

namespace benthorix::shell::update {

namespace {
constexpr std::string_view kTarget = "benthorix_lib::process";
}

std::string exec_program(const std::filesystem::path& executable, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // execv takes non-const pointers but does not change the strings; they point into args, which
  // must stay alive until the call.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // A successful exec discards stdio buffers, so text not flushed here would be lost.
  std::fflush(stdout);
  std::fflush(stderr);
  ::execv(executable.c_str(), argv.data());
  return fmt::format("cannot restart {}: {}", executable.string(), std::strerror(errno));
}

std::optional<CommandAnswer> ProcessPlugin::call(std::string_view operation, const nlohmann::json&) {
  // An empty optional marks an operation this plugin does not handle, as distinct from a restart
  // that failed.
  if (operation != "restart") return std::nullopt;
  if (settings_.args.empty()) return CommandAnswer::failure("the program's arguments are not known");
  // Checked before the socket goes, so that a program that cannot start leaves the instance whole.
  if (::access(settings_.executable.c_str(), X_OK) != 0) {
    return CommandAnswer::failure(
        fmt::format("cannot restart {}: {}", settings_.executable.string(), std::strerror(errno)));
  }
  log::log_info(kTarget, fmt::format("[process] restarting {}", settings_.executable.string()));
  if (settings_.instance_socket) {
    if (const auto socket = settings_.instance_socket(); !socket.empty()) ::unlink(socket.c_str());
  }
  const std::string failure = exec_program(settings_.executable, settings_.args);
  log::log_error(kTarget, "[process] " + failure);
  return CommandAnswer::failure(failure);
}

}  // namespace benthorix::shell::update
