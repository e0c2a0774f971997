// The Garmin commands and the common scan against one watch, started in every order and at each
// lock hand-over: every run ends, none deadlocks.
#include <algorithm>
#include <array>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "computers/commands/scan.hpp"
#include "computers/garmin/garmin_commands.hpp"
#include "computers/garmin/garmin_test_bench.hpp"
#include "computers/garmin/sync_commands.hpp"
#include "computers/sim/sim_backend.hpp"
#include "shell/core/runtime/runtime.hpp"
#include "shell/core/runtime/suspension.hpp"

namespace benthorix::computers::garmin {
namespace {

using namespace std::chrono_literals;
using shell::CommandAnswer;
using testing::GarminBench;
using testing::kWatch;

// The order of declaration matters twice: run_every_order sorts by it, and its numbers are what a
// failure trace prints, so 0123 reads Start, Next, Finish, Scan.
enum class Step { Start, Next, Finish, Scan, Disconnect };

// Not a coroutine itself: it hands back the command's own awaitable for the caller to run. The
// return after the switch is reached by no listed step.
asio::awaitable<CommandAnswer> run_step(commands::BleContext& context, Step step) {
  switch (step) {
    case Step::Start:
      return garmin_start_sync(context, kWatch, {});
    case Step::Next:
      return garmin_download_next(context);
    case Step::Finish:
      return garmin_finish_sync(context);
    case Step::Scan:
      return commands::scan_all_computers(context, 1000);
    case Step::Disconnect:
      return disconnect_garmin(context);
  }
  return garmin_finish_sync(context);
}

// Whether each lock is held now.
std::pair<bool, bool> lock_state(GarminBench& bench) {
  return {bench.context.device_lock.get().is_locked(), bench.context.garmin_sync.mutex.get().is_locked()};
}

// Starts the steps in order, each after `handovers` changes of the locks' state since the one
// before it started (or once the one before has ended), then waits for all of them.
void run_mix(const std::vector<Step>& steps, int handovers) {
  GarminBench bench;
  std::vector<std::shared_ptr<computers::testing::Outcome<commands::testing::Answered>>> outcomes;
  for (const Step step : steps) {
    if (!outcomes.empty()) {
      auto state = lock_state(bench);
      int changes = 0;
      // Moves the clock 1 ms at a time and compares both locks with the state before. Both
      // changing in one step count as one hand-over, and a lock freed and retaken within a step is
      // not seen. The 600 s limit on virtual time keeps a missing change from holding up the next
      // start for ever.
      for (int ms = 0; ms < 600000 && changes < handovers && !outcomes.back()->is_done(); ++ms) {
        bench.rt.advance(1ms);
        const auto now = lock_state(bench);
        if (now != state) ++changes;
        state = now;
      }
    }
    outcomes.push_back(bench.start(run_step(bench.context, step)));
    // Runs the new step up to its first wait, so that the state taken for the next one already
    // shows a lock it took at once.
    bench.rt.run_ready();
  }
  for (const auto& outcome : outcomes) bench.finish(outcome, 30min);
  EXPECT_FALSE(bench.context.device_lock.get().is_locked());
  EXPECT_FALSE(bench.context.garmin_sync.mutex.get().is_locked());
}

// Every order of `steps`, each with the next command arriving after 0 to 3 lock hand-overs.
void run_every_order(std::vector<Step> steps) {
  // std::next_permutation goes on from the current order to the last one, so only a sorted start
  // reaches them all. Four different steps give 24 orders, and with four hand-over counts 96 runs.
  std::sort(steps.begin(), steps.end());
  do {
    for (const int handovers : {0, 1, 2, 3}) {
      ::testing::Message order;
      for (const Step step : steps) order << static_cast<int>(step);
      SCOPED_TRACE(order << ", after " << handovers << " hand-over(s)");
      run_mix(steps, handovers);
    }
  } while (std::next_permutation(steps.begin(), steps.end()));
}

TEST(GarminSyncConcurrency, EveryOrderEndsWithTheNextCommandArrivingAtEachLockHandOver) {
  run_every_order({Step::Start, Step::Next, Step::Finish, Step::Scan});
}

TEST(GarminSyncConcurrency, WithDisconnectGarminEveryOrderStillEnds) {
  run_every_order({Step::Start, Step::Next, Step::Disconnect, Step::Scan});
  run_every_order({Step::Start, Step::Next, Step::Finish, Step::Disconnect});
}

// The steady clock run 100 times faster, for the runtime's worker threads.
class FastClock final : public shell::Clock {
 public:
  static constexpr int kScale = 100;
  // Time since origin_ is stretched: 10 ms on the steady clock count as 1 s here.
  TimePoint now() override { return origin_ + (std::chrono::steady_clock::now() - origin_) * kScale; }
  WallTime wall_now() override { return std::chrono::system_clock::now(); }
  asio::awaitable<void> sleep_until(TimePoint when) override {
    // The reverse of now: a moment 30 s after origin_ comes 300 ms after it on the steady clock,
    // which the timer waits on.
    const auto real = origin_ + (when - origin_) / kScale;
    auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor, real);
    auto begin = [timer](std::shared_ptr<shell::Suspension<shell::Woken>> sleeper) {
      // The callbacks share the timer, so it lives as long as they need it. Abandoning the sleeper
      // cancels the wait, and the handler below runs on cancellation too, as it ignores the error
      // code.
      sleeper->on_abandon([timer] { timer->cancel(); });
      timer->async_wait([sleeper, timer](const asio::error_code&) { sleeper->resume(shell::Woken{}); });
    };
    co_await shell::suspend<shell::Woken>(std::move(begin));
  }

 private:
  const TimePoint origin_ = std::chrono::steady_clock::now();
};

TEST(GarminSyncConcurrency, ABoundedMixOnTheMultiThreadedRuntimeEnds) {
  auto executor = shell::AsyncRuntime::shared().executor();
  auto clock = std::make_shared<FastClock>();
  auto world = std::make_shared<sim::SimWorld>();
  world->add(sim::Peripheral{.address = kWatch,
                             .name = "Descent 42",
                             .rssi_by_cycle = {-50},
                             .services = {std::string(sim::kGarminAdvertisedService)},
                             .gatt = std::make_shared<sim::SimGarminWatch>(sim::demo_watch_script())});
  auto app = std::make_shared<shell::command::testing::FakeApp>();
  commands::BleContext context([app] { return app; }, sim::simulated_backend(world, executor, clock),
                               shell::runtime_blocking_jobs(), clock);
  const Step steps[] = {Step::Start, Step::Next, Step::Scan,       Step::Next, Step::Finish,
                        Step::Start, Step::Next, Step::Disconnect, Step::Next, Step::Next};
  for (int round = 0; round < 3; ++round) {
    std::vector<std::future<void>> answers;
    for (const Step step : steps) {
      auto answered = std::make_shared<std::promise<void>>();
      answers.push_back(answered->get_future());
      // The handler sets the promise whatever the command gave, an exception included, so the test
      // asks only that each command ends. Sharing the promise lets it outlive this pass of the
      // loop.
      asio::co_spawn(executor, run_step(context, step), [answered](std::exception_ptr, CommandAnswer) { answered->set_value(); });
    }
    // All ten are waited for before the next round, and before context goes away, since they hold
    // it by reference. The next round starts from whatever session and link this one left.
    for (auto& answer : answers) answer.wait();  // a hang is caught by the test's time-out
  }
  EXPECT_FALSE(context.device_lock.get().is_locked());
  EXPECT_FALSE(context.garmin_sync.mutex.get().is_locked());
}

}  // namespace
}  // namespace benthorix::computers::garmin
