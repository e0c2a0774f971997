#include "shell/core/save/save_file_write.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace benthorix::shell {

std::string os_error_text(int code) { return fmt::format("{} (os error {})", std::strerror(code), code); }

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      decoded.push_back(text[i]);
    }
  }
  return decoded;
}

// A URL starts with a scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
std::optional<std::string_view> url_scheme(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
    return std::nullopt;
  }
  for (const char c : text.substr(0, colon)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return text.substr(0, colon);
}

bool equals_ascii_lower(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// Closes the descriptor and removes the temporary file unless the rename has taken it.
class TemporaryFile {
 public:
  TemporaryFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Closes the descriptor; the error of close counts, since it may report a failed write.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }
  void release() { path_.clear(); }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

std::expected<std::filesystem::path, std::string> location_to_path(std::string_view location) {
  const auto scheme = location.starts_with('/') ? std::nullopt : url_scheme(location);
  if (!scheme) return std::filesystem::path(location);
  const auto invalid = std::unexpected(std::string("URL is not a valid path"));
  if (!equals_ascii_lower(*scheme, "file")) return invalid;
  std::string_view rest = location.substr(scheme->size() + 1);
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !equals_ascii_lower(host, "localhost")) return invalid;
    if (slash == std::string_view::npos) return invalid;
    rest = rest.substr(slash);
  }
  if (!rest.starts_with('/')) return invalid;
  const std::string path = percent_decode(rest);
  if (path.find('\0') != std::string::npos) return invalid;
  return std::filesystem::path(path);
}

std::expected<void, std::string> write_file_replacing(const std::filesystem::path& path,
                                                      std::span<const std::uint8_t> bytes) {
  std::filesystem::path target = path;
  std::error_code ignored;
  if (std::filesystem::is_symlink(target, ignored)) {
    const auto resolved = std::filesystem::canonical(target, ignored);
    if (!ignored) target = resolved;
  }
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return std::unexpected(os_error_text(errno));
  if (exists && S_ISDIR(existing.st_mode)) return std::unexpected(os_error_text(EISDIR));
  // Replacing goes by the folder's rights alone; a file its owner made read-only stays refused,
  // as writing it in place would be.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return std::unexpected(os_error_text(errno));
  }

  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  // Named after the target, short enough for any name the target may have.
  const std::string stem = target.filename().string().substr(0, 200);
  std::string pattern = (folder / ("." + stem + ".XXXXXX")).string();
  // mkstemp creates the file readable and writable by the user only.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  TemporaryFile temporary(fd, pattern);

  if (exists) {
    if (::fchmod(fd, existing.st_mode & 07777) != 0) return std::unexpected(os_error_text(errno));
    // Only a privileged process can hand the file back to another owner; otherwise it stays ours.
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
      [[maybe_unused]] const int kept_ours = ::fchown(fd, existing.st_uid, existing.st_gid);
    }
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return std::unexpected(os_error_text(errno));
  if (temporary.close() != 0) return std::unexpected(os_error_text(errno));
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) return std::unexpected(os_error_text(errno));
  temporary.release();
  // The rename itself lasts only once the folder is on disk; a failure here loses nothing.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    [[maybe_unused]] const int not_synced = ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace benthorix::shell
