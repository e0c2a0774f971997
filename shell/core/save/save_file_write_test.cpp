/*
 * Exercises turning a save location into a path and replacing files whole, against the real file
 * system. Each file test gets a fresh temporary folder from the fixture and checks three things as
 * needed: the result, the bytes or mode on disk, and the folder's listing, which would show a
 * temporary file left behind. Some tests change state of the whole process, such as the umask, the
 * effective user or the file size limit, and put it back before they assert on the outcome.
 */
#include "shell/core/save/save_file_write.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace benthorix::shell {
namespace {

namespace fs = std::filesystem;

// Views the text without copying it, so the text must outlive the span.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A file that cannot be opened reads as "", so an expected empty text proves a file exists only
// together with a check of the folder's names.
std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The unnamed stream closes at the end of its statement, so the text is on file before the mode
// may take away write permission. Setting the mode explicitly also makes it independent of the
// umask.
void write_plain(const fs::path& path, std::string_view text, fs::perms mode) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, mode);
}

fs::perms mode_of(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }

// Sorted because directory iteration has no fixed order. Names starting with a dot are included,
// as the temporary files have.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

class SaveFileWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "benthorix-save-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  // A test may leave the folder read-only, and then an ordinary user could not delete its entries;
  // the owner's rights come back first.
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(folder_, fs::perms::owner_all, ignored);
    fs::remove_all(folder_, ignored);
  }
  fs::path folder_;
};

// Only URLs are decoded: "50%.txt" in a plain path keeps its percent sign, while "%C3%A9" becomes
// the two bytes C3 A9. "%00" is refused because a NUL would cut the path short in system calls.
TEST(SaveFileLocation, TurnsPathsAndLocalFileUrlsIntoPaths) {
  struct Case {
    std::string_view location;
    std::expected<fs::path, std::string> expected;
  };
  const auto not_a_path = std::unexpected(std::string("URL is not a valid path"));
  const Case cases[] = {
      {"/home/diver/plan.pdf", fs::path("/home/diver/plan.pdf")},
      {"/home/diver/50%.txt", fs::path("/home/diver/50%.txt")},
      {"plan.pdf", fs::path("plan.pdf")},
      {"file:///home/diver/My%20Plan%C3%A9.pdf", fs::path("/home/diver/My Plan\xC3\xA9.pdf")},
      {"FILE://localhost/tmp/a.txt", fs::path("/tmp/a.txt")},
      {"file:/tmp/a.txt", fs::path("/tmp/a.txt")},
      {"file://server/share/a.txt", not_a_path},
      {"file:a.txt", not_a_path},
      {"file:///tmp/a%00b", not_a_path},
      {"https://example.com/a.pdf", not_a_path},
      {"sftp://host/home/a.pdf", not_a_path},
  };
  for (const Case& c : cases) EXPECT_EQ(location_to_path(c.location), c.expected) << c.location;
}

TEST_F(SaveFileWrite, CreatesANewFileForTheUserOnly) {
  // With no mask, the 0600 checked below can come only from the write itself.
  const mode_t old_mask = ::umask(0);
  const auto written = write_file_replacing(folder_ / "codes.txt", bytes_of("caf\xC3\xA9\r\n"));
  ::umask(old_mask);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(read_whole(folder_ / "codes.txt"), "caf\xC3\xA9\r\n");
  EXPECT_EQ(mode_of(folder_ / "codes.txt"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{"codes.txt"});
}

TEST_F(SaveFileWrite, ReplacesAnExistingFileWholeAndKeepsItsMode) {
  const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  write_plain(folder_ / "plan.pdf", "an older and much longer report", shared);
  ASSERT_TRUE(write_file_replacing(folder_ / "plan.pdf", bytes_of("new")));
  EXPECT_EQ(read_whole(folder_ / "plan.pdf"), "new");
  EXPECT_EQ(mode_of(folder_ / "plan.pdf"), shared);

  // An empty span skips the write loop, yet the empty temporary file is still renamed over the
  // target.
  ASSERT_TRUE(write_file_replacing(folder_ / "plan.pdf", {}));
  EXPECT_EQ(read_whole(folder_ / "plan.pdf"), "");
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{"plan.pdf"});
}

