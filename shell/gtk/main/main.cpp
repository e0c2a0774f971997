// The Benthorix desktop application.
#include <span>

#include "computers/ble/bluez/bluez_backend.hpp"
#include "shell/gtk/app/desktop_app.hpp"

int main(int argc, char** argv) {
  // Installed before main_entry takes over; what main_entry returns becomes the exit status.
  benthorix::computers::bluez::install_bluez();
  return benthorix::shell::app::main_entry(std::span(argv, static_cast<std::size_t>(argc)));
}
