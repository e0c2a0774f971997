// The Benthorix desktop application.
#include <span>

#include "shell/gtk/app/desktop_app.hpp"

int main(int argc, char** argv) { return benthorix::shell::app::main_entry(std::span(argv, static_cast<std::size_t>(argc))); }
