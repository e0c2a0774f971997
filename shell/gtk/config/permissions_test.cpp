/*
 * Pins the main window's permission table by count and by sample. The counts catch a row added or
 * removed, and the samples check that is_permitted looks at both the window label and the full
 * operation name.
 */
#include "shell/gtk/config/permissions.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace benthorix::shell::config {
namespace {

TEST(Permissions, MainWindowCapabilityHoldsTheOperationsOfEachKind) {
  struct Case {
    std::string_view kind;
    long count;
  };
  // Adding or removing an operation means changing its kind's count here and both totals below.
  const Case cases[] = {{"app", 8},      {"ble", 16},   {"deep_link", 1}, {"dialog", 3},    {"event", 4},
                        {"image", 5},    {"log", 1},    {"menu", 22},     {"opener", 2},    {"os", 7},
                        {"path", 8},     {"process", 1}, {"resources", 1}, {"tray", 12},     {"updater", 4},
                        {"webview", 4},  {"window", 28}};
  const auto rows = main_window_permissions();
  long total = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(std::ranges::count(rows, c.kind, &PermittedOperation::kind), c.count) << c.kind;
    total += c.count;
  }
  EXPECT_EQ(total, 127);
  // The per-kind counts miss a row whose kind is not in the table above; comparing the full size
  // with the same total catches it.
  EXPECT_EQ(static_cast<long>(rows.size()), 127);
  // The set drops repeats, so its size falls below the row count if a name occurs twice.
  std::set<std::string> names;
  for (const auto& row : rows) names.insert(std::string(row.kind) + "." + std::string(row.operation));
  EXPECT_EQ(names.size(), rows.size()) << "an operation is listed twice";
}

TEST(Permissions, OnlyListedOperationsAndOnlyFromTheMainWindow) {
  struct Case {
    std::string_view window;
    std::string_view name;
    bool permitted;
  };
  // "log.write" appears with two windows to show that the label decides, and "log" alone shows
  // that a kind without an operation is no match.
  const Case cases[] = {
      {"main", "log.write", true},
      {"main", "deep_link.get_current", true},
      {"main", "updater.download_and_install", true},
      {"main", "process.restart", true},
      {"main", "process.exit", false},
      {"main", "window.set_title", false},
      {"main", "shell.execute", false},
      {"main", "log", false},
      {"main", "", false},
      {"splashscreen", "log.write", false},
      {"other", "os.platform", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_permitted(c.window, c.name), c.permitted) << c.window << " " << c.name;
}

}  // namespace
}  // namespace benthorix::shell::config
