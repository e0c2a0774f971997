/*
 * Builds menu entries and the host's default menu as plain values. The factories set the fields
 * that belong to a kind and leave the others at their defaults, which matters because entries are
 * compared field by field.
 */
#include "shell/gtk/help/menu_model.hpp"

namespace benthorix::shell::help {

MenuEntry MenuEntry::item(std::string id, std::string text, std::string accelerator) {
  MenuEntry entry;
  entry.id = std::move(id);
  entry.text = std::move(text);
  entry.accelerator = std::move(accelerator);
  return entry;
}

// Without an identifier or text, so two separators compare equal and neither matches a search for
// a named entry.
MenuEntry MenuEntry::separator() {
  MenuEntry entry;
  entry.kind = MenuEntryKind::Separator;
  return entry;
}

MenuEntry MenuEntry::submenu(std::string id, std::string text, std::vector<MenuEntry> entries) {
  MenuEntry entry;
  entry.kind = MenuEntryKind::Submenu;
  entry.id = std::move(id);
  entry.text = std::move(text);
  entry.entries = std::move(entries);
  return entry;
}

namespace {

// Goes through MenuEntry::item and then adds the action, so a predefined entry is an ordinary item
// to code that looks at `kind`.
MenuEntry predefined(std::string id, std::string text, std::string accelerator, PredefinedAction action) {
  MenuEntry entry = MenuEntry::item(std::move(id), std::move(text), std::move(accelerator));
  entry.action = action;
  return entry;
}

}  // namespace

std::expected<Menu, std::string> default_app_menu() {
  using enum PredefinedAction;
  // Quit is the one entry here with an accelerator. Help comes last and empty under
  // kHelpSubmenuId, the identifier by which build_help_menu finds it.
  return Menu{{
      MenuEntry::submenu("__host.file", "File",
                         {predefined("__host.close-window", "Close Window", "", CloseWindow), MenuEntry::separator(),
                          predefined("__host.quit", "Quit", "<Control>q", Quit)}),
      // The web view keeps its own editing keys; these items only mirror them.
      MenuEntry::submenu("__host.edit", "Edit",
                         {predefined("__host.undo", "Undo", "", Undo), predefined("__host.redo", "Redo", "", Redo),
                          MenuEntry::separator(), predefined("__host.cut", "Cut", "", Cut),
                          predefined("__host.copy", "Copy", "", Copy), predefined("__host.paste", "Paste", "", Paste),
                          MenuEntry::separator(), predefined("__host.select-all", "Select All", "", SelectAll)}),
      MenuEntry::submenu(std::string(kHelpSubmenuId), "Help"),
  }};
}

}  // namespace benthorix::shell::help
