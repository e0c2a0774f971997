#pragma once

// Tests only: a simulated watch connected through the simulated central, the host's handshake
// done, and host tasks run against it on the virtual clock.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "computers/ble/test_runtime.hpp"
#include "computers/garmin/protocol/watch_link.hpp"
#include "computers/sim/garmin_watch.hpp"
#include "computers/sim/sim_central.hpp"

namespace benthorix::computers::garmin::protocol::testing {

using namespace std::chrono_literals;

struct LinkedWatch {
  explicit LinkedWatch(sim::GarminWatchScript script) : watch(std::make_shared<sim::SimGarminWatch>(prepared(std::move(script)))) {
    world->add(sim::Peripheral{.address = "C4:55:00:00:00:42",
                               .name = "Descent 42",
                               .rssi_by_cycle = {-50},
                               .services = {std::string(sim::kGarminAdvertisedService)},
                               .gatt = watch});
    auto connected = rt.start(central->connect("C4:55:00:00:00:42"));
    for (int i = 0; i < 50 && !connected->is_done(); ++i) rt.advance(100ms);
    auto task = [](LinkedWatch& w) -> asio::awaitable<void> {
      auto link = co_await gfdi_handshake(*w.central, w.rt.clock);
      if (link) w.link = std::make_unique<WatchLink>(std::move(*link));
    };
    auto done = rt.start(task(*this));
    for (int i = 0; i < 4000 && !done->is_done(); ++i) rt.advance(10ms);
    EXPECT_TRUE(link) << "handshake";
    handshake_writes = watch->writes().size();
  }

  static sim::GarminWatchScript prepared(sim::GarminWatchScript script) {
    script.device_information = 150;
    return script;
  }

  // Runs `body` on the link until it ends (at most `within` of virtual time).
  template <class T>
  T run(std::function<asio::awaitable<T>(WatchLink&)> body, std::chrono::milliseconds within = 400s) {
    auto outcome = rt.start(body(*link));
    const long long start = rt.elapsed_ms();
    while (!outcome->is_done() && rt.elapsed_ms() - start < within.count()) rt.advance(10ms);
    EXPECT_TRUE(outcome->value.has_value()) << outcome->error.value_or("still running");
    elapsed_ms = rt.elapsed_ms() - start;
    if (!outcome->value) return T(std::unexpected("not done"));
    return std::move(*outcome->value);
  }

  // The GFDI messages the host wrote after the handshake, as (id, payload).
  std::vector<std::pair<std::uint16_t, Bytes>> messages() const {
    std::vector<std::pair<std::uint16_t, Bytes>> out;
    const auto writes = watch->writes();
    for (std::size_t i = handshake_writes; i < writes.size(); ++i) {
      if (writes[i].id) out.emplace_back(*writes[i].id, writes[i].payload);
    }
    return out;
  }
  std::vector<sim::HostWrite> raw_writes() const {
    const auto writes = watch->writes();
    return {writes.begin() + static_cast<std::ptrdiff_t>(handshake_writes), writes.end()};
  }

  computers::testing::TestRuntime rt;
  std::shared_ptr<sim::SimWorld> world = std::make_shared<sim::SimWorld>();
  std::shared_ptr<sim::SimCentral> central = sim::SimCentral::make(world, rt.io.get_executor(), rt.clock);
  std::shared_ptr<sim::SimGarminWatch> watch;
  std::unique_ptr<WatchLink> link;
  std::size_t handshake_writes = 0;
  long long elapsed_ms = 0;
};

}  // namespace benthorix::computers::garmin::protocol::testing
