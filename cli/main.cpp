// benthorix-cli: runs one named command with JSON arguments through the application's dispatcher,
// without a window.
#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/input/json_text.hpp"
#include "shell/core/dispatch/command_table.hpp"
#include "shell/core/dispatch/dispatcher.hpp"

namespace {

constexpr std::string_view kHelp =
    "Usage: benthorix-cli [--help | --version]\n"
    "       benthorix-cli COMMAND [ARGS_FILE]\n"
    "\n"
    "Runs one Benthorix command through the application's dispatcher. The command's arguments are\n"
    "one JSON object keyed by argument name, read from ARGS_FILE or, without one (or with \"-\"),\n"
    "from standard input. The JSON answer is printed on standard output (exit 0); a failure\n"
    "message is printed on standard error (exit 1).\n"
    "\n"
    "Example:\n"
    "  echo '{\"hidden\": true}' | benthorix-cli set_status_bar_hidden\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

class PromiseResolver : public benthorix::shell::Resolver {
 public:
  void deliver(benthorix::shell::CommandAnswer answer) override { promise_.set_value(std::move(answer)); }
  std::future<benthorix::shell::CommandAnswer> future() { return promise_.get_future(); }

 private:
  std::promise<benthorix::shell::CommandAnswer> promise_;
};

bool read_all(const std::string& path, std::string& text) {
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream contents;
  contents << file.rdbuf();
  text = contents.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  namespace shell = benthorix::shell;
  if (argc < 2 || argc > 3) {
    std::fputs(kHelp.data(), stderr);
    return 2;
  }
  const std::string_view command = argv[1];
  if (command == "--help" || command == "-h") {
    std::fputs(kHelp.data(), stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("benthorix-cli %s\n", BENTHORIX_VERSION);
    return 0;
  }

  const std::string path = argc == 3 ? argv[2] : "-";
  std::string text;
  if (!read_all(path, text)) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 2;
  }
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) text = "{}";
  auto arguments = benthorix::engine::input::parse_json_text(text);
  if (!arguments) {
    std::fprintf(stderr, "%s\n", arguments.error().message.c_str());
    return 1;
  }

  shell::Dispatcher dispatcher;
  shell::register_headless_commands(dispatcher);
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
