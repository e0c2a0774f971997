/*
 * Records window calls by name and answers them from fields that a test sets beforehand. Each
 * FakeWindow method goes through record, which logs the call before it looks for a failure text,
 * so failed calls are in the list too. FakeApp finds windows by label and keeps the plugins it is
 * given.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/core/command/app_handle.hpp"

// A recording application for tests of the window commands.
namespace benthorix::shell::command::testing {

class FakeWindow final : public WindowHandle {
 public:
  std::vector<std::string> calls;
  bool minimized = false;
  bool visible = true;
  std::map<std::string, std::string> failures;  // call name -> error text

  std::expected<bool, std::string> is_minimized() override {
    if (auto e = record("is_minimized")) return std::unexpected(*e);
    return minimized;
  }
  std::expected<bool, std::string> is_visible() override {
    if (auto e = record("is_visible")) return std::unexpected(*e);
    return visible;
  }
  // Success changes neither minimized nor visible: after show(), is_visible() still answers what
  // the test set.
  std::expected<void, std::string> unminimize() override { return result("unminimize"); }
  std::expected<void, std::string> show() override { return result("show"); }
  std::expected<void, std::string> set_focus() override { return result("set_focus"); }
  std::expected<void, std::string> evaluate_script(std::string_view) override { return result("evaluate_script"); }
  std::expected<void, std::string> close() override { return result("close"); }

 private:
  // With failures holding "show" -> "x", show() fails with "x" while set_focus() succeeds; both
  // names are in calls.
  std::optional<std::string> record(const std::string& name) {
    calls.push_back(name);
    const auto found = failures.find(name);
    return found == failures.end() ? std::nullopt : std::optional(found->second);
  }
  std::expected<void, std::string> result(const std::string& name) {
    if (auto e = record(name)) return std::unexpected(*e);
    return {};
  }
};

class FakeApp final : public AppHandle {
 public:
  // std::less<> lets window() search by string_view without building a std::string.
  std::map<std::string, std::unique_ptr<FakeWindow>, std::less<>> windows;
  std::vector<std::unique_ptr<plugins::Plugin>> registered;
  std::optional<std::string> registration_error;  // every late registration fails with this text

  WindowHandle* window(std::string_view label) override {
    const auto found = windows.find(label);
    return found == windows.end() ? nullptr : found->second.get();
  }
  std::expected<void, std::string> register_plugin(std::unique_ptr<plugins::Plugin> plugin) override {
    // A refused plugin is not added to registered.
    if (registration_error) return std::unexpected(*registration_error);
    registered.push_back(std::move(plugin));
    return {};
  }
};

}  // namespace benthorix::shell::command::testing
