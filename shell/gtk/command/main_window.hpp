#pragma once

#include "shell/core/command/app_handle.hpp"

namespace benthorix::shell::command {

// Un-minimizes (when minimized), shows and focuses window "main". Every failure is logged under
// benthorix_lib::splash and none is returned; each step runs even when the one before failed.
void show_main_window(AppHandle& app);

}  // namespace benthorix::shell::command
