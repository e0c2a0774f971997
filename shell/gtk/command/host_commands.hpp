#pragma once

#include "shell/core/dispatch/dispatcher.hpp"
#include "shell/gtk/command/managed_state.hpp"

namespace benthorix::shell::command {

// Registers the commands of the desktop window: every headless command, the FIT import commands and
// the dive-computer commands, as benthorix-cli has them, then the host's own `close_splashscreen`
// (on the steady clock) and `set_help_context` (on the managed HelpContext). `state` outlives the
// dispatcher.
void register_host_commands(Dispatcher& dispatcher, ManagedState& state);

}  // namespace benthorix::shell::command
