// benthorix-cli: runs one named command with JSON arguments through the application's dispatcher,
// without a window.
#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <future>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "cli/call/command_call.hpp"
#include "cli/serve/engine_server.hpp"
#include "computers/ble/bluez/bluez_backend.hpp"
#include "computers/commands/device_commands.hpp"
#include "computers/garmin/fit_import.hpp"
#include "engine/input/json_text.hpp"
#include "shell/core/command/app_handle_cell.hpp"
#include "shell/core/command/headless_app.hpp"
#include "shell/core/dispatch/command_table.hpp"
#include "shell/core/dispatch/dispatcher.hpp"
#include "shell/core/log/logger.hpp"
#include "shell/secret/secret_commands.hpp"

namespace {

namespace shell = benthorix::shell;

constexpr std::string_view kVersion = BENTHORIX_VERSION;

// Shared by the help text and the usage errors, so a change here shows in both.
constexpr std::string_view kUsage =
    "Usage: benthorix-cli [--help | --version]\n"
    "       benthorix-cli [--ble=bluez|simulated] COMMAND [ARGS_FILE]\n"
    "       benthorix-cli serve [--port N]\n";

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
      "With serve, it is the engine of the browser build instead: an HTTP server on 127.0.0.1 only\n"
      "(port N, 0 or none for a free one) that prints \"listening on http://127.0.0.1:{port}\" first and\n"
      "answers POST /api/engine/{command} with a JSON body of arguments, as {\"data\": result} or\n"
      "{\"error\": {\"code\", \"message\"}}. It serves the engine commands alone, and only requests\n"
      "addressed to its own address; SIGINT or SIGTERM stops it.\n"
      "\n"
      "Options:\n"
      "  --help     show this help and exit\n"
      "  --version  show the version and exit\n"
      "  --ble=bluez|simulated\n"
      "             the Bluetooth LE backend of the dive-computer commands: the system's adapter\n"
      "             (bluez, the default) or the simulated demonstration computer \"Perdix 2\" at\n"
      "             02:B7:4E:00:00:01; without the option BENTHORIX_BLE_BACKEND chooses\n"
      "\n"
      "Commands (sync: answered at once; async: run as a task):\n";
  // The list comes from the dispatcher, so the commands must be registered before the help is
  // built.
  for (const auto& command : dispatcher.registered()) {
    // Names are padded to 26 columns; a longer one is printed whole and pushes its kind to the
    // right.
    text += fmt::format("  {:<26} {}\n", command.name, shell::command_kind_name(command.kind));
  }
  text +=
      "\n"
      "The argument JSON of plan_dive, {\"input\": {...}}, is described in README.md under \"Running\n"
      "a command without a window\"; bench/plans/ holds complete inputs.\n"
      "\n"
      "Examples:\n"
      "  echo '{\"hidden\": true}' | benthorix-cli set_status_bar_hidden\n"
      "  benthorix-cli plan_dive bench/plans/air_45m_25min.json\n"
      "  echo '{\"address\": \"02:B7:4E:00:00:01\"}' | benthorix-cli --ble=simulated connect_device\n";
  return text;
}

// Owns one descriptor and closes it on every way out of the scope. It cannot be copied, since two
// owners would close the same number twice, and the second close could hit a file opened in
// between. A negative number, from a failed open, is left alone.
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
  // The open descriptor is examined, not the path, so the file that is checked is the file that is
  // read, even if the path is replaced meanwhile.
  if (::fstat(file.get(), &info) != 0) return std::unexpected(std::strerror(errno));
  // Opening a directory for reading succeeds, so its usual error text has to be produced here.
  if (S_ISDIR(info.st_mode)) return std::unexpected(std::strerror(EISDIR));
  if (!S_ISREG(info.st_mode)) return std::unexpected("not a regular file");
  std::string text;
  char buffer[65536];
  for (;;) {
    // A read may return less than the buffer holds, so only a count of 0 means the end. A file of
    // 150000 bytes, for example, can arrive as 65536, 65536 and 18928. A read interrupted by a
    // signal is simply tried again.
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
  // Stream buffer iterators take every byte as it is, white space included, up to the end of
  // input.
  std::string text(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>{});
  if (std::cin.bad()) return std::unexpected(std::strerror(errno));
  return text;
}

