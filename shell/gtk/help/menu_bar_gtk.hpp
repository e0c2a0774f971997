#pragma once

#include <functional>
#include <gtk/gtk.h>

#include "shell/gtk/help/menu_model.hpp"

namespace benthorix::shell::help {

// Draws `menu` as a GTK menu bar for one window. Activating an item calls `on_activate` with its
// entry; accelerators ("F1") go into `accelerators`, which the window attaches.
GtkWidget* draw_menu_bar(const Menu& menu, GtkAccelGroup* accelerators,
                         std::function<void(const MenuEntry&)> on_activate);

}  // namespace benthorix::shell::help
