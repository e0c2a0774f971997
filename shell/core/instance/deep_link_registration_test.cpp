/*
 * Checks the registration at two levels: the text builders against exact expected strings, and the
 * full registration against real files in a temporary home. The file tests share a fixture that
 * supplies environment variables from a map, so the process's own environment is never read or
 * changed by the lookup. The failure test also routes the log into a temporary stream to read the
 * warning back.
 */
#include "shell/core/instance/deep_link_registration.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "shell/core/log/logger.hpp"

namespace benthorix::shell {
namespace {

namespace fs = std::filesystem;
const std::vector<std::string> kSchemes{"benthorix"};

// A file that cannot be opened reads as empty text, so a comparison with expected content fails
// instead of crashing.
std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DeepLinkRegistration, QuotesTheProgramForTheExecLine) {
  struct Case {
    std::string_view argument;
    std::expected<std::string, std::string> expected;
  };
  // In the third case each quoted character ends up behind two backslashes: the quote becomes \"
  // for Exec, and the string layer then doubles that backslash. The line break and tab get only
  // the string layer, hence a single backslash each.
  const Case cases[] = {
      {"/usr/bin/benthorix", "\"/usr/bin/benthorix\""},
      {"/opt/My App/benthorix", "\"/opt/My App/benthorix\""},
      {"/opt/a\"b$c`d/bx", "\"/opt/a\\\\\"b\\\\$c\\\\`d/bx\""},
      // A literal backslash takes four: one escape for quoting, then each doubled as a string.
      {"/opt/a\\b/bx", "\"/opt/a\\\\\\\\b/bx\""},
      {"/opt/100%/bx", "\"/opt/100%%/bx\""},
      {"/opt/line\nbreak\t/bx", "\"/opt/line\\nbreak\\t/bx\""},
      {"/opt/caf\xC3\xA9/bx", "\"/opt/caf\xC3\xA9/bx\""},
      {"/opt/\xFF/bx", std::unexpected(std::string("the program path /opt/\xFF/bx is not UTF-8 text"))},
  };
  for (const Case& c : cases) EXPECT_EQ(desktop_exec_argument(c.argument), c.expected) << c.argument;
}

TEST(DeepLinkRegistration, TheEntryOpensUrlsOfEachScheme) {
  // The space in the path shows why the program is quoted, while %u stays outside the quotes as a
  // field code.
  const SchemeRegistration registration{"com.benthorix.shell", "Benthorix", "/opt/Benthorix Apps/benthorix"};
  EXPECT_EQ(url_handler_entry(registration, std::vector<std::string>{"benthorix", "bx-plan"}),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Benthorix\n"
            "Exec=\"/opt/Benthorix Apps/benthorix\" %u\n"
            "Terminal=false\n"
            "NoDisplay=true\n"
            "MimeType=x-scheme-handler/benthorix;x-scheme-handler/bx-plan;\n");
  EXPECT_EQ(url_handler_desktop_id("com.benthorix.shell"), "com.benthorix.shell.url-handler.desktop");
}

TEST(DeepLinkRegistration, SetsTheDefaultHandlerAndKeepsEveryOtherLine) {
  struct Case {
    std::string_view before;
    std::string_view after;
  };
  // The third case covers the selective part: the old handler is replaced and moves to the top of
  // its group, the longer scheme benthorixx stays, and the same key under [Removed Associations]
  // is left alone.
  const Case cases[] = {
      {"", "[Default Applications]\nx-scheme-handler/benthorix=bx.desktop\n"},
      {"[Added Associations]\ntext/plain=editor.desktop;\n",
       "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
       "x-scheme-handler/benthorix=bx.desktop\n"},
      {"[Default Applications]\ntext/html=browser.desktop\nx-scheme-handler/benthorix=old.desktop\n"
       "x-scheme-handler/benthorixx=other.desktop\n[Removed Associations]\nx-scheme-handler/benthorix=gone.desktop\n",
       "[Default Applications]\nx-scheme-handler/benthorix=bx.desktop\ntext/html=browser.desktop\n"
       "x-scheme-handler/benthorixx=other.desktop\n[Removed Associations]\nx-scheme-handler/benthorix=gone.desktop\n"},
  };
  for (const Case& c : cases) {
    const std::string once = with_default_scheme_handlers(c.before, "bx.desktop", kSchemes);
    EXPECT_EQ(once, c.after) << c.before;
    // Registration is repeated at every start, so a second pass must not add lines or blank
    // separators.
    EXPECT_EQ(with_default_scheme_handlers(once, "bx.desktop", kSchemes), once) << "rewriting changes nothing";
  }
}

// Gives each test its own empty home folder, removed afterwards, and a lookup function that stands
// in for getenv.
class SchemeRegistrationFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the final
    // name is read back from the same string.
    std::string pattern = (fs::temp_directory_path() / "bx-xdg-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
  }
  void TearDown() override { fs::remove_all(home_); }

