/*
 * Turns the menu data into GTK widgets by walking the entries recursively. One accelerator group
 * and one callback are passed down through every level, and each item gets its own copy of its
 * entry, so the drawn bar does not depend on `menu` after the call.
 */
#include "shell/gtk/help/menu_bar_gtk.hpp"

#include <memory>

namespace benthorix::shell::help {

namespace {

using Activate = std::function<void(const MenuEntry&)>;

// The data of one signal connection: a copied entry and a share in the callback common to the
// whole bar.
struct ItemAction {
  MenuEntry entry;
  std::shared_ptr<Activate> on_activate;
};

void fill(GtkMenuShell* shell, const std::vector<MenuEntry>& entries, GtkAccelGroup* accelerators,
          const std::shared_ptr<Activate>& on_activate) {
  for (const MenuEntry& entry : entries) {
    GtkWidget* widget = nullptr;
    switch (entry.kind) {
      case MenuEntryKind::Separator:
        widget = gtk_separator_menu_item_new();
        break;
      case MenuEntryKind::Submenu: {
        widget = gtk_menu_item_new_with_label(entry.text.c_str());
        GtkWidget* submenu = gtk_menu_new();
        // Gives the submenu the same group that its items register their shortcuts in.
        gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators);
        fill(GTK_MENU_SHELL(submenu), entry.entries, accelerators, on_activate);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
        break;
      }
      case MenuEntryKind::Item: {
        widget = gtk_menu_item_new_with_label(entry.text.c_str());
        gtk_widget_set_sensitive(widget, entry.is_enabled);
        if (!entry.accelerator.empty()) {
          guint key = 0;
          GdkModifierType modifiers{};
          gtk_accelerator_parse(entry.accelerator.c_str(), &key, &modifiers);
          // gtk_accelerator_parse sets the key to 0 for text it cannot parse; such an item is
          // still drawn, without a shortcut.
          if (key != 0) gtk_widget_add_accelerator(widget, "activate", accelerators, key, modifiers, GTK_ACCEL_VISIBLE);
        }
        // The connection owns the ItemAction: GLib runs the second lambda to delete it once the
        // handler is disconnected, which includes the widget's destruction.
        g_signal_connect_data(
            widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
              const auto* action = static_cast<ItemAction*>(data);
              (*action->on_activate)(action->entry);
            }),
            new ItemAction{entry, on_activate},
            [](gpointer data, GClosure*) { delete static_cast<ItemAction*>(data); }, GConnectFlags{});
        break;
      }
    }
    gtk_menu_shell_append(shell, widget);
  }
}

}  // namespace

GtkWidget* draw_menu_bar(const Menu& menu, GtkAccelGroup* accelerators, Activate on_activate) {
  GtkWidget* bar = gtk_menu_bar_new();
  fill(GTK_MENU_SHELL(bar), menu.entries, accelerators, std::make_shared<Activate>(std::move(on_activate)));
  return bar;
}

}  // namespace benthorix::shell::help
