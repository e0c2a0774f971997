#include "shell/command/host_commands.hpp"

#include "shell/command/app_handle.hpp"
#include "shell/command/main_window.hpp"

namespace benthorix::shell::command {

void register_host_commands(Dispatcher& dispatcher) {
  dispatcher.add_async("close_splashscreen", [](const Invocation& call) -> asio::awaitable<CommandAnswer> {
    if (AppHandle* app = app_of(call)) close_splashscreen(*app);
    co_return CommandAnswer::ok("null");
  });
}

}  // namespace benthorix::shell::command
