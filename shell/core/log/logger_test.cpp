/*
 * Checks the choice of the log folder from a made-up environment, then sends records through a
 * Logger with a fixed clock and compares console and file with the same expected text.
 */
#include "shell/core/log/logger.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace benthorix::shell::log {
namespace {

TEST(LogDirectory, StateHomeThenHomeFallback) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string expected;  // "" means an error
  };
  const Case cases[] = {
      {{{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, "/s/benthorix/logs"},
      {{{"HOME", "/h"}}, "/h/.local/state/benthorix/logs"},
      {{{"XDG_STATE_HOME", ""}, {"HOME", "/h"}}, "/h/.local/state/benthorix/logs"},
      {{{"XDG_STATE_HOME", "relative"}, {"HOME", "/h"}}, "/h/.local/state/benthorix/logs"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    // Stands in for the real environment: a name missing from the map gives nullptr, as an unset
    // variable does, while an empty value stays an empty string.
    const auto dir = log_directory([&](const char* name) -> const char* {
      const auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    });
    if (c.expected.empty()) {
      EXPECT_FALSE(dir);
    } else {
      ASSERT_TRUE(dir) << c.expected;
      EXPECT_EQ(dir->string(), c.expected);
    }
  }
  EXPECT_EQ(log_file_name("Benthorix"), "Benthorix.log");
}

TEST(Logger, WritesInfoAndAboveToConsoleAndFileAndDropsDebugAndTrace) {
  const auto dir = std::filesystem::temp_directory_path() / "benthorix-logger-test";
  // The log file is opened for appending, so leftovers of an aborted run would end up in the
  // comparison.
  std::filesystem::remove_all(dir);
  const auto path = dir / "Benthorix.log";
  char* console_text = nullptr;
  size_t console_size = 0;
  std::FILE* console = open_memstream(&console_text, &console_size);
  ASSERT_NE(console, nullptr);
  {
    // The clock returns 13:00:00 on 2026-05-04 for each record, which makes the expected lines
    // constant.
    const auto at = std::chrono::sys_days{std::chrono::year{2026} / 5 / 4} + std::chrono::hours{13};
    Logger logger(LogLevel::Info, console, path, [at] { return at; });
    logger.write(LogLevel::Debug, "benthorix_lib", "dropped");
    logger.write(LogLevel::Info, "benthorix_lib::splash", "[splash] kept");
    logger.write(LogLevel::Trace, "benthorix_lib", "dropped");
    logger.write(LogLevel::Error, "benthorix_lib", "[x] also kept");
  }
  // Closing the stream brings the buffer and its size up to date. The logger went first, at the
  // end of the block, since it holds the stream without owning it; the buffer is left for the test
  // to free.
  std::fclose(console);
  const std::string expected =
      "[2026-05-04][13:00:00][benthorix_lib::splash][INFO] [splash] kept\n"
      "[2026-05-04][13:00:00][benthorix_lib][ERROR] [x] also kept\n";
  EXPECT_EQ(std::string(console_text, console_size), expected);
  std::free(console_text);
  std::ifstream in(path);
  std::stringstream file_text;
  file_text << in.rdbuf();
  EXPECT_EQ(file_text.str(), expected);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace benthorix::shell::log
