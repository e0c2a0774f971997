/*
 * Registers the splash commands with the managed state and a steady clock, then the help commands
 * with the state's HelpContext.
 */
#include "shell/command/host_commands.hpp"

#include "shell/help/help_commands.hpp"
#include "shell/splash/splash.hpp"

namespace benthorix::shell::command {

void register_host_commands(Dispatcher& dispatcher, ManagedState& state) {
  splash::register_splash_commands(dispatcher, state, splash::steady_splash_clock());
  help::register_help_commands(dispatcher, state.get<help::HelpContext>());
}

}  // namespace benthorix::shell::command
