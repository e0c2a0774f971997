#pragma once

#include <span>

namespace benthorix::shell::app {

// The program's entry: assembles the desktop application and runs its event loop. Returns the
// process's exit code: the loop's (0), 101 when the application context cannot be built, 1 after
// another fatal start-up error. "--automation" lets WebKitWebDriver drive the main web view.
int main_entry(std::span<char*> args);

}  // namespace benthorix::shell::app