  // The lambda looks into vars_ at call time, so a test may change variables between
  // registrations. The pointers it returns belong to the map's strings and hold only while those
  // entries stay unchanged.
  std::function<const char*(const char*)> env() {
    return [this](const char* name) -> const char* {
      const auto found = vars_.find(name);
      return found == vars_.end() ? nullptr : found->second.c_str();
    };
  }

  fs::path home_;
  // std::less<> lets find take the const char* name without first building a std::string.
  std::map<std::string, std::string, std::less<>> vars_;
  const SchemeRegistration registration_{"com.benthorix.shell", "Benthorix", "/usr/bin/benthorix"};
};

TEST_F(SchemeRegistrationFiles, WritesTheEntryAndTheDefaultUnderHomeOrTheXdgFolders) {
  vars_ = {{"HOME", home_.native()}};
  ASSERT_TRUE(register_url_schemes(registration_, kSchemes, env()));
  const fs::path entry = home_ / ".local/share/applications/com.benthorix.shell.url-handler.desktop";
  EXPECT_EQ(read_whole(entry), *url_handler_entry(registration_, kSchemes));
  EXPECT_EQ(read_whole(home_ / ".config/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/benthorix=com.benthorix.shell.url-handler.desktop\n");

  // Every start writes both again, over whatever an earlier start left.
  std::ofstream(entry) << "stale";
  ASSERT_TRUE(register_url_schemes(registration_, kSchemes, env()));
  EXPECT_EQ(read_whole(entry), *url_handler_entry(registration_, kSchemes));
  EXPECT_EQ(read_whole(home_ / ".config/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/benthorix=com.benthorix.shell.url-handler.desktop\n");

  // HOME is still set here, so finding the files under data and config shows that the XDG
  // variables win over it.
  vars_["XDG_DATA_HOME"] = (home_ / "data").native();
  vars_["XDG_CONFIG_HOME"] = (home_ / "config").native();
  ASSERT_TRUE(register_url_schemes(registration_, kSchemes, env()));
  EXPECT_TRUE(fs::exists(home_ / "data/applications/com.benthorix.shell.url-handler.desktop"));
  EXPECT_TRUE(fs::exists(home_ / "config/mimeapps.list"));
}

TEST_F(SchemeRegistrationFiles, AFailureLogsOneWarningAndRegistersNothing) {
  // A plain file in the place of the data folder makes create_directories fail for
  // data/applications, whatever rights the test user has.
  std::ofstream(home_ / "data") << "a file where the data folder should be";
  vars_ = {{"HOME", home_.native()}, {"XDG_DATA_HOME", (home_ / "data").native()}};
  std::FILE* console = std::tmpfile();
  ASSERT_NE(console, nullptr);
  log::install_logger(std::make_shared<log::Logger>(log::LogLevel::Info, console, std::nullopt));
  register_deep_link_schemes(registration_, kSchemes, env());
  // The logger was built on this stream, so it is uninstalled before the stream is rewound, read
  // and closed.
  log::install_logger(nullptr);

  std::rewind(console);
  std::string logged;
  for (int c; (c = std::fgetc(console)) != EOF;) logged.push_back(static_cast<char>(c));
  std::fclose(console);
  // One line break means one log line, so the failure is reported once.
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
  EXPECT_NE(logged.find("[benthorix_lib][WARN] [deep-link] could not register the URL scheme: " +
                        (home_ / "data/applications").native() + ": Not a directory"),
            std::string::npos)
      << logged;
  // XDG_CONFIG_HOME is unset, so the list would have gone under HOME. It is absent because the
  // entry is written first and its failure ends the registration.
  EXPECT_FALSE(fs::exists(home_ / ".config/mimeapps.list"));
}

}  // namespace
}  // namespace benthorix::shell
