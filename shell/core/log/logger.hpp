#pragma once

#include <chrono>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "shell/core/log/log_file.hpp"
#include "shell/core/log/log_line.hpp"

namespace benthorix::shell::log {

// Where the log file lies: $XDG_STATE_HOME/benthorix/logs, or ~/.local/state/benthorix/logs when
// XDG_STATE_HOME is unset, empty or relative. `getenv` looks up one variable (nullptr: unset).
// Fails when neither XDG_STATE_HOME nor HOME gives an absolute folder.
std::expected<std::filesystem::path, std::string> log_directory(
    const std::function<const char*(const char*)>& getenv);

// The log file's name: the product name with ".log".
std::string log_file_name(std::string_view product_name);

// Writes records at the minimum level and above, one line each, to the console stream and to the
// rotating log file. Safe to call from any thread.
class Logger {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  Logger(LogLevel minimum, std::FILE* console, std::optional<std::filesystem::path> file_path,
         Clock clock = [] { return std::chrono::system_clock::now(); });

  void write(LogLevel level, std::string_view target, std::string_view message);
  // Whether a record of `level` is written.
  bool is_enabled(LogLevel level) const;

 private:
  LogLevel minimum_;
  std::FILE* console_;
  std::optional<RotatingLogFile> file_;
  bool file_failed_ = false;
  Clock clock_;
  std::mutex mutex_;
};

// The process-wide logger that the log plugin installs; until then records go to standard output.
void install_logger(std::shared_ptr<Logger> logger);

// Whether the process-wide logger writes records of `level`, so that costly texts are built only
// for lines that are written.
bool log_enabled(LogLevel level);

// Logs one record through the process-wide logger.
void write_log(LogLevel level, std::string_view target, std::string_view message);
inline void log_error(std::string_view target, std::string_view message) {
  write_log(LogLevel::Error, target, message);
}
inline void log_warn(std::string_view target, std::string_view message) {
  write_log(LogLevel::Warn, target, message);
}
inline void log_info(std::string_view target, std::string_view message) {
  write_log(LogLevel::Info, target, message);
}
inline void log_debug(std::string_view target, std::string_view message) {
  write_log(LogLevel::Debug, target, message);
}

}  // namespace benthorix::shell::log
