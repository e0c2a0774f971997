/*
 * Writes log records to a console stream and a file, and holds the one logger that the whole
 * process shares. write_log and log_enabled fetch that logger under a lock of its own and use it
 * after letting go; Logger::write then takes the logger's own mutex, so that one record's output
 * is not mixed with another's.
 */
#include "shell/core/log/logger.hpp"

#include <atomic>

namespace benthorix::shell::log {

std::expected<std::filesystem::path, std::string> log_directory(
    const std::function<const char*(const char*)>& getenv) {
  const char* state = getenv("XDG_STATE_HOME");
  // An empty value is not an absolute path either, so it falls through to HOME like an unset one.
  if (state != nullptr && std::filesystem::path(state).is_absolute()) {
    return std::filesystem::path(state) / "benthorix" / "logs";
  }
  const char* home = getenv("HOME");
  if (home != nullptr && std::filesystem::path(home).is_absolute()) {
    return std::filesystem::path(home) / ".local" / "state" / "benthorix" / "logs";
  }
  return std::unexpected(std::string("no per-user log folder: neither XDG_STATE_HOME nor HOME is an absolute path"));
}

std::string log_file_name(std::string_view product_name) { return std::string(product_name) + ".log"; }

Logger::Logger(LogLevel minimum, std::FILE* console, std::optional<std::filesystem::path> file_path,
               Clock clock)
    : minimum_(minimum), console_(console), clock_(std::move(clock)) {
  // Built in place, because a RotatingLogFile can be neither copied nor moved.
  if (file_path) file_.emplace(std::move(*file_path));
}

void Logger::write(LogLevel level, std::string_view target, std::string_view message) {
  if (!passes(level, minimum_)) return;
  std::string line = format_log_line(clock_(), target, level, message);
  line += '\n';
  const std::lock_guard lock(mutex_);
  if (console_ != nullptr) {
    std::fwrite(line.data(), 1, line.size(), console_);
    std::fflush(console_);
  }
  if (file_ && !file_failed_) {
    if (auto written = file_->flush(line); !written && console_ != nullptr) {
      // Said once on the console; the file output then stays off.
      file_failed_ = true;
      // Written straight to the console: a call to write from here would lock mutex_ a second time
      // and hang.
      const std::string notice =
          format_log_line(clock_(), "benthorix_lib::log", LogLevel::Error, "[log] " + written.error()) + '\n';
      std::fwrite(notice.data(), 1, notice.size(), console_);
      std::fflush(console_);
    }
  }
}

namespace {
// The static inside the function is created on first use, so logging works even from the
// initialisers of other globals.
std::shared_ptr<Logger>& installed() {
  static std::shared_ptr<Logger> logger;
  return logger;
}
std::mutex& installed_mutex() {
  static std::mutex mutex;
  return mutex;
}
}  // namespace

void install_logger(std::shared_ptr<Logger> logger) {
  const std::lock_guard lock(installed_mutex());
  installed() = std::move(logger);
}

bool Logger::is_enabled(LogLevel level) const { return passes(level, minimum_); }

bool log_enabled(LogLevel level) {
  std::shared_ptr<Logger> logger;
  {
    const std::lock_guard lock(installed_mutex());
    // The copied pointer keeps the logger alive if another thread installs a new one meanwhile.
    logger = installed();
  }
  // With no logger installed the answer follows the Info minimum of the fallback in write_log, so
  // the two agree.
  return logger ? logger->is_enabled(level) : passes(level, LogLevel::Info);
}

void write_log(LogLevel level, std::string_view target, std::string_view message) {
  std::shared_ptr<Logger> logger;
  {
    const std::lock_guard lock(installed_mutex());
    logger = installed();
  }
  if (!logger) {
    static Logger fallback(LogLevel::Info, stdout, std::nullopt);
    fallback.write(level, target, message);
    return;
  }
  logger->write(level, target, message);
}

}  // namespace benthorix::shell::log
