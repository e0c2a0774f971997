#pragma once

// Tests only: a simulated watch connected through the handler of a device-command context over the
// simulated central, the host's handshake done, and host tasks run against it on the virtual clock.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "computers/commands/ble_link.hpp"
#include "computers/commands/link_test_support.hpp"
#include "computers/garmin/protocol/watch_link.hpp"
#include "computers/sim/garmin_watch.hpp"
#include "computers/sim/sim_central.hpp"

namespace benthorix::computers::garmin::protocol::testing {

using namespace std::chrono_literals;

inline constexpr const char* kTestWatchAddress = "C4:55:00:00:00:42";

// A watch in range whose link is up through get_ble_handler of the bench's context.
struct WatchBench : commands::testing::LinkBench {
  explicit WatchBench(std::shared_ptr<sim::Gatt> gatt) {
    add_peripheral(sim::Peripheral{.address = kTestWatchAddress,
                                   .name = "Descent 42",
                                   .rssi_by_cycle = {-50},
                                   .services = {std::string(sim::kGarminAdvertisedService)},
                                   .gatt = std::move(gatt)});
    auto connect = [](commands::BleContext& context) -> asio::awaitable<bool> {
      auto looking_up = commands::get_ble_handler(context);
      auto handler = co_await std::move(looking_up);
      if (!handler) co_return false;
      auto connecting = (*handler)->connect(kTestWatchAddress);
      auto connected = co_await std::move(connecting);
      co_return connected.has_value();
    };
    auto connected = rt.start(connect(context));
    rt.run_ready();
    for (int i = 0; i < 50 && !connected->is_done(); ++i) rt.advance(100ms);
    EXPECT_TRUE(connected->value.value_or(false)) << "connect";
  }
};

struct LinkedWatch : WatchBench {
  explicit LinkedWatch(sim::GarminWatchScript script) : LinkedWatch(std::make_shared<sim::SimGarminWatch>(prepared(std::move(script)))) {}
  explicit LinkedWatch(std::shared_ptr<sim::SimGarminWatch> simulated) : WatchBench(simulated), watch(std::move(simulated)) {
    auto task = [](LinkedWatch& w) -> asio::awaitable<void> {
      auto shaking = gfdi_handshake(w.context);
      auto link = co_await std::move(shaking);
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

  std::shared_ptr<sim::SimGarminWatch> watch;
  std::unique_ptr<WatchLink> link;
  std::size_t handshake_writes = 0;
  long long elapsed_ms = 0;
};

}  // namespace benthorix::computers::garmin::protocol::testing
