#include "shell/core/dispatch/command_table.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace benthorix::shell {
namespace {

class Capture : public Resolver {
 public:
  void deliver(CommandAnswer answer) override { answer_ = std::move(answer); }
  std::optional<CommandAnswer> answer_;
};

CommandAnswer run_sync(std::string command, const char* args) {
  Dispatcher dispatcher;
  register_headless_commands(dispatcher);
  auto capture = std::make_shared<Capture>();
  EXPECT_TRUE(dispatcher.dispatch_command(Invocation::make(command, nlohmann::json::parse(args), capture)));
  EXPECT_TRUE(capture->answer_.has_value());
  return capture->answer_.value_or(CommandAnswer::failure("no answer"));
}

TEST(HeadlessCommands, SetStatusBarHidden) {
  EXPECT_EQ(run_sync("set_status_bar_hidden", R"({"hidden": true})"), CommandAnswer::ok("null"));
  EXPECT_EQ(run_sync("set_status_bar_hidden", R"({"hidden": "yes"})"),
            CommandAnswer::failure("invalid args `hidden` for command `set_status_bar_hidden`: invalid type: "
                                   "string \"yes\", expected a boolean"));
}

TEST(HeadlessCommands, IcdFindSafeSwitchGas) {
  struct Case {
    const char* args;
    CommandAnswer expected;
  };
  const Case cases[] = {
      {R"({"fromGas": {"o2Percent": 21, "hePercent": 0}, "depthM": 21})",
       CommandAnswer::ok(R"({"o2Percent":44.0,"hePercent":0.0})")},
      {R"({"fromGas": [21, 0], "depthM": 21, "ceilingM": null, "config": null})",
       CommandAnswer::ok(R"({"o2Percent":44.0,"hePercent":0.0})")},
      {R"({"fromGas": [21, 0], "depthM": 30})", CommandAnswer::ok(R"({"o2Percent":34.0,"hePercent":0.0})")},
      {R"({"fromGas": [21, 35], "depthM": 40})", CommandAnswer::ok(R"({"o2Percent":16.0,"hePercent":84.0})")},
      {R"({"fromGas": [21, 0], "depthM": 21, "ceilingM": 21})", CommandAnswer::ok("null")},
      {R"({"depthM": 21})",
       CommandAnswer::failure("invalid args `fromGas` for command `icd_find_safe_switch_gas`: command "
                              "icd_find_safe_switch_gas missing required key fromGas")},
      {R"({"fromGas": [21, 0], "depthM": 21, "ceilingM": "deep"})",
       CommandAnswer::failure("invalid args `ceilingM` for command `icd_find_safe_switch_gas`: invalid type: "
                              "string \"deep\", expected f64")},
      {R"({"fromGas": [21, 0], "depthM": 21, "config": {}})",
       CommandAnswer::failure("invalid args `config` for command `icd_find_safe_switch_gas`: missing field "
                              "`checkN2FractionIncrease`")},
  };
  for (const auto& c : cases) EXPECT_EQ(run_sync("icd_find_safe_switch_gas", c.args), c.expected) << c.args;
}

}  // namespace
}  // namespace benthorix::shell
