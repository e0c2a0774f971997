/*
 * The save commands run here through a real dispatcher and write real files; only the dialog is a
 * fake. Every test gets a fresh temporary folder, sets what the dialog will answer, dispatches a
 * command and blocks until its answer arrives. The checks then look at the answer, the file's
 * bytes and the names the dialog was offered. Because each call is waited for, the calls of a test
 * never overlap.
 */
#include "shell/core/save/save_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace benthorix::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Answers every dialog with `location` (nothing: cancelled) and records the suggested names.
class FakeSaveDialog final : public SaveDialog {
 public:
  // The test sets this and `fails` without the mutex, so they may change only between calls, not
  // while a dialog job may be reading them.
  std::optional<std::string> location;
  bool fails = false;

  std::optional<std::string> ask_save_path(std::string_view suggested_name) override {
    const std::lock_guard lock(mutex_);
    // Recorded before the throw and before the answer, so cancelled and failing dialogs are
    // counted too.
    suggested_.emplace_back(suggested_name);
    if (fails) throw std::runtime_error("the dialog went away");
    return location;
  }
  // Gives a copy taken under the lock, because the dialog records names on a blocking pool thread.
  std::vector<std::string> suggested() {
    const std::lock_guard lock(mutex_);
    return suggested_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> suggested_;
};

// Carries one answer from the thread that delivers it to the test's thread. A promise takes one
// value and gives out one future, so each call needs a new resolver and a single wait().
class PromiseResolver final : public Resolver {
 public:
  void deliver(CommandAnswer answer) override { promise_.set_value(std::move(answer)); }
  CommandAnswer wait() {
    auto future = promise_.get_future();
    EXPECT_EQ(future.wait_for(30s), std::future_status::ready);
    return future.get();
  }

