/*
 * Appends buffers to one file and starts it anew when the next buffer would pass the limit. flush
 * opens the file on first use through open, which reads the size already on disk; after that size_
 * grows with each successful write, so checking the limit needs no file system call.
 */
#include "shell/core/log/log_file.hpp"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <system_error>

namespace benthorix::shell::log {

namespace {
std::string system_error_text(std::string_view what, const std::filesystem::path& path) {
  return fmt::format("{} {}: {}", what, path.string(), std::strerror(errno));
}
}  // namespace

RotatingLogFile::RotatingLogFile(std::filesystem::path path, std::uintmax_t max_bytes)
    : path_(std::move(path)), max_bytes_(max_bytes) {}

RotatingLogFile::~RotatingLogFile() {
  if (file_ != nullptr) std::fclose(file_);
}

std::expected<void, std::string> RotatingLogFile::open() {
  std::error_code ec;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  file_ = std::fopen(path_.c_str(), "ab");
  if (file_ == nullptr) return std::unexpected(system_error_text("cannot open log file", path_));
  const auto size = std::filesystem::file_size(path_, ec);
  size_ = ec ? 0 : size;
  return {};
}

std::expected<void, std::string> RotatingLogFile::flush(std::string_view buffer) {
  if (file_ == nullptr) {
    if (auto opened = open(); !opened) return opened;
  }
  if (size_ > 0 && size_ + buffer.size() > max_bytes_) {
    // file_ is cleared before the reopening, so if that fails the next flush tries to open the
    // file again instead of using a closed stream.
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    if (auto opened = open(); !opened) return opened;
  }
  if (!buffer.empty() &&
      (std::fwrite(buffer.data(), 1, buffer.size(), file_) != buffer.size() || std::fflush(file_) != 0)) {
    return std::unexpected(system_error_text("cannot write log file", path_));
  }
  size_ += buffer.size();
  return {};
}

}  // namespace benthorix::shell::log
