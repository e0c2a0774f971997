/*
 * Runs PackageFile against real temporary folders and checks both the returned error and what is
 * left on disk. Each case builds its own ProgramFolder holding an old program, then compares the
 * program's contents and the folder's listing afterwards. A listing with just the program in it
 * shows that no temporary file stayed behind. The test for an unwritable folder needs an
 * unprivileged user, so under root it forks a child and gets the error back through a pipe.
 */
#include "shell/update/package_install.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace benthorix::shell::update {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder with a program in it, removed afterwards.
struct ProgramFolder {
  fs::path folder;
  fs::path program;
  ProgramFolder() {
    std::string pattern = (fs::temp_directory_path() / "benthorix-install-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    program = folder / "benthorix";
    std::ofstream(program, std::ios::binary) << "old program";
    // The old mode differs from 0755, so the mode check after an install cannot pass on the old
    // file's permissions.
    fs::permissions(program, fs::perms(0700));
  }
  ~ProgramFolder() {
    // One test takes away write permission on the folder; without giving it back, an ordinary user
    // could not delete the entries inside.
    fs::permissions(folder, fs::perms(0700));
    fs::remove_all(folder);
  }
  std::vector<fs::path> entries() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
    return found;
  }
};

// The PackageFile lives only inside this function, so its destructor has already run when a caller
// lists the folder.
std::expected<void, std::string> write_and_install(const fs::path& program, std::string_view package,
                                                   std::uint64_t size, std::string_view sha256) {
  auto file = PackageFile::create_beside(program);
  if (!file) return std::unexpected(file.error());
  if (auto written = file->write(package); !written) return written;
  return file->install(size, sha256);
}

TEST(PackageFile, ReplacesTheProgramWithAnExecutableFile) {
  const ProgramFolder dir;
  const std::string package = "new program with its assets";
  ASSERT_TRUE(write_and_install(dir.program, package, package.size(), sha256_hex(package)));
  EXPECT_EQ(read_all(dir.program), package);
  struct stat info {};
  ASSERT_EQ(::stat(dir.program.c_str(), &info), 0);
  // The mask drops the file type bits but keeps the set-id and sticky bits, so a stray one of
  // those would fail too.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  EXPECT_EQ(dir.entries(), std::vector<fs::path>{"benthorix"});
}

TEST(PackageFile, LeavesTheProgramUntouchedWhenThePackageIsNotTheSignedOne) {
  const std::string package = "new program";
  struct Case {
    std::string name;
    std::uint64_t size;
    std::string sha256;
    std::string error;
  };
  // The first case keeps the right digest but signs 12 bytes for an 11-byte package, so the size
  // check must refuse it. The second keeps the right size, so only the digest comparison can.
  const Case cases[] = {
      {"one byte more signed", package.size() + 1, sha256_hex(package), "the package has 11 bytes, not the signed 12"},
      {"another digest", package.size(), sha256_hex("new programm"), "the package's SHA-256 digest is not the signed one"},
  };
  for (const Case& c : cases) {
    const ProgramFolder dir;
    const auto installed = write_and_install(dir.program, package, c.size, c.sha256);
    ASSERT_FALSE(installed) << c.name;
    EXPECT_EQ(installed.error(), c.error) << c.name;
    EXPECT_EQ(read_all(dir.program), "old program") << c.name;
    EXPECT_EQ(dir.entries(), std::vector<fs::path>{"benthorix"}) << c.name << ": the temporary file is removed";
  }
}

TEST(PackageFile, AFolderTheUserCannotWriteFailsAndLeavesTheProgram) {
  const ProgramFolder dir;
  // Read and search permission remain, so the folder can still be listed while creating a file in
  // it fails.
  fs::permissions(dir.folder, fs::perms(0555));
  // The super-user writes anywhere, so as root the attempt runs as an unprivileged user.
  const auto attempt = [&]() -> std::string {
    auto file = PackageFile::create_beside(dir.program);
    return file ? std::string() : file.error();
  };
  std::string error;
  if (::geteuid() != 0) {
    error = attempt();
  } else {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // Only the child gives up its rights; the parent stays root for the checks and the cleanup.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      // Groups go first, because without user id 0 the process could no longer change them. Exit
      // status 2 keeps a failed switch from passing as a result.
      if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
      const std::string text = attempt();
      (void)!::write(pipe_fds[1], text.data(), text.size());
      ::_exit(0);
    }
    ::close(pipe_fds[1]);
    char buffer[512];
    // Reading ends when no write end is open any more, which is why the parent closes its own copy
    // before this loop.
    for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(error, "cannot write the update into " + dir.folder.string() + ": Permission denied");
  EXPECT_EQ(read_all(dir.program), "old program");
  EXPECT_EQ(dir.entries(), std::vector<fs::path>{"benthorix"});
}

}  // namespace
}  // namespace benthorix::shell::update
