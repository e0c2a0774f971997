/*
 * Runs device-command coroutines to their end on a virtual clock and hands back the answer with
 * the virtual time at which it came. A bench wires a BleContext to a simulated world through two
 * callbacks, so a test can change the world, the stored app or the bounds between commands.
 * start() queues a command, finish() advances the clock until its outcome is there, and run() does
 * both. The log helpers cut captured text into level and message, so tests can compare whole
 * lines.
 */
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "computers/ble/test_runtime.hpp"
#include "computers/commands/ble_context.hpp"
#include "computers/sim/sim_backend.hpp"
#include "computers/sim/sim_central.hpp"
#include "shell/core/command/fake_app.hpp"
#include "shell/core/dispatch/invocation.hpp"

// The device commands' test bench (tests only): a fresh context over a simulated world on the
// virtual clock.
namespace benthorix::computers::commands::testing {

using namespace std::chrono_literals;

struct Answered {
  shell::CommandAnswer answer;
  // Virtual milliseconds, read when the command's coroutine ended; -1 if run() got no value.
  long long at_ms;
};

// The messages of the log lines of `target` in `text`, with their level ("INFO", "WARN").
struct LogMessage {
  std::string level;
  std::string text;
  bool operator==(const LogMessage&) const = default;
};
// For target "a::b" the line "x [a::b][INFO] done" gives level "INFO" and text "done". Lines
// without the marker, or without "] " after the level, are passed over.
inline std::vector<LogMessage> log_messages(const std::string& text, std::string_view target) {
  std::vector<LogMessage> found;
  // Appended, not concatenated: g++ 12 at -O3 warns falsely on the temporaries of "a" + b + "c".
  const std::string marker = std::string("[").append(target).append("][");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a newline ends at the text's end; start then passes the size and the
    // loop stops.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const auto at = line.find(marker);
    if (at == std::string::npos) continue;
    const auto level_start = at + marker.size();
    const auto level_end = line.find("] ", level_start);
    if (level_end == std::string::npos) continue;
    found.push_back({line.substr(level_start, level_end - level_start), line.substr(level_end + 2)});
  }
  return found;
}
inline std::vector<std::string> info_lines(const std::string& text, std::string_view target) {
  std::vector<std::string> lines;
  for (auto& message : log_messages(text, target)) {
    if (message.level == "INFO") lines.push_back(message.text);
  }
  return lines;
}

struct LinkBench {
  computers::testing::TestRuntime rt;
  std::shared_ptr<shell::command::testing::FakeApp> app = std::make_shared<shell::command::testing::FakeApp>();
  std::shared_ptr<sim::SimWorld> world = std::make_shared<sim::SimWorld>();
  // Read at each call of the first callback, so a test may flip it midway.
  bool is_app_stored = true;
  sim::SimBounds bounds;  // of the centrals made from here on
  int creations = 0;
  // Both callbacks capture this, so the bench must stay where it was built. The members they use
  // are declared above and thus exist before the context does.
  BleContext context{[this]() -> std::shared_ptr<shell::command::AppHandle> {
                       if (!is_app_stored) return nullptr;
                       return app;
                     },
                     [this]() {
                       ++creations;
                       return sim::simulated_backend(world, rt.io.get_executor(), rt.clock, bounds)();
                     },
                     rt.jobs, rt.clock};

  void add_computer(std::string address, std::string name = "Perdix 2") {
    world->add(sim::Peripheral{.address = std::move(address),
                               .name = std::move(name),
                               .rssi_by_cycle = {-60},
                               .services = {"FE25C237-0ECE-443C-B0AA-E02033E7029D"}});
  }
  void add_peripheral(sim::Peripheral peripheral) { world->add(std::move(peripheral)); }

  // The simulated central once the plug-in exists.
  std::shared_ptr<sim::SimCentral> central() {
    auto handler = context.handlers.lookup();
    return handler ? std::dynamic_pointer_cast<sim::SimCentral>(*handler) : nullptr;
  }

  // Wraps the command so that the time is read when the answer arrives, not at the end of the 100
  // ms step in which finish() notices it.
  static asio::awaitable<Answered> timed(computers::testing::TestRuntime& rt, asio::awaitable<shell::CommandAnswer> run) {
    auto answer = co_await std::move(run);
    co_return Answered{std::move(answer), rt.elapsed_ms()};
  }
  std::shared_ptr<computers::testing::Outcome<Answered>> start(asio::awaitable<shell::CommandAnswer> run) {
    return rt.start(timed(rt, std::move(run)));
  }
  // Advances the clock in 100 ms steps until the outcome is there (at most `limit`).
  template <class T>
  void finish(const std::shared_ptr<computers::testing::Outcome<T>>& outcome,
              std::chrono::milliseconds limit = std::chrono::minutes(5)) {
    // Work that needs no waiting ends here, before the clock moves, so an answer can come at 0 ms.
    rt.run_ready();
    for (auto waited = 0ms; waited < limit && !outcome->is_done(); waited += 100ms) rt.advance(100ms);
    ASSERT_TRUE(outcome->is_done()) << "did not end within the limit";
    ASSERT_FALSE(outcome->error.has_value()) << *outcome->error;
  }
  Answered run(asio::awaitable<shell::CommandAnswer> command, std::chrono::milliseconds limit = std::chrono::minutes(5)) {
    auto outcome = start(std::move(command));
    finish(outcome, limit);
    // A failed ASSERT_ in finish() leaves only finish(), so this line is still reached and needs a
    // fallback answer.
    return outcome->value.value_or(Answered{shell::CommandAnswer::failure("(no answer)"), -1});
  }

  static shell::Invocation call(std::string command, nlohmann::json arguments) {
    return shell::Invocation::make(std::move(command), std::move(arguments), nullptr);
  }
};

}  // namespace benthorix::computers::commands::testing
