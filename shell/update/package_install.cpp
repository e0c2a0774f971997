/*
 * Streams an update package into a temporary file beside the program and swaps it in with a rename
 * once its size and digest match. Callers go from create_beside through one or more writes to a
 * single install, and each step reports failure as a sentence. The byte count and running digest
 * grow with the writes, so install can check them without reading the file back. The descriptor
 * and the installed flag decide what the destructor still has to close or delete.
 */
#include "shell/update/package_install.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace benthorix::shell::update {

namespace {

std::string hex(const std::array<unsigned char, crypto_hash_sha256_BYTES>& digest) {
  // sodium_bin2hex also writes a terminating NUL, so 32 digest bytes need 65 characters; dropping
  // the last leaves 64.
  std::string text(digest.size() * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), digest.data(), digest.size());
  text.pop_back();
  return text;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return hex(digest);
}

std::expected<PackageFile, std::string> PackageFile::create_beside(const std::filesystem::path& executable) {
  if (sodium_init() < 0) return std::unexpected(std::string("the digest library could not start"));
  const std::filesystem::path folder = executable.parent_path();
  // Appended, not concatenated: g++ 12 at -O3 warns falsely on the temporaries of "a" + b + "c".
  std::string name = (folder / std::string(".").append(executable.filename().string()).append(".update-XXXXXX")).string();
  // mkostemp overwrites the six X's in place, so it needs a writable, NUL-terminated copy, which
  // afterwards holds the real path.
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back('\0');
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(fmt::format("cannot write the update into {}: {}", folder.string(), std::strerror(errno)));
  }
  return PackageFile(fd, std::filesystem::path(pattern.data()), executable);
}

PackageFile::PackageFile(int fd, std::filesystem::path path, std::filesystem::path executable)
    : fd_(fd), path_(std::move(path)), executable_(std::move(executable)) {
  crypto_hash_sha256_init(&digest_);
}

PackageFile::PackageFile(PackageFile&& other) noexcept
    : fd_(other.fd_),
      path_(std::move(other.path_)),
      executable_(std::move(other.executable_)),
      written_(other.written_),
      digest_(other.digest_),
      is_installed_(other.is_installed_) {
  // With these two values the moved-from object's destructor neither closes the descriptor nor
  // deletes the file, which now belong to the new object.
  other.fd_ = -1;
  other.is_installed_ = true;
}

PackageFile::~PackageFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!is_installed_) ::unlink(path_.c_str());
}

std::expected<void, std::string> PackageFile::write(std::string_view bytes) {
  if (fd_ < 0) return std::unexpected(fmt::format("{} is closed", path_.string()));
  // The digest takes the whole span before any of it reaches the file, so after a failure the same
  // bytes must not be written again.
  crypto_hash_sha256_update(&digest_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd_, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return std::unexpected(fmt::format("cannot write {}: {}", path_.string(), std::strerror(errno)));
    // A write may take only part of the span; the loop goes on with the rest, and written_ counts
    // what the file really received.
    bytes.remove_prefix(static_cast<std::size_t>(done));
    written_ += static_cast<std::uint64_t>(done);
  }
  return {};
}

std::expected<void, std::string> PackageFile::install(std::uint64_t size, std::string_view sha256) {
  if (fd_ < 0) return std::unexpected(fmt::format("{} is closed", path_.string()));
  if (written_ != size) return std::unexpected(fmt::format("the package has {} bytes, not the signed {}", written_, size));
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  // Finalising ends the running digest, so neither write nor install may be called again after
  // this point.
  crypto_hash_sha256_final(&digest_, digest.data());
  if (hex(digest) != sha256) return std::unexpected(std::string("the package's SHA-256 digest is not the signed one"));
  const auto failed = [this](std::string_view step) {
    return std::unexpected(fmt::format("cannot {} {}: {}", step, path_.string(), std::strerror(errno)));
  };
  if (::fchmod(fd_, 0755) != 0) return failed("make executable");
  // The contents must be on disk before the rename, or a crash could leave the program's name on
  // an incomplete file.
  if (::fsync(fd_) != 0) return failed("sync");
  if (::close(fd_) != 0) {
    // The descriptor is given up even when close fails, so the destructor cannot close a number
    // that has since been reused.
    fd_ = -1;
    return failed("close");
  }
  fd_ = -1;
  if (::rename(path_.c_str(), executable_.c_str()) != 0) {
    return std::unexpected(fmt::format("cannot replace {}: {}", executable_.string(), std::strerror(errno)));
  }
  is_installed_ = true;
  // The rename itself reaches the disk with the folder's entry.
  if (const int folder = ::open(executable_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return {};
}

}  // namespace benthorix::shell::update
