// benthorix-cli: runs one named command with JSON arguments through the application's dispatcher,
// without a window.
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <future>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "engine/input/json_text.hpp"
#include "computers/ble/bluez/bluez_backend.hpp"
#include "computers/garmin/fit_import.hpp"
#include "shell/core/dispatch/command_table.hpp"
#include "shell/core/dispatch/dispatcher.hpp"
#include "shell/core/log/logger.hpp"

namespace {

namespace shell = benthorix::shell;

constexpr std::string_view kVersion = BENTHORIX_VERSION;

constexpr std::string_view kUsage =
    "Usage: benthorix-cli [--help | --version]\n"
    "       benthorix-cli COMMAND [ARGS_FILE]\n";

// The help: usage, options, then the commands this build registers, from the dispatcher's table.
std::string help_text(const shell::Dispatcher& dispatcher) {
  std::string text(kUsage);
  text +=
      "\n"
      "Runs one Benthorix command through the application's dispatcher, without a window. The\n"
      "command's arguments are one JSON object keyed by argument name, read from ARGS_FILE (a regular\n"
      "file) or, without one or with \"-\", from standard input; empty input counts as {}. The JSON\n"
      "answer is printed on standard output (exit 0). A failure, an unreadable ARGS_FILE included, is\n"
      "one message on standard error (exit 1); a usage error exits 2.\n"
      "\n"
      "Options:\n"
      "  --help     show this help and exit\n"
      "  --version  show the version and exit\n"
      "\n"
      "Commands (sync: answered at once; async: run as a task):\n";
  for (const auto& command : dispatcher.registered()) {
    text += fmt::format("  {:<26} {}\n", command.name, shell::command_kind_name(command.kind));
  }
  text +=
      "\n"
      "The argument JSON of plan_dive, {\"input\": {...}}, is described in README.md under \"Running\n"
      "a command without a window\"; bench/plans/ holds complete inputs.\n"
      "\n"
      "Examples:\n"
      "  echo '{\"hidden\": true}' | benthorix-cli set_status_bar_hidden\n"
      "  benthorix-cli plan_dive bench/plans/air_45m_25min.json\n";
  return text;
}

class PromiseResolver : public shell::Resolver {
 public:
  void deliver(shell::CommandAnswer answer) override { promise_.set_value(std::move(answer)); }
  std::future<shell::CommandAnswer> future() { return promise_.get_future(); }

 private:
  std::promise<shell::CommandAnswer> promise_;
};

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The whole text of a regular file. Fails with the system's reason ("No such file or directory",
// "Is a directory", "Permission denied"); anything else that is not a regular file (a pipe, a
// device) is refused before it is read, as it may never end.
std::expected<std::string, std::string> read_regular_file(const std::string& path) {
  // Non-blocking, so that opening a pipe without a writer returns at once.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(std::strerror(errno));
  struct stat info{};
  if (::fstat(file.get(), &info) != 0) return std::unexpected(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return std::unexpected(std::strerror(EISDIR));
  if (!S_ISREG(info.st_mode)) return std::unexpected("not a regular file");
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count == 0) return text;
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::strerror(errno));
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
}

std::expected<std::string, std::string> read_arguments(const std::string& path) {
  if (path != "-") return read_regular_file(path);
  std::string text(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>{});
  if (std::cin.bad()) return std::unexpected(std::strerror(errno));
  return text;
}

// The CLI's own log file beside the desktop's, so that each run's version is on record; standard
// output stays the answer's alone.
void start_log(std::string_view command) {
  namespace log = shell::log;
  const auto dir = log::log_directory(std::getenv);
  if (!dir) return;
  log::install_logger(std::make_shared<log::Logger>(log::LogLevel::Info, nullptr, *dir / "benthorix-cli.log"));
  log::log_info("benthorix_cli", fmt::format("[cli] benthorix-cli {} running {}", kVersion, command));
}

int usage_error(std::string_view message) {
  if (!message.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fputs(std::string(kUsage).c_str(), stderr);
  std::fputs("Try 'benthorix-cli --help' for more.\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  benthorix::computers::bluez::install_bluez();
  if (argc < 2 || argc > 3) return usage_error("");
  const std::string_view command = argv[1];
  shell::Dispatcher dispatcher;
  shell::register_headless_commands(dispatcher);
  benthorix::computers::garmin::register_fit_import_commands(dispatcher);
  if (command == "--help" || command == "-h") {
    std::fputs(help_text(dispatcher).c_str(), stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("benthorix-cli %s\n", kVersion.data());
    return 0;
  }
  if (command.starts_with('-')) return usage_error(fmt::format("unknown option {}", command));

  start_log(command);
  const std::string path = argc == 3 ? argv[2] : "-";
  auto text = read_arguments(path);
  if (!text) {
    std::fprintf(stderr, "cannot read %s: %s\n", path == "-" ? "standard input" : path.c_str(), text.error().c_str());
    return 1;
  }
  if (text->find_first_not_of(" \t\r\n") == std::string::npos) *text = "{}";
  auto arguments = benthorix::engine::input::parse_json_text(*text);
  if (!arguments) {
    std::fprintf(stderr, "%s\n", arguments.error().message.c_str());
    return 1;
  }

  auto resolver = std::make_shared<PromiseResolver>();
  auto answer = resolver->future();
  if (!dispatcher.dispatch_command(shell::Invocation::make(std::string(command), std::move(*arguments), resolver))) {
    std::fprintf(stderr, "%s\n", shell::command_not_found(command).c_str());
    return 1;
  }
  const auto result = answer.get();
  if (!result.is_ok) {
    std::fprintf(stderr, "%s\n", result.payload.c_str());
    return 1;
  }
  std::fwrite(result.payload.data(), 1, result.payload.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}
