/*
 * Checks a restart from both sides: one that replaces the process, and one refused before anything
 * is touched. The successful case runs in a forked child, and its exit status and a file written
 * by the new image are the evidence.
 */
#include "shell/update/process_plugin.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace benthorix::shell::update {
namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path folder;
  fs::path socket;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "benthorix-restart-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    socket = folder / "instance";
    // An ordinary empty file is enough here, since the plugin only unlinks the path.
    std::ofstream(socket) << "";
  }
  ~Scratch() { fs::remove_all(folder); }
};

TEST(ProcessPlugin, RestartRemovesTheInstanceSocketAndRunsTheInstalledProgramWithTheArguments) {
  const Scratch scratch;
  const fs::path seen = scratch.folder / "seen";
  // In a child, since the restart replaces the process; the new image records its arguments.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The shell takes the word after the script as $0 and the next as $1. The script therefore
    // writes the path of `seen`, a bar and --automation into `seen` itself, then exits with 7.
    ProcessPlugin plugin({.executable = "/bin/sh",
                          .args = {"sh", "-c", "printf '%s|%s' \"$0\" \"$1\" > \"$0\"; exit 7", seen.string(), "--automation"},
                          .instance_socket = [&] { return scratch.socket; }});
    (void)plugin.call("restart", nlohmann::json::object());
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Status 7 can only come from the script; 1 would mean that call returned because the restart
  // failed.
  EXPECT_EQ(WEXITSTATUS(status), 7);
  std::ifstream in(seen);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), seen.string() + "|--automation");
  EXPECT_FALSE(fs::exists(scratch.socket));
}

TEST(ProcessPlugin, AProgramThatCannotRunLeavesTheInstanceAsItIs) {
  const Scratch scratch;
  // This path is never created, so the access check fails and the socket file must survive.
  const fs::path missing = scratch.folder / "benthorix";
  ProcessPlugin plugin({.executable = missing, .args = {missing.string()}, .instance_socket = [&] { return scratch.socket; }});
  EXPECT_EQ(plugin.call("restart", nlohmann::json::object()),
            CommandAnswer::failure("cannot restart " + missing.string() + ": No such file or directory"));
  EXPECT_TRUE(fs::exists(scratch.socket));
  EXPECT_FALSE(plugin.call("exit", nlohmann::json::object()));
}

}  // namespace
}  // namespace benthorix::shell::update
