/*
 * Puts a simulated watch into the device-command bench, so that tests can run commands against it
 * and move the clock by hand. The bench and the peripheral share one watch object, so the events
 * read here are those the commands caused. A test can note event_count, start a command, drive it
 * with advance_until and read events_since from that count.
 */
#pragma once

// Tests only: the device-command bench with a simulated watch in its world.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "computers/commands/link_test_support.hpp"
#include "computers/sim/demo_world.hpp"
#include "computers/sim/garmin_watch.hpp"

namespace benthorix::computers::garmin::testing {

using namespace std::chrono_literals;

inline const std::string kWatch = "C4:55:00:00:00:42";

struct GarminBench : commands::testing::LinkBench {
  explicit GarminBench(sim::GarminWatchScript script = sim::demo_watch_script())
      : watch(std::make_shared<sim::SimGarminWatch>(std::move(script))) {
    add_peripheral(sim::Peripheral{.address = kWatch,
                                   .name = "Descent 42",
                                   .rssi_by_cycle = {-50},
                                   .services = {std::string(sim::kGarminAdvertisedService)},
                                   .gatt = watch});
  }

  // The watch's events from `from` on.
  std::vector<std::string> events_since(std::size_t from) const {
    // A start past the end is clamped and gives an empty list.
    const auto all = watch->events();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
  }
  std::size_t event_count() const { return watch->events().size(); }
  // Advances the clock in 10 ms steps until `done` holds (at most `limit`).
  template <class Done>
  void advance_until(Done done, std::chrono::milliseconds limit = std::chrono::minutes(10)) {
    // Work that is ready runs before the first check, so no time passes if `done` then holds.
    rt.run_ready();
    for (auto waited = 0ms; waited < limit && !done(); waited += 10ms) rt.advance(10ms);
    ASSERT_TRUE(done()) << "the condition did not come within the limit";
  }

  std::shared_ptr<sim::SimGarminWatch> watch;
};

// A failed answer marks the test as failed but does not stop it; the caller goes on with null
// JSON.
inline nlohmann::json parsed(const shell::CommandAnswer& answer) {
  EXPECT_TRUE(answer.is_ok) << answer.payload;
  return answer.is_ok ? nlohmann::json::parse(answer.payload) : nlohmann::json();
}

}  // namespace benthorix::computers::garmin::testing
