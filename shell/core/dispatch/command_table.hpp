#pragma once

#include "shell/core/dispatch/dispatcher.hpp"

namespace benthorix::shell {

// Registers every command that needs no window: the engine commands and the shell's own
// window-free commands. The desktop host adds its window commands on top.
void register_headless_commands(Dispatcher& dispatcher);

}  // namespace benthorix::shell
