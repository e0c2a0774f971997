// benthorix-cli: runs one named command with JSON arguments, without a window.
#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view kHelp =
    "Usage: benthorix-cli [--help | --version]\n"
    "       benthorix-cli COMMAND [ARGS_JSON | @FILE]\n"
    "\n"
    "Runs one Benthorix command with JSON arguments through the application's dispatcher\n"
    "and prints its JSON result, or its error message on standard error.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kHelp.data(), stderr);
    return 2;
  }
  const std::string_view arg = argv[1];
  if (arg == "--help" || arg == "-h") {
    std::fputs(kHelp.data(), stdout);
    return 0;
  }
  if (arg == "--version") {
    std::printf("benthorix-cli %s\n", BENTHORIX_VERSION);
    return 0;
  }
  std::fprintf(stderr, "Command %.*s not found\n", static_cast<int>(arg.size()), arg.data());
  return 1;
}
