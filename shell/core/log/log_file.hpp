#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace benthorix::shell::log {

// The log file with its rotation: only the current file is kept. Not thread-safe; the logger
// serialises flushes.
class RotatingLogFile {
 public:
  static constexpr std::uintmax_t kMaxBytes = 40000;

  RotatingLogFile(std::filesystem::path path, std::uintmax_t max_bytes = kMaxBytes);
  ~RotatingLogFile();
  RotatingLogFile(const RotatingLogFile&) = delete;
  RotatingLogFile& operator=(const RotatingLogFile&) = delete;

  // Writes `buffer` whole, opening (appending to) the file first if it is not open. A non-empty file
  // whose size plus the buffer would exceed the maximum is deleted and started anew first; an empty
  // file is never rotated. Fails with the system's text when the file cannot be opened or written.
  std::expected<void, std::string> flush(std::string_view buffer);

  const std::filesystem::path& path() const { return path_; }

 private:
  std::expected<void, std::string> open();

  std::filesystem::path path_;
  std::uintmax_t max_bytes_;
  std::FILE* file_ = nullptr;
  std::uintmax_t size_ = 0;
};

}  // namespace benthorix::shell::log
