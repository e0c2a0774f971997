/*
 * Checks the exact text of formatted lines and which levels pass an Info minimum. Both tests walk
 * a table of cases, with times built from calendar parts by utc.
 */
#include "shell/core/log/log_line.hpp"

#include <gtest/gtest.h>

namespace benthorix::shell::log {
namespace {

using namespace std::chrono;

sys_seconds utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

TEST(LogLine, BracketsDateUtcTimeTargetAndLevelThenMessage) {
  struct Case {
    // Milliseconds let a case carry a fraction of a second; the whole seconds from utc convert to
    // them without loss.
    sys_time<milliseconds> at;
    std::string_view target;
    LogLevel level;
    std::string_view message;
    std::string_view expected;
  };
  // The single-digit month, day and time show the zero padding, 999 ms must not carry over into
  // the year 2000, and an empty message still leaves the space after the last bracket.
  const Case cases[] = {
      {utc(2026, 3, 7, 9, 5, 2), "benthorix_lib::splash", LogLevel::Warn,
       "[splash] frontend never reported ready - revealing the app anyway",
       "[2026-03-07][09:05:02][benthorix_lib::splash][WARN] [splash] frontend never reported ready - "
       "revealing the app anyway"},
      // Sub-second parts are cut, not rounded; 24-hour clock.
      {utc(1999, 12, 31, 23, 59, 59) + milliseconds{999}, "benthorix_lib", LogLevel::Error, "x",
       "[1999-12-31][23:59:59][benthorix_lib][ERROR] x"},
      {utc(2030, 1, 1, 0, 0, 0), "benthorix_lib::ble", LogLevel::Info, "",
       "[2030-01-01][00:00:00][benthorix_lib::ble][INFO] "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_log_line(c.at, c.target, c.level, c.message), c.expected);
  }
}

TEST(LogLine, InfoMinimumDropsDebugAndTrace) {
  struct Case {
    LogLevel level;
    bool kept;
  };
  const Case cases[] = {{LogLevel::Error, true},
                        {LogLevel::Warn, true},
                        {LogLevel::Info, true},
                        {LogLevel::Debug, false},
                        {LogLevel::Trace, false}};
  // The level's name is added to a failure, since the loop would otherwise not show which case it
  // was.
  for (const Case& c : cases) {
    EXPECT_EQ(passes(c.level, LogLevel::Info), c.kept) << level_name(c.level);
  }
}

}  // namespace
}  // namespace benthorix::shell::log
