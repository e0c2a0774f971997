/*
 * Connects the `set_help_context` command to the shared help context: the argument is read first,
 * then white space is reduced to "no path", and a refused argument returns before the context is
 * written.
 */
#include "shell/gtk/help/help_commands.hpp"

#include "engine/input/value_readers.hpp"
#include "shell/core/dispatch/command_args.hpp"
#include "shell/gtk/help/handbook_url.hpp"

namespace benthorix::shell::help {

CommandAnswer set_help_context(const Invocation& call, HelpContext& context) {
  auto path = read_optional_arg(call, "path", engine::input::read_string);
  if (!path) return CommandAnswer::failure(path.error());
  // Trimming only decides whether the text counts as empty; the stored text keeps its spaces.
  if (*path && trim_white_space(**path).empty()) path->reset();
  context.set_path(std::move(*path));
  return CommandAnswer::ok("null");
}

void register_help_commands(Dispatcher& dispatcher, std::shared_ptr<HelpContext> context) {
  // The handler shares ownership, keeping the context alive while it is registered.
  dispatcher.add_sync("set_help_context", [context = std::move(context)](const Invocation& call) {
    return set_help_context(call, *context);
  });
}

// A CMake cache value (shell/CMakeLists.txt), checked there when the build is configured.
std::string_view handbook_base() { return BENTHORIX_HANDBOOK_BASE; }

}  // namespace benthorix::shell::help
