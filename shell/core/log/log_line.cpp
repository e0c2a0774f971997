/*
 * Builds the text of a log line by splitting the time into a calendar day and the seconds since
 * its midnight, then padding each number to a fixed width.
 */
#include "shell/core/log/log_line.hpp"

#include <fmt/format.h>

namespace benthorix::shell::log {

std::string_view level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Info: return "INFO";
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Trace: return "TRACE";
  }
  // Reached only by a value outside the enumerators.
  return "INFO";
}

std::string format_log_line(std::chrono::system_clock::time_point at, std::string_view target,
                            LogLevel level, std::string_view message) {
  using namespace std::chrono;
  // floor rounds down even before 1970, so one second before the epoch becomes 1969-12-31 23:59:59
  // and not a negative time.
  const auto day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss time{floor<seconds>(at - day)};
  return fmt::format("[{:04}-{:02}-{:02}][{:02}:{:02}:{:02}][{}][{}] {}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     time.hours().count(), time.minutes().count(), time.seconds().count(), target,
                     level_name(level), message);
}

}  // namespace benthorix::shell::log
