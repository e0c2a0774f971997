/*
 * Creates the process-wide context lazily and returns the same object to every caller.
 */
#include "computers/commands/ble_context.hpp"

#include <cstdlib>

#include "computers/ble/ble_backend.hpp"
#include "shell/core/command/app_handle_cell.hpp"
#include "shell/core/runtime/runtime.hpp"

namespace benthorix::computers::commands {

BleContext& process_ble_context() {
  // Initialised once even if threads race; the lambda asks for the app handle at each use, so the
  // context may be built before it is stored.
  static BleContext context(
      [] { return shell::command::app_handle_cell().get(); },
      ble::environment_backend([](const char* name) -> const char* { return std::getenv(name); },
                               shell::AsyncRuntime::shared().executor(), shell::monotonic_clock()),
      shell::runtime_blocking_jobs(), shell::monotonic_clock());
  return context;
}

}  // namespace benthorix::computers::commands
