/*
 * Places shared pointers in a ManagedState and handles in an AppHandleCell, and checks by pointer
 * equality that the first one placed is the one kept.
 */
#include "shell/gtk/command/managed_state.hpp"

#include <gtest/gtest.h>

#include "shell/core/command/fake_app.hpp"
#include "shell/gtk/help/help_context.hpp"

namespace benthorix::shell::command {
namespace {

TEST(ManagedState, OneValuePerTypeAndASecondIsAnInvariantViolation) {
  ManagedState state;
  EXPECT_EQ(state.get<help::HelpContext>(), nullptr);
  auto help = std::make_shared<help::HelpContext>();
  state.manage(help);
  EXPECT_EQ(state.get<help::HelpContext>(), help);
  EXPECT_FALSE(help->path().has_value());
  // The map's emplace leaves an existing entry alone, so the invariant fails with the first
  // pointer still held, as the next line confirms.
  EXPECT_THROW(state.manage(std::make_shared<help::HelpContext>()), engine::core::InvariantViolation);
  EXPECT_EQ(state.get<help::HelpContext>(), help);
}

TEST(AppHandleCell, KeepsTheHandleOfTheFirstSetupOnly) {
  AppHandleCell cell;
  EXPECT_EQ(cell.get(), nullptr);
  auto first = std::make_shared<testing::FakeApp>();
  auto second = std::make_shared<testing::FakeApp>();
  EXPECT_TRUE(cell.fill(first));
  EXPECT_FALSE(cell.fill(second));
  EXPECT_EQ(cell.get(), first);
}

}  // namespace
}  // namespace benthorix::shell::command