// The CLI's own log file beside the desktop's, so that each run's version is on record; standard
// output stays the answer's alone.
void start_log(std::string_view command) {
  namespace log = shell::log;
  const auto dir = log::log_directory(std::getenv);
  // Without a log directory the command still runs, only unlogged.
  if (!dir) return;
  log::install_logger(std::make_shared<log::Logger>(log::LogLevel::Info, nullptr, *dir / "benthorix-cli.log"));
  log::log_info("benthorix_cli", fmt::format("[cli] benthorix-cli {} running {}", kVersion, command));
}

// `serve [--port N]`: the port, or nothing when the arguments are not that form.
std::optional<std::uint16_t> serve_port(int argc, char** argv) {
  // Port 0 lets the system pick a free port; serve prints the one it got.
  if (argc == 2) return 0;
  if (argc != 4 || std::string_view(argv[2]) != "--port") return std::nullopt;
  const std::string_view text = argv[3];
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole argument must be a number in range: "80x" stops before the end, "-1" and an empty
  // text do not parse as unsigned, and 65536 is one too many for a port.
  if (error != std::errc{} || end != text.data() + text.size() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// The write end of the pipe that the stop signals are reported on.
int stop_pipe_writer = -1;

// Runs as a signal handler, and serve also calls it directly to wake its waiting thread. Anything
// added here must stay async-signal-safe, which rules out allocation, locks and logging.
extern "C" void on_stop_signal(int) {
  const char signalled = 1;
  [[maybe_unused]] const auto written = ::write(stop_pipe_writer, &signalled, 1);
}

// Serves until SIGINT or SIGTERM. The handlers only write to a pipe (async-signal-safe), whichever
// thread the signal lands on; a waiting thread then stops the server.
int serve(const shell::Dispatcher& dispatcher, std::uint16_t port) {
  int stop_pipe[2];
  if (::pipe2(stop_pipe, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "cannot serve: %s\n", std::strerror(errno));
    return 1;
  }
  // Set before the handlers are installed, as a signal could arrive right after that and the
  // handler writes to this descriptor.
  stop_pipe_writer = stop_pipe[1];
  struct sigaction action{};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // System calls that a stop signal interrupts are resumed where the system allows it, so they do
  // not fail with EINTR in the middle of a request.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  // Writing to a connection that the client has closed would otherwise end the whole process; with
  // the signal ignored, the write just fails.
  std::signal(SIGPIPE, SIG_IGN);

  start_log("serve");
  benthorix::cli::EngineServer server(dispatcher);
  // Binding comes before the announcement, so the printed port is the real one, also when 0 was
  // asked for.
  const auto bound = server.bind(port);
  if (!bound) {
    std::fprintf(stderr, "%s\n", bound.error().c_str());
    return 1;
  }
  std::printf("listening on http://127.0.0.1:%u\n", static_cast<unsigned>(*bound));
  // Standard output is fully buffered when it is a pipe, and run blocks next; without the flush a
  // parent process waiting for this line would not see it.
  std::fflush(stdout);
  shell::log::log_info("benthorix_cli", fmt::format("[serve] listening on 127.0.0.1:{}", *bound));

  std::atomic<bool> has_ended{false};
  // The thread sleeps in read until a byte arrives on the pipe. It holds references to server and
  // has_ended, so it must be joined before serve returns.
  std::thread waiter([&server, &has_ended, reader = stop_pipe[0]] {
    char signalled = 0;
    while (::read(reader, &signalled, 1) < 0 && errno == EINTR) {
    }
    // A signal that came before the server was listening stops it once it is.
    while (!has_ended.load()) {
      // stop is called only once the server reports that it is running. Until then the thread
      // looks again every 5 ms, and it gives up when has_ended shows that run has returned.
      if (server.is_running()) {
        server.stop();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const bool served = server.run();
  // Set before the wake-up below, so that the waiting thread, once past its read, finds the flag
  // and leaves its loop.
  has_ended.store(true);
  // When run fails without any signal, nothing has been written to the pipe and the join would
  // wait forever; this byte releases the thread.
  if (!served) on_stop_signal(0);
  waiter.join();
  if (!served) {
    std::fprintf(stderr, "cannot serve on 127.0.0.1:%u\n", static_cast<unsigned>(*bound));
    return 1;
  }
  shell::log::log_info("benthorix_cli", "[serve] stopped");
  return 0;
}

int usage_error(std::string_view message) {
  // The precision gives the length because a string_view need not end in a NUL. An empty message
  // leaves only the usage text.
  if (!message.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fputs(std::string(kUsage).c_str(), stderr);
  std::fputs("Try 'benthorix-cli --help' for more.\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  benthorix::computers::bluez::install_bluez();
  int first = 1;
  std::optional<std::string_view> backend;
  // The option counts only as the first argument. "--ble=" is 6 characters long, so
  // "--ble=simulated" leaves "simulated", and the command is then looked for at index 2.
  if (argc > 1 && std::string_view(argv[1]).starts_with("--ble=")) {
    backend = std::string_view(argv[1]).substr(6);
    if (*backend != "bluez" && *backend != "simulated") {
      return usage_error(fmt::format("unknown Bluetooth LE backend {} (--ble=bluez or --ble=simulated)", *backend));
    }
    first = 2;
  }
  // A command takes at most one further argument, the arguments file. Only serve may have more, as
  // "serve --port 80" makes three, and only without --ble. The first test also keeps argv[1] from
  // being read when there is no argument.
  if (argc - first < 1 || (argc - first > 2 && (backend || std::string_view(argv[1]) != "serve"))) return usage_error("");
  const std::string_view command = argv[first];
  shell::Dispatcher dispatcher;
  // All commands are registered before the options are looked at, because --help lists them and
  // serve and a single command both go through this dispatcher.
  shell::register_headless_commands(dispatcher);
  benthorix::computers::garmin::register_fit_import_commands(dispatcher);
  benthorix::computers::commands::register_device_commands(dispatcher);
  shell::secret::register_secret_commands(dispatcher);
  // Help and version are recognised only without --ble; after it they fall through to the unknown
  // option error below.
  if (!backend && (command == "--help" || command == "-h")) {
    std::fputs(help_text(dispatcher).c_str(), stdout);
    return 0;
  }
  if (!backend && command == "--version") {
    // kVersion covers a whole string literal, so its data ends in a NUL as %s requires.
    std::printf("benthorix-cli %s\n", kVersion.data());
    return 0;
  }
  if (command.starts_with('-')) return usage_error(fmt::format("unknown option {}", command));
  if (command == "serve" && !backend) {
    const auto port = serve_port(argc, argv);
    if (!port) return usage_error("serve takes [--port N] with N from 0 to 65535");
    return serve(dispatcher, *port);
  }
  // The backend is chosen where the plug-in is created, from the environment.
  if (backend) ::setenv("BENTHORIX_BLE_BACKEND", std::string(*backend).c_str(), 1);
  // No window: the device commands register their plug-in with a handle of their own.
  shell::command::app_handle_cell().fill(std::make_shared<shell::command::HeadlessApp>());

  start_log(command);
  // With one argument left after the command it is the file; otherwise "-" selects standard input,
  // which is read to its end before the command starts.
  const std::string path = argc - first == 2 ? argv[first + 1] : "-";
  auto text = read_arguments(path);
  if (!text) {
    std::fprintf(stderr, "cannot read %s: %s\n", path == "-" ? "standard input" : path.c_str(), text.error().c_str());
    return 1;
  }
  // Input of nothing but white space becomes an empty object, so commands without arguments need
  // no JSON.
  if (text->find_first_not_of(" \t\r\n") == std::string::npos) *text = "{}";
  auto arguments = benthorix::engine::input::parse_json_text(*text);
  if (!arguments) {
    std::fprintf(stderr, "%s\n", arguments.error().message.c_str());
    return 1;
  }

  auto answer = benthorix::cli::call_command(dispatcher, std::string(command), std::move(*arguments));
  // No future means that the dispatcher does not handle the name. This shows only after the
  // arguments have been read and parsed, so a bad file is reported before an unknown command.
  if (!answer) {
    std::fprintf(stderr, "%s\n", shell::command_not_found(command).c_str());
    return 1;
  }
  // Blocks until the command delivers its answer, so synchronous and asynchronous commands are
  // treated alike.
  const auto result = answer->get();
  // On failure the payload is the error message and goes to standard error, which leaves standard
  // output empty for a caller that parses it.
  if (!result.is_ok) {
    std::fprintf(stderr, "%s\n", result.payload.c_str());
    return 1;
  }
  // Written by length and not as a format, so percent signs in the JSON come out unchanged.
  std::fwrite(result.payload.data(), 1, result.payload.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}
