#pragma once

#include "shell/command/app_handle.hpp"

namespace benthorix::shell::command {

// Un-minimizes (when minimized), shows and focuses window "main". Every failure is logged under
// benthorix_lib::splash and none is returned; each step runs even when the one before failed.
void show_main_window(AppHandle& app);

// The command `close_splashscreen`: reveals window "main" and answers null. Without a splash
// (none has been set up) the reveal is show_main_window, on every call.
void close_splashscreen(AppHandle& app);

}  // namespace benthorix::shell::command
