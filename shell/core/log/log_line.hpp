#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace benthorix::shell::log {

// Record levels, most severe first; the logger keeps Info and above.
enum class LogLevel { Error, Warn, Info, Debug, Trace };

// "ERROR", "WARN", "INFO", "DEBUG" or "TRACE".
std::string_view level_name(LogLevel level);

// Whether a record at `level` passes a minimum of `minimum` (Info lets Error, Warn and Info through).
constexpr bool passes(LogLevel level, LogLevel minimum) { return level <= minimum; }

// One log line without its line break: "[YYYY-MM-DD][HH:MM:SS][target][LEVEL] message", the date
// and time in UTC from `at`.
std::string format_log_line(std::chrono::system_clock::time_point at, std::string_view target,
                            LogLevel level, std::string_view message);

}  // namespace benthorix::shell::log
