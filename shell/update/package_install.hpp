#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <sodium.h>
#include <string>
#include <string_view>

namespace benthorix::shell::update {

// A downloaded package on its way to replacing the executable: a temporary file in the
// executable's folder, so that the final rename stays on one file system and either completes or
// leaves the running version untouched. Removed again unless installed.
class PackageFile {
 public:
  // Creates the temporary file beside `executable`; fails when that folder cannot be written.
  static std::expected<PackageFile, std::string> create_beside(const std::filesystem::path& executable);

  PackageFile(PackageFile&& other) noexcept;
  PackageFile& operator=(PackageFile&&) = delete;
  PackageFile(const PackageFile&) = delete;
  ~PackageFile();

  // Appends bytes, taking them into the running digest.
  std::expected<void, std::string> write(std::string_view bytes);

  // Checks that exactly `size` bytes with digest `sha256` (lower-case hex) were written, then makes
  // the file executable (0755), syncs it to disk and renames it over the executable.
  std::expected<void, std::string> install(std::uint64_t size, std::string_view sha256);

  const std::filesystem::path& path() const { return path_; }

 private:
  PackageFile(int fd, std::filesystem::path path, std::filesystem::path executable);

  int fd_;
  std::filesystem::path path_;
  std::filesystem::path executable_;
  std::uint64_t written_ = 0;
  crypto_hash_sha256_state digest_{};
  bool is_installed_ = false;
};

// The lower-case hex SHA-256 of `bytes`.
std::string sha256_hex(std::string_view bytes);

}  // namespace benthorix::shell::update
