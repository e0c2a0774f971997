/*
 * Covers the Help menu from its entries to the addresses they open. A recording opener stands in
 * for the desktop, so activating an item leaves a list of addresses to compare, and a captured log
 * shows what a failed open reports. The builder is run with hand-made default menus as well as the
 * host's own, and the expected entries are spelled out here instead of being read from the section
 * table.
 */
#include "shell/gtk/help/help_menu.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "shell/core/log/captured_log.hpp"
#include "shell/gtk/help/handbook_url.hpp"
#include "shell/gtk/help/help_commands.hpp"

namespace benthorix::shell::help {
namespace {

constexpr std::string_view kBase = "https://handbook.test";

// Records every address it is asked to open; fails with `failure` when set.
class RecordingOpener final : public UrlOpener {
 public:
  std::expected<void, std::string> open_url(const std::string& url) override {
    // Recorded before the failure is returned, so a failed attempt still shows up in `opened`.
    opened.push_back(url);
    if (failure) return std::unexpected(*failure);
    return {};
  }
  std::vector<std::string> opened;
  std::optional<std::string> failure;
};

// A complete HelpPages for one test, with the context and the opener also reachable under their
// concrete types so that a test can set the path and read the recorded addresses.
struct Pages {
  std::shared_ptr<HelpContext> context = std::make_shared<HelpContext>();
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  // Copies the two pointers above, so it has to be declared after them: members are initialised in
  // declaration order.
  HelpPages pages{context, opener, std::string(kBase)};
};

// Each case goes through on_menu_event, so the identifier matching, the context lookup and the
// address building are tested together.
TEST(HelpMenu, HelpUrlsFromTheContextAndTheSections) {
  struct Case {
    std::string_view name;
    std::optional<std::string> context;  // the stored help context
    std::string_view item;
    std::optional<std::string_view> url;  // nothing: no page is opened
  };
  // The near misses differ from a real identifier by one character or so: "help:context " has a
  // trailing space and "help:sections/x" lacks the colon after "section", so neither may open a
  // page.
  const Case cases[] = {
      {"F1 before any context", std::nullopt, "help:context", "https://handbook.test"},
      {"F1 on a planning page", "/planning/creating-a-plan", "help:context",
       "https://handbook.test/planning/creating-a-plan"},
      {"a path without its slash", "log/pairing", "help:context", "https://handbook.test/log/pairing"},
      {"a path with spaces around it", " /tools/using-the-tools ", "help:context",
       "https://handbook.test/tools/using-the-tools"},
      {"a stored slash", "/", "help:context", "https://handbook.test"},
      {"a path a URL cannot hold as it is", "/gas mixes?x#y", "help:context",
       "https://handbook.test/gas%20mixes%3Fx%23y"},
      {"Handbook Home has no trailing slash", "/ignored", "help:section:/", "https://handbook.test"},
      {"a section", std::nullopt, "help:section:/start/account", "https://handbook.test/start/account"},
      {"a section with an empty path", std::nullopt, "help:section:", "https://handbook.test"},
      {"the section prefix alone is not the context", "/x", "help:section:help:context",
       "https://handbook.test/help:context"},
      {"another item", "/x", "__host.quit", std::nullopt},
      {"a near miss of the context item", "/x", "help:context ", std::nullopt},
      {"a near miss of the section prefix", "/x", "help:sections/x", std::nullopt},
  };
  for (const Case& c : cases) {
    // New for each case, so addresses recorded by an earlier case cannot leak into this
    // comparison.
    Pages help;
    help.context->set_path(c.context);
    on_menu_event(help.pages, c.item);
    // An ignored item has to leave the list empty, which is stricter than checking that some
    // address is absent.
    const std::vector<std::string> expected = c.url ? std::vector<std::string>{std::string(*c.url)}
                                                    : std::vector<std::string>{};
    EXPECT_EQ(help.opener->opened, expected) << c.name;
  }
}

TEST(HelpMenu, EverySectionItemOpensItsPage) {
  Pages help;
  const auto menu = build_help_menu(default_app_menu);
  ASSERT_TRUE(menu);
  // The Help submenu is the last entry here, because default_app_menu puts it last and
  // build_help_menu then fills it in place.
  const auto& entries = menu->entries.back().entries;
  for (const MenuEntry& entry : entries) {
    // Separators have an empty identifier and cannot be activated, so they are left out.
    if (entry.kind == MenuEntryKind::Item) on_menu_event(help.pages, entry.id);
  }
  // Ten addresses: the context item, eight sections and the reference. The first two are equal
  // because no context is stored, which counts as "/", and Handbook Home is "/" as well; both give
  // the base alone.
  const std::vector<std::string> expected = {
      "https://handbook.test",
      "https://handbook.test",
      "https://handbook.test/start/account",
      "https://handbook.test/start/interface",
      "https://handbook.test/planning/creating-a-plan",
      "https://handbook.test/planning/gas-mixes",
      "https://handbook.test/planning/ccr-settings",
      "https://handbook.test/log/pairing",
      "https://handbook.test/post-dive/starting-a-review",
      "https://handbook.test/reference/plan-fields",
  };
  EXPECT_EQ(help.opener->opened, expected);
}

TEST(HelpMenu, AFailedOpenIsLoggedAsAWarning) {
  // Has to exist before the page is opened, so that the warning is written while the log is being
  // captured.
  log::testing::CapturedLog log;
  Pages help;
  help.opener->failure = "no handler";
  help.context->set_path("/dives");
  open_help_page(help.pages, "help:context");
  // The expected text holds the target, the level, the full address and the opener's own message,
  // so losing one of them fails the test.
  EXPECT_NE(log.text().find("[benthorix_lib::help::menu][WARN] could not open handbook page "
                            "https://handbook.test/dives: no handler"),
            std::string::npos)
      << log.text();
}

// The thirteen entries, in order, ahead of `after`.
std::vector<MenuEntry> help_entries_then(std::vector<MenuEntry> after) {
  // The count is made up of the context item and a separator, eight sections, then a separator,
  // the reference and a last separator: 2 + 8 + 3 = 13.
  std::vector<MenuEntry> entries = {MenuEntry::item("help:context", "Benthorix Help", "F1"), MenuEntry::separator()};
  // Written out in full, so a changed label, path or order in kHelpSections makes the comparisons
  // fail.
  const std::pair<std::string, std::string> sections[] = {
      {"Handbook Home", "/"},
      {"Creating Your Account", "/start/account"},
      {"Finding Your Way Around", "/start/interface"},
      {"Planning a Dive", "/planning/creating-a-plan"},
      {"Gas Mixes & Blending", "/planning/gas-mixes"},
      {"Rebreather (CCR)", "/planning/ccr-settings"},
      {"Dive Log", "/log/pairing"},
      {"Post-Dive Review", "/post-dive/starting-a-review"},
  };
  for (const auto& [label, path] : sections) entries.push_back(MenuEntry::item("help:section:" + path, label));
  entries.push_back(MenuEntry::separator());
  entries.push_back(MenuEntry::item("help:section:/reference/plan-fields", "Reference"));
  entries.push_back(MenuEntry::separator());
  // With an empty `after` the list still ends in a separator, just as build_help_menu leaves it.
  entries.insert(entries.end(), after.begin(), after.end());
  return entries;
}

TEST(BuildHelpMenu, PutsTheThirteenEntriesAheadOfTheHelpSubmenusContent) {
  const MenuEntry file = MenuEntry::submenu("file", "File", {MenuEntry::item("quit", "Quit")});
  const MenuEntry about = MenuEntry::item("about", "About");
  // Has the Help identifier but is a plain item, to show that the identifier alone does not make
  // an entry the Help submenu.
  const MenuEntry help_id_item = MenuEntry::item(std::string(kHelpSubmenuId), "Not a submenu");
  struct Case {
    std::string_view name;
    std::vector<MenuEntry> default_entries;
    std::vector<MenuEntry> expected;
  };
  // In the first case `file` stands on both sides of Help, which shows that the submenu is filled
  // where it is and not moved to the end.
  const Case cases[] = {
      {"existing Help submenu keeps its items after the entries",
       {file, MenuEntry::submenu(std::string(kHelpSubmenuId), "Help", {about}), file},
       {file, MenuEntry::submenu(std::string(kHelpSubmenuId), "Help", help_entries_then({about})), file}},
      {"no Help submenu: a new last one",
       {file},
       {file, MenuEntry::submenu(std::string(kHelpSubmenuId), "Help", help_entries_then({}))}},
      {"the Help identifier on an item: a new last submenu besides it",
       {help_id_item, file},
       {help_id_item, file, MenuEntry::submenu(std::string(kHelpSubmenuId), "Help", help_entries_then({}))}},
      {"an empty menu", {}, {MenuEntry::submenu(std::string(kHelpSubmenuId), "Help", help_entries_then({}))}},
  };
  for (const Case& c : cases) {
    const auto menu = build_help_menu([&]() -> std::expected<Menu, std::string> { return Menu{c.default_entries}; });
    ASSERT_TRUE(menu) << c.name;
    // MenuEntry's defaulted comparison covers every field and the nested entries, so a wrong
    // accelerator or kind fails too.
    EXPECT_EQ(menu->entries, c.expected) << c.name;
  }
}

TEST(BuildHelpMenu, TheHostsDefaultMenuGainsTheEntriesInItsOwnHelpSubmenu) {
  const auto menu = build_help_menu(default_app_menu);
  ASSERT_TRUE(menu);
  const auto plain = default_app_menu();
  // Equal sizes show that the existing Help submenu was used and no second one was appended.
  ASSERT_EQ(menu->entries.size(), plain->entries.size());
  const MenuEntry& help = menu->entries.back();
  EXPECT_EQ(help.id, kHelpSubmenuId);
  EXPECT_EQ(help.entries, help_entries_then({}));
  // Separators pass as well, since is_enabled is true by default.
  EXPECT_TRUE(std::ranges::all_of(help.entries, &MenuEntry::is_enabled));
}

// The error text has to come through unchanged, with nothing added by the builder.
TEST(BuildHelpMenu, AFailingDefaultMenuIsTheBuildersFailure) {
  const auto menu = build_help_menu([]() -> std::expected<Menu, std::string> { return std::unexpected("no menu"); });
  ASSERT_FALSE(menu);
  EXPECT_EQ(menu.error(), "no menu");
}

// Checks the address configured for this build, unlike the tests above, which use kBase.
TEST(HandbookBase, TheBuildsBaseIsAnHttpsAddressWithoutTrailingSlash) {
  EXPECT_TRUE(is_handbook_base(handbook_base())) << handbook_base();
}

}  // namespace
}  // namespace benthorix::shell::help
