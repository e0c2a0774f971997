/*
 * Checks the help-context command in two ways: through a real Dispatcher with a recording
 * resolver, which covers registration and delivery, and by a direct call, which covers the
 * returned refusal. Both start from a context that already holds a path, so clearing and keeping
 * can be told apart.
 */
#include "shell/gtk/help/help_commands.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace benthorix::shell::help {
namespace {

// Keeps each delivered answer in order, so a test can check how many arrived as well as what they
// said.
struct RecordingResolver final : Resolver {
  std::vector<CommandAnswer> answers;
  void deliver(CommandAnswer answer) override { answers.push_back(std::move(answer)); }
};

TEST(SetHelpContext, StoresTextAsSentAndClearsOnNothing) {
  struct Case {
    std::string_view name;
    nlohmann::json args;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"a path", {{"path", "/planning/creating-a-plan"}}, "/planning/creating-a-plan"},
      {"kept exactly, spaces and all", {{"path", " log/pairing "}}, " log/pairing "},
      {"white space only", {{"path", "   "}}, std::nullopt},
      {"Unicode white space only", {{"path", "\u00A0\u3000"}}, std::nullopt},
      {"empty", {{"path", ""}}, std::nullopt},
      {"null", {{"path", nullptr}}, std::nullopt},
      {"absent", nlohmann::json::object(), std::nullopt},
  };
  for (const Case& c : cases) {
    auto context = std::make_shared<HelpContext>();
    // A fresh context has no path, so without this value the clearing cases would pass even if
    // nothing were written.
    context->set_path("/before");
    Dispatcher dispatcher;
    register_help_commands(dispatcher, context);
    auto resolver = std::make_shared<RecordingResolver>();
    EXPECT_TRUE(dispatcher.dispatch_command(Invocation::make("set_help_context", c.args, resolver)));
    // Comparing the whole vector also fails on a missing or a second answer.
    EXPECT_EQ(resolver->answers, std::vector{CommandAnswer::ok("null")}) << c.name;
    EXPECT_EQ(context->path(), c.stored) << c.name;
  }
}

TEST(SetHelpContext, RefusesANonTextPathAndKeepsTheStoredOne) {
  for (const nlohmann::json& path : {nlohmann::json(5), nlohmann::json(true), nlohmann::json::array({"/a"})}) {
    HelpContext context;
    context.set_path("/kept");
    // No resolver is needed here, because the direct call returns its answer instead of delivering
    // it.
    const auto answer = set_help_context(
        Invocation::make("set_help_context", nlohmann::json{{"path", path}}, nullptr), context);
    EXPECT_FALSE(answer.is_ok);
    EXPECT_TRUE(answer.payload.starts_with("invalid args `path` for command `set_help_context`: invalid type:"))
        << answer.payload;
    EXPECT_EQ(context.path(), "/kept");
  }
}

}  // namespace
}  // namespace benthorix::shell::help
