#include "shell/command_table.hpp"

#include "engine/input/value_readers.hpp"
#include "shell/command_args.hpp"

namespace benthorix::shell {
namespace {

namespace input = engine::input;

// The desktop build has no status bar: the value is read and checked, then ignored.
CommandAnswer set_status_bar_hidden(const Invocation& call) {
  auto hidden = read_arg(call, "hidden", input::read_bool);
  if (!hidden) return CommandAnswer::failure(hidden.error());
  return CommandAnswer::ok("null");
}

}  // namespace

void register_headless_commands(Dispatcher& dispatcher) {
  dispatcher.add_sync("set_status_bar_hidden", set_status_bar_hidden);
}

}  // namespace benthorix::shell
