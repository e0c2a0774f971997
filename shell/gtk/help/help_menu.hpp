#pragma once

#include <array>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/gtk/help/help_context.hpp"
#include "shell/gtk/help/menu_model.hpp"
#include "shell/gtk/help/url_opener.hpp"

namespace benthorix::shell::help {

struct HelpSection {
  std::string_view label;
  std::string_view path;
};

inline constexpr std::string_view kContextItemId = "help:context";
inline constexpr std::string_view kContextItemLabel = "Benthorix Help";
inline constexpr std::string_view kContextItemAccelerator = "F1";
inline constexpr std::string_view kSectionItemPrefix = "help:section:";

// The handbook sections between the two separators, in menu order.
inline constexpr std::array<HelpSection, 8> kHelpSections{{
    {"Handbook Home", "/"},
    {"Creating Your Account", "/start/account"},
    {"Finding Your Way Around", "/start/interface"},
    {"Planning a Dive", "/planning/creating-a-plan"},
    {"Gas Mixes & Blending", "/planning/gas-mixes"},
    {"Rebreather (CCR)", "/planning/ccr-settings"},
    {"Dive Log", "/log/pairing"},
    {"Post-Dive Review", "/post-dive/starting-a-review"},
}};
inline constexpr HelpSection kReferenceSection{"Reference", "/reference/plan-fields"};

// An enabled item "help:section:<path>" with `label` and no accelerator.
MenuEntry add_help_section_item(std::string_view label, std::string_view path);

// The application menu: `default_menu`'s, with the Help entries ahead of whatever its Help submenu
// held (a "Help" submenu is appended when it has none). Fails only when `default_menu` does.
std::expected<Menu, std::string> build_help_menu(const std::function<std::expected<Menu, std::string>()>& default_menu);

// What the Help items reach: the current help context, the opener and the handbook base address.
struct HelpPages {
  std::shared_ptr<HelpContext> context;
  std::shared_ptr<UrlOpener> opener;
  std::string handbook_base;
};

// Opens the handbook page of a Help item: "help:context" the current context ("/" when none),
// "help:section:<path>" that path. Other identifiers are ignored. A failure is logged as a warning
// under benthorix_lib::help::menu.
void open_help_page(const HelpPages& pages, std::string_view id);

// The menu-event handler: every activated item's identifier goes to open_help_page.
void on_menu_event(const HelpPages& pages, std::string_view id);

}  // namespace benthorix::shell::help