TEST_F(SaveFileWrite, WritesThroughASymbolicLink) {
  write_plain(folder_ / "real.txt", "old", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(folder_ / "real.txt", folder_ / "link.txt");
  ASSERT_TRUE(write_file_replacing(folder_ / "link.txt", bytes_of("new")));
  // Renaming over the link's own path would have turned it into a regular file.
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.txt"));
  EXPECT_EQ(read_whole(folder_ / "real.txt"), "new");
}

TEST_F(SaveFileWrite, ReportsTheSystemErrorWithItsCode) {
  fs::create_directory(folder_ / "a folder");
  EXPECT_EQ(write_file_replacing(folder_ / "a folder", bytes_of("x")),
            std::unexpected(std::string("Is a directory (os error 21)")));
  // The missing target alone counts as a new file; the error comes from creating the temporary
  // file in a folder that does not exist.
  EXPECT_EQ(write_file_replacing(folder_ / "missing" / "x.txt", bytes_of("x")),
            std::unexpected(std::string("No such file or directory (os error 2)")));
}

// Drops to an unprivileged user while it lives when the test runs as root, since root may write
// into any folder whatever its mode.
class UnprivilegedScope {
 public:
  UnprivilegedScope() {
    // The group goes first, since without root's user id the process could no longer change it.
    // The destructor goes the other way round for the same reason.
    if (::geteuid() == 0) dropped_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
  }
  ~UnprivilegedScope() {
    if (dropped_) {
      [[maybe_unused]] const int user = ::seteuid(0);
      [[maybe_unused]] const int group = ::setegid(0);
    }
  }
  bool restricted() const { return dropped_ || ::geteuid() != 0; }

 private:
  bool dropped_ = false;
};

TEST_F(SaveFileWrite, AReadOnlyFolderKeepsItsFileAndAnswersTheSystemError) {
  write_plain(folder_ / "plan.pdf", "original", fs::perms::all);
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  std::expected<void, std::string> replaced, created;
  {
    UnprivilegedScope scope;
    // Skipping returns from the test, and the scope's destructor still restores the ids.
    if (!scope.restricted()) GTEST_SKIP() << "cannot drop root's rights here";
    replaced = write_file_replacing(folder_ / "plan.pdf", bytes_of("new"));
    created = write_file_replacing(folder_ / "other.pdf", bytes_of("new"));
  }
  const auto denied = std::unexpected(std::string("Permission denied (os error 13)"));
  EXPECT_EQ(replaced, denied);
  EXPECT_EQ(created, denied);
  EXPECT_EQ(read_whole(folder_ / "plan.pdf"), "original");
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{"plan.pdf"});
}

// The folder would allow the replacement, so the refusal rests on the access check of the file
// itself. That check must use the effective user, the only one the scope changes.
TEST_F(SaveFileWrite, AReadOnlyFileInAWritableFolderStaysAsItWas) {
  write_plain(folder_ / "plan.pdf", "original", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(folder_, fs::perms::all);
  std::expected<void, std::string> replaced;
  {
    UnprivilegedScope scope;
    if (!scope.restricted()) GTEST_SKIP() << "cannot drop root's rights here";
    replaced = write_file_replacing(folder_ / "plan.pdf", bytes_of("new"));
  }
  EXPECT_EQ(replaced, std::unexpected(std::string("Permission denied (os error 13)")));
  EXPECT_EQ(read_whole(folder_ / "plan.pdf"), "original");
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{"plan.pdf"});
}

TEST_F(SaveFileWrite, TakesTheLongestNameAFolderHolds) {
  // With the full name, the temporary one would take 1 + 255 + 7 = 263 bytes, over the usual limit
  // of 255; cut to 200 it takes 208.
  const std::string name(255, 'n');
  ASSERT_TRUE(write_file_replacing(folder_ / name, bytes_of("x")));
  EXPECT_EQ(read_whole(folder_ / name), "x");
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{name});
}

TEST_F(SaveFileWrite, AnInterruptedWriteLeavesTheOriginalIntact) {
  write_plain(folder_ / "plan.pdf", "original", fs::perms::owner_read | fs::perms::owner_write);
  const std::string large(256 * 1024, 'x');
  // The system stops the write part-way once the file would pass 4 KiB.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process; ignored, it lets the write fail with an error code
  // instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  // Only the soft limit drops, so even an unprivileged process can raise it again. The first write
  // stores 4096 of the 262144 bytes, and the loop's next one fails.
  limited.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const auto written = write_file_replacing(folder_ / "plan.pdf", bytes_of(large));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(written, std::unexpected(std::string("File too large (os error 27)")));
  EXPECT_EQ(read_whole(folder_ / "plan.pdf"), "original");
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{"plan.pdf"});
}

}  // namespace
}  // namespace benthorix::shell
