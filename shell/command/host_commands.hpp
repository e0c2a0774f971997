#pragma once

#include "shell/dispatcher.hpp"

namespace benthorix::shell::command {

// Registers the desktop host's own commands: `close_splashscreen`.
void register_host_commands(Dispatcher& dispatcher);

}  // namespace benthorix::shell::command
