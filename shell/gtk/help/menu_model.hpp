#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

// The desktop host's application menu as data: built once at start-up, then drawn into every
// window that carries a menu. Nothing here touches the toolkit.
namespace benthorix::shell::help {

enum class MenuEntryKind { Item, Separator, Submenu };

// Items the host itself carries out when activated (besides reporting them as menu events).
enum class PredefinedAction { NoAction, CloseWindow, Quit, Undo, Redo, Cut, Copy, Paste, SelectAll };

struct MenuEntry {
  MenuEntryKind kind = MenuEntryKind::Item;
  std::string id;
  std::string text;
  // Toolkit accelerator syntax ("F1", "<Control>q"); empty for none.
  std::string accelerator;
  bool is_enabled = true;
  PredefinedAction action = PredefinedAction::NoAction;
  std::vector<MenuEntry> entries;  // a submenu's entries, in order

  static MenuEntry item(std::string id, std::string text, std::string accelerator = {});
  static MenuEntry separator();
  static MenuEntry submenu(std::string id, std::string text, std::vector<MenuEntry> entries = {});
  bool operator==(const MenuEntry&) const = default;
};

struct Menu {
  std::vector<MenuEntry> entries;  // the menu bar's top-level entries, in order
};

// Identifier of the host's predefined Help submenu.
inline constexpr std::string_view kHelpSubmenuId = "__host.help";

// The host's default application menu: File, Edit and an empty Help submenu. Never fails today;
// the builder treats a failure as its own.
std::expected<Menu, std::string> default_app_menu();

}  // namespace benthorix::shell::help