 private:
  std::promise<CommandAnswer> promise_;
};

// Binary mode keeps line endings and zero bytes as they are on disk. A file that can't be opened
// reads as "", the same as an empty one.
std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SaveFileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string. `folder_`
    // is set only after it succeeds, which keeps TearDown from removing a folder the fixture did
    // not make.
    std::string pattern = (fs::temp_directory_path() / "benthorix-save-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    dialog_ = std::make_shared<FakeSaveDialog>();
    // The fixture keeps its own pointer to the same dialog, so a test can change the answer after
    // the commands are registered.
    register_save_file_commands(dispatcher_, dialog_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  CommandAnswer call(std::string name, nlohmann::json args) {
    auto resolver = std::make_shared<PromiseResolver>();
    EXPECT_TRUE(dispatcher_.dispatch_command(Invocation::make(std::move(name), std::move(args), resolver)));
    return resolver->wait();
  }

  fs::path folder_;
  std::shared_ptr<FakeSaveDialog> dialog_;
  Dispatcher dispatcher_;
};

TEST_F(SaveFileCommands, WritesWhatTheyReceiveAtTheChosenPlace) {
  struct Case {
    std::string command;
    nlohmann::json args;
    std::string file_bytes;
  };
  // The two zero bytes are built by count, since a string made from a literal would end at the
  // first zero. The empty contents check that nothing to write still counts as a save.
  const Case cases[] = {
      {"save_text_file", {{"defaultName", "codes.txt"}, {"contents", "caf\xC3\xA9\r\nline"}}, "caf\xC3\xA9\r\nline"},
      {"save_text_file", {{"defaultName", "codes.txt"}, {"contents", ""}}, ""},
      {"save_binary_file", {{"defaultName", "plan.pdf"}, {"contentsBase64", "AAA="}}, std::string(2, '\0')},
      {"save_binary_file", {{"defaultName", "plan.pdf"}, {"contentsBase64", ""}}, ""},
      {"save_binary_file", {{"defaultName", "plan.pdf"}, {"contentsBase64", "JVBERi0="}}, "%PDF-"},
  };
  for (const Case& c : cases) {
    const fs::path target = folder_ / "saved";
    // Old content makes the empty cases meaningful: without it, a missing file would read as ""
    // and pass the byte check. It is also longer than every new content, so leftover bytes at the
    // end would show.
    std::ofstream(target) << "an older and longer file that is replaced whole";
    dialog_->location = target.string();
    EXPECT_EQ(call(c.command, c.args), CommandAnswer::ok("true")) << c.args.dump();
    EXPECT_EQ(read_whole(target), c.file_bytes) << c.args.dump();
  }
}

TEST_F(SaveFileCommands, SuggestTheDefaultNameExactlyAsReceived) {
  // Cancelling ends each call right after the name has been recorded, so no file is needed.
  dialog_->location = std::nullopt;
  for (const std::string name : {"", "report", "Plan 40 m.pdf", " spaced .txt"}) {
    EXPECT_EQ(call("save_text_file", {{"defaultName", name}, {"contents", "x"}}), CommandAnswer::ok("false"));
  }
  EXPECT_EQ(dialog_->suggested(), (std::vector<std::string>{"", "report", "Plan 40 m.pdf", " spaced .txt"}));
}

TEST_F(SaveFileCommands, ACancelledDialogAnswersFalseAndWritesNothing) {
  dialog_->location = std::nullopt;
  EXPECT_EQ(call("save_text_file", {{"defaultName", "codes.txt"}, {"contents", "secret"}}), CommandAnswer::ok("false"));
  EXPECT_EQ(call("save_binary_file", {{"defaultName", "plan.pdf"}, {"contentsBase64", "AAA="}}),
            CommandAnswer::ok("false"));
  // Both calls share the folder, so one look at the end covers them.
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(SaveFileCommands, AnswerTheFirstFailure) {
  struct Case {
    std::string command;
    nlohmann::json args;
    std::optional<std::string> location;
    std::string message;
    bool shows_dialog;
  };
  // Argument failures get a usable target, so their message can only come from the arguments. The
  // last two cases have good arguments and fail on the location: a web address, then a folder that
  // doesn't exist.
  const std::string target = (folder_ / "out.bin").string();
  const Case cases[] = {
      {"save_text_file", {{"defaultName", "a"}}, target,
       "invalid args `contents` for command `save_text_file`: command save_text_file missing required key contents",
       false},
      {"save_text_file", {{"defaultName", 3}, {"contents", "x"}}, target,
       "invalid args `defaultName` for command `save_text_file`: invalid type: integer `3`, expected a string", false},
      {"save_binary_file", {{"defaultName", "a"}, {"contentsBase64", "AAA"}}, target, "Invalid padding", false},
      {"save_binary_file", {{"defaultName", "a"}, {"contentsBase64", "AAAA\nAAAA"}}, target,
       "Invalid symbol 10, offset 4.", false},
      {"save_binary_file", {{"defaultName", "a"}, {"contentsBase64", "AB=="}}, target,
       "Invalid last symbol 66, offset 1.", false},
      {"save_text_file", {{"defaultName", "a"}, {"contents", "x"}}, "https://example.com/out.bin",
       "URL is not a valid path", true},
      {"save_binary_file", {{"defaultName", "a"}, {"contentsBase64", ""}}, (folder_ / "no" / "out.bin").string(),
       "No such file or directory (os error 2)", true},
  };
  // The fake keeps names across cases, so this is a running total: it stays 0 through the five
  // argument failures, then goes to 1 and 2.
  std::size_t dialogs = 0;
  for (const Case& c : cases) {
    dialog_->location = c.location;
    EXPECT_EQ(call(c.command, c.args), CommandAnswer::failure(c.message)) << c.args.dump();
    if (c.shows_dialog) ++dialogs;
    EXPECT_EQ(dialog_->suggested().size(), dialogs) << c.args.dump();
  }
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(SaveFileCommands, AFailedDialogJobAnswersTheRuntimesText) {
  // The exception is caught inside the blocking job and comes back as text, with the runtime's
  // prefix before the dialog's own message.
  dialog_->fails = true;
  EXPECT_EQ(call("save_text_file", {{"defaultName", "a"}, {"contents", "x"}}),
            CommandAnswer::failure("the computation stopped unexpectedly: the dialog went away"));
}

TEST_F(SaveFileCommands, AcceptALocalFileUrl) {
  // An absolute folder path begins with a slash, so the URL has three slashes and no host. The
  // "%20" must become a space in the file's name, which the read below confirms.
  dialog_->location = "file://" + (folder_ / "My%20Plan.txt").string();
  EXPECT_EQ(call("save_text_file", {{"defaultName", "a"}, {"contents", "x"}}), CommandAnswer::ok("true"));
  EXPECT_EQ(read_whole(folder_ / "My Plan.txt"), "x");
}

}  // namespace
}  // namespace benthorix::shell
