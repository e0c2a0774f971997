/*
 * Fills one dispatcher with the full command set of the desktop window by calling each area's
 * registration function in turn.
 */
#include "shell/gtk/command/host_commands.hpp"

#include "computers/garmin/fit_import.hpp"
#include "computers/commands/device_commands.hpp"
#include "shell/core/clock/clock.hpp"
#include "shell/core/dispatch/command_table.hpp"
#include "shell/gtk/help/help_commands.hpp"
#include "shell/gtk/splash/splash.hpp"
#include "shell/secret/secret_commands.hpp"

namespace benthorix::shell::command {

void register_host_commands(Dispatcher& dispatcher, ManagedState& state) {
  register_headless_commands(dispatcher);
  computers::garmin::register_fit_import_commands(dispatcher);
  computers::commands::register_device_commands(dispatcher);
  secret::register_secret_commands(dispatcher);
  splash::register_splash_commands(dispatcher, state, monotonic_clock());
  // The HelpContext is fetched during registration and not at each call, so it must be in `state`
  // before this function runs.
  help::register_help_commands(dispatcher, state.get<help::HelpContext>());
}

}  // namespace benthorix::shell::command
