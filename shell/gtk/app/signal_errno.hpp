#pragma once

#include <expected>
#include <string>

namespace benthorix::shell::app {

// Wraps the handler installed for `signal` so that it keeps `errno`: the thread it interrupts sees
// the value it had before. The web view's script engine suspends threads for its collector with a
// handler that ends in sigsuspend, which leaves EINTR behind; code that checks errno across one
// call (GLib's getauxval check when a dialog opens) then fails and aborts. Fails when no handler is
// installed for `signal`; a second call for the same signal changes nothing.
std::expected<void, std::string> keep_errno_across_handler(int signal);

// The signal the web view's script engine suspends threads with: JSC_SIGNAL_FOR_GC from
// `environment_value` (the engine's own override) when it is a signal number, else SIGUSR1.
int script_engine_suspend_signal(const char* environment_value);

}  // namespace benthorix::shell::app
