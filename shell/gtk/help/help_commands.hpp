#pragma once

#include <memory>

#include "shell/core/dispatch/dispatcher.hpp"
#include "shell/gtk/help/help_context.hpp"

namespace benthorix::shell::help {

// The command `set_help_context`: optional text `path`; null, absent, empty or white space clear
// the context, any other text is stored exactly as sent. A non-text `path` is refused with the
// invalid-argument error and leaves the context as it was. Answers null.
CommandAnswer set_help_context(const Invocation& call, HelpContext& context);

// Registers `set_help_context` on the managed `context`.
void register_help_commands(Dispatcher& dispatcher, std::shared_ptr<HelpContext> context);

// The handbook base address of this build (an https origin, no trailing slash).
std::string_view handbook_base();

}  // namespace benthorix::shell::help
