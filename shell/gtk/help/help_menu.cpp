/*
 * Builds the Help entries and turns an activated entry back into a handbook address. The two
 * halves are linked by the identifier alone: a section item carries its path after the prefix, and
 * open_help_page cuts that path out again, so no lookup table is needed. The context item has a
 * fixed identifier, and its path is read at the moment of activation.
 */
#include "shell/gtk/help/help_menu.hpp"

#include <algorithm>
#include <vector>

#include "shell/core/log/logger.hpp"
#include "shell/gtk/help/handbook_url.hpp"

namespace benthorix::shell::help {

namespace {
constexpr std::string_view kTarget = "benthorix_lib::help::menu";
}

MenuEntry add_help_section_item(std::string_view label, std::string_view path) {
  return MenuEntry::item(std::string(kSectionItemPrefix) + std::string(path), std::string(label));
}

std::expected<Menu, std::string> build_help_menu(
    const std::function<std::expected<Menu, std::string>()>& default_menu) {
  auto menu = default_menu();
  if (!menu) return std::unexpected(menu.error());
  // The search stops at the first entry with the Help identifier; if that is not a submenu, it
  // stays and a new submenu is appended.
  auto help = std::ranges::find(menu->entries, kHelpSubmenuId, &MenuEntry::id);
  if (help == menu->entries.end() || help->kind != MenuEntryKind::Submenu) {
    menu->entries.push_back(MenuEntry::submenu(std::string(kHelpSubmenuId), "Help"));
    // push_back may reallocate the entries and invalidate `help`, so the iterator is taken again.
    help = std::prev(menu->entries.end());
  }
  std::vector<MenuEntry> entries;
  entries.push_back(MenuEntry::item(std::string(kContextItemId), std::string(kContextItemLabel),
                                    std::string(kContextItemAccelerator)));
  entries.push_back(MenuEntry::separator());
  for (const HelpSection& section : kHelpSections) {
    entries.push_back(add_help_section_item(section.label, section.path));
  }
  entries.push_back(MenuEntry::separator());
  entries.push_back(add_help_section_item(kReferenceSection.label, kReferenceSection.path));
  entries.push_back(MenuEntry::separator());
  // Inserting the finished batch at the front keeps its order and pushes the existing entries
  // behind the last separator.
  help->entries.insert(help->entries.begin(), std::make_move_iterator(entries.begin()),
                       std::make_move_iterator(entries.end()));
  return menu;
}

void open_help_page(const HelpPages& pages, std::string_view id) {
  std::string path;
  if (id == kContextItemId) {
    // Copied out under the lock; the lock is never held while the page opens.
    path = pages.context->path().value_or("/");
  } else if (id.starts_with(kSectionItemPrefix)) {
    // "help:section:/start/account" leaves "/start/account"; the bare prefix leaves an empty path,
    // which opens the base address.
    path = id.substr(kSectionItemPrefix.size());
  } else {
    return;
  }
  const std::string url = handbook_url(pages.handbook_base, path);
  if (auto opened = pages.opener->open_url(url); !opened) {
    log::log_warn(kTarget, "could not open handbook page " + url + ": " + opened.error());
  }
}

void on_menu_event(const HelpPages& pages, std::string_view id) { open_help_page(pages, id); }

}  // namespace benthorix::shell::help
