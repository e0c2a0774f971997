/*
 * Takes the Shearwater commands from start to end over D-Bus, with a fake BlueZ carrying the
 * demonstration computer. The first test runs the command-line program through scan, connect,
 * manifest and download on three backends at once and expects equal output. The second sends
 * commands through a dispatcher inside this process and checks the order in which the link is
 * closed. The third leaves a write unanswered and checks that the command ends and gives back its
 * lock and its descriptor. Some traces appear on the fake's own thread, so the tests poll its call
 * list for them.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "computers/ble/bluez/bluez_backend.hpp"
#include "computers/ble/bluez/fake/fake_bluez.hpp"
#include "computers/ble/bluez/test_bus.hpp"
#include "computers/ble/test_runtime.hpp"
#include "computers/commands/ble_link.hpp"
#include "computers/commands/device_commands.hpp"
#include "computers/shearwater/protocol/session.hpp"
#include "computers/shearwater/shearwater_commands.hpp"
#include "computers/sim/demo_world.hpp"
#include "shell/core/command/app_handle_cell.hpp"
#include "shell/core/command/fake_app.hpp"
#include "shell/core/command/headless_app.hpp"
#include "shell/core/dispatch/dispatcher.hpp"

// The Shearwater road on the BlueZ backend: the real commands against our fake BlueZ carrying the
// demonstration computer, so that the computer's frames cross D-Bus both ways.
namespace benthorix::computers::bluez {
namespace {

using namespace std::chrono_literals;
using fake::FakeBluez;
using fake::NotifyPath;
using testing::TestBus;

// The fake exports the characteristic of a peripheral's advertised service through this table.
const fake::GattTable kShearwaterGatt = {{std::string(shearwater::kService), {std::string(shearwater::kCharacteristic)}}};
const std::string kDemo(sim::kDemoComputerAddress);
// Built from kDemo, which has to stay above it: namespace constants in one source file are
// initialised from top to bottom.
const std::string kDemoArguments = R"({"address": ")" + kDemo + R"("})";

std::string path_name(NotifyPath path) { return path == NotifyPath::Acquire ? "AcquireNotify" : "StartNotify"; }

// A scratch folder, removed at the end.
struct Scratch {
  Scratch() {
    // mkdtemp writes the final name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/benthorix-road-XXXXXX";
    if (::mkdtemp(folder) == nullptr) throw std::runtime_error("cannot make the scratch folder");
    dir = folder;
  }
  ~Scratch() {
    // With an error code remove_all reports a failure there instead of throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::filesystem::path dir;
};

// A file that is missing or cannot be opened gives an empty string.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// One benthorix-cli run: its exit status, standard output and standard error.
struct CliRun {
  // Stays -1 for a step that did not run, so expect_ok() fails on it.
  int status = -1;
  std::string out;
  std::string err;
};

// What a user runs, with `environment` before it (the bus and the state folder) and `backend`.
CliRun run_cli(const Scratch& scratch, const std::string& environment, const std::string& backend,
               const std::string& command, const std::string& arguments) {
  // The file names come from the command, so each command can run once in a scratch folder before
  // its files are overwritten.
  const auto args = scratch.dir / (command + ".json");
  std::ofstream(args) << arguments;
  const auto out = scratch.dir / (command + ".out");
  const auto err = scratch.dir / (command + ".err");
  // Everything the run depends on stands in the command line itself. Roads run side by side in
  // this process, and setting its own environment would mix up their buses. The state folder is
  // the scratch one, so the steps of one road share their state and separate roads do not.
  const std::string line = environment + " XDG_STATE_HOME='" + scratch.dir.string() + "' BENTHORIX_BLE_ADAPTER= '" +
                           BENTHORIX_CLI + "' --ble=" + backend + " " + command + " '" + args.string() + "' >'" +
                           out.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(line.c_str());
  // std::system gives a wait status, not an exit code: on Linux an exit with 1 arrives as 256, and
  // WEXITSTATUS turns it back into 1. A shell ended by a signal has no exit code and counts as -1.
  return CliRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out), read_text(err)};
}

// The road of a new user: scan, connect, the manifest, then the first dive by the address it gives.
struct Road {
  CliRun scan, connect, manifest, dive;
};

// Each step is a process of its own, so what passes between them goes through the state folder or
// the printed manifest. Without a usable manifest the road stops early and leaves `dive` at its
// default, which the caller sees as a failure.
Road run_road(const std::string& environment, const std::string& backend) {
  const Scratch scratch;
  Road road;
  road.scan = run_cli(scratch, environment, backend, "scan_all_computers", R"({"timeoutMs": 1000})");
  road.connect = run_cli(scratch, environment, backend, "connect_device", kDemoArguments);
  road.manifest = run_cli(scratch, environment, backend, "get_manifest", kDemoArguments);
  if (road.manifest.status != 0) return road;
  // The last argument turns exceptions off: text that is not JSON gives a discarded value, and
  // that is not an array.
  const auto manifest = nlohmann::json::parse(road.manifest.out, nullptr, false);
  if (!manifest.is_array() || manifest.empty()) return road;
  const nlohmann::json dive_arguments = {{"address", kDemo}, {"recordAddress", manifest[0]["record_address_start"]}};
  road.dive = run_cli(scratch, environment, backend, "download_dive", dive_arguments.dump());
  return road;
}

// Standard error has to be empty as well, so a command that succeeds with a warning fails here.
void expect_ok(const CliRun& run, const char* what) {
  EXPECT_EQ(run.status, 0) << what << ": " << run.err;
  EXPECT_EQ(run.err, "") << what;
}

TEST(BluezRoad, TheCliGivesTheSameAnswersOnBluezAsOnTheSimulatedBackend) {
  // The three roads run side by side; each BlueZ one owns its bus and its fake.
  TestBus acquire_bus(TestBus::Bluez::None);
  FakeBluez acquire_fake(acquire_bus.address(), sim::make_demo_world(), kShearwaterGatt, NotifyPath::Acquire);
  TestBus start_bus(TestBus::Bluez::None);
  FakeBluez start_fake(start_bus.address(), sim::make_demo_world(), kShearwaterGatt, NotifyPath::Start);
  // launch::async gives each road a thread of its own, as std::system blocks until the program
  // ends.
  auto simulated = std::async(std::launch::async, [] { return run_road("", "simulated"); });
  auto on_acquire = std::async(std::launch::async, [&] {
    return run_road("DBUS_SYSTEM_BUS_ADDRESS='" + acquire_bus.address() + "'", "bluez");
  });
  auto on_start = std::async(std::launch::async, [&] {
    return run_road("DBUS_SYSTEM_BUS_ADDRESS='" + start_bus.address() + "'", "bluez");
  });
  // The simulated road is the reference. It is checked on its own first, because equal output
  // alone would also hold if the backends failed in the same way.
  const Road expected = simulated.get();
  expect_ok(expected.scan, "simulated scan");
  expect_ok(expected.connect, "simulated connect");
  expect_ok(expected.manifest, "simulated manifest");
  expect_ok(expected.dive, "simulated download");
  EXPECT_EQ(expected.connect.out, "null\n");
  EXPECT_EQ(nlohmann::json::parse(expected.manifest.out, nullptr, false).size(), 3u);
  EXPECT_EQ(nlohmann::json::parse(expected.dive.out, nullptr, false)["samples"].size(), 50u);

  // get() waits for each road to end, so the fakes' call lists are complete for the check below.
  const std::pair<NotifyPath, Road> roads[] = {{NotifyPath::Acquire, on_acquire.get()},
                                               {NotifyPath::Start, on_start.get()}};
  for (const auto& [path, road] : roads) {
    SCOPED_TRACE(path_name(path));
    expect_ok(road.scan, "scan");
    EXPECT_EQ(road.scan.out, expected.scan.out);
    expect_ok(road.connect, "connect");
    EXPECT_EQ(road.connect.out, expected.connect.out);
    expect_ok(road.manifest, "manifest");
    EXPECT_EQ(road.manifest.out, expected.manifest.out);
    expect_ok(road.dive, "download");
    EXPECT_EQ(road.dive.out, expected.dive.out);
  }
  // The notifications came the way each fake offers them.
  for (const auto& [bluez_fake, path] : {std::pair<FakeBluez*, NotifyPath>{&acquire_fake, NotifyPath::Acquire},
                                         std::pair<FakeBluez*, NotifyPath>{&start_fake, NotifyPath::Start}}) {
    const auto calls = bluez_fake->calls();
    // Equal output does not tell which way the notifications travelled; the recorded subscribe
    // call does.
    EXPECT_NE(std::find(calls.begin(), calls.end(), path_name(path) + " " + std::string(shearwater::kCharacteristic)),
              calls.end())
        << path_name(path);
  }
}

// Answers a dispatched call through a promise.
class PromiseResolver final : public shell::Resolver {
 public:
  // A promise takes one value, so a second answer to the same call would throw here.
  void deliver(shell::CommandAnswer answer) override { promise_.set_value(std::move(answer)); }
  std::future<shell::CommandAnswer> future() { return promise_.get_future(); }

 private:
  std::promise<shell::CommandAnswer> promise_;
};

// Turns the dispatcher's asynchronous answer into a plain return value. A command that the
// dispatcher does not take is reported at once, and one that stays silent for 60 s becomes a
// failure instead of a test that never ends.
shell::CommandAnswer dispatch(const shell::Dispatcher& dispatcher, std::string command, nlohmann::json arguments) {
  auto resolver = std::make_shared<PromiseResolver>();
  auto answer = resolver->future();
  if (!dispatcher.dispatch_command(shell::Invocation::make(std::move(command), std::move(arguments), resolver))) {
    return shell::CommandAnswer::failure("not dispatched");
  }
  if (answer.wait_for(60s) != std::future_status::ready) return shell::CommandAnswer::failure("no answer within 60 s");
  return answer.get();
}

// As the application runs it: the process's own context, the backend chosen by the environment, the
// commands registered on a dispatcher. This process's context is this test's alone.
TEST(BluezRoad, ConnectManifestDownloadAndDisconnectRunInTurnThroughTheDispatcher) {
  TestBus bus(TestBus::Bluez::None);
  FakeBluez fake(bus.address(), sim::make_demo_world(), kShearwaterGatt, NotifyPath::Acquire);
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);
  ::setenv("BENTHORIX_BLE_BACKEND", "bluez", 1);
  ::unsetenv("BENTHORIX_BLE_ADAPTER");
  // The environment is set before this point, so that the bus and the backend are settled when the
  // first command asks for them.
  install_bluez();
  shell::command::app_handle_cell().fill(std::make_shared<shell::command::HeadlessApp>());
  shell::Dispatcher dispatcher;
  commands::register_device_commands(dispatcher);

  EXPECT_EQ(dispatch(dispatcher, "connect_device", {{"address", kDemo}}), shell::CommandAnswer::ok("null"));
  EXPECT_EQ(dispatch(dispatcher, "connection_status", {{"address", kDemo}}), shell::CommandAnswer::ok("true"));
  const auto manifest_answer = dispatch(dispatcher, "get_manifest", {{"address", kDemo}});
  ASSERT_TRUE(manifest_answer.is_ok) << manifest_answer.payload;
  const auto manifest = nlohmann::json::parse(manifest_answer.payload);
  ASSERT_EQ(manifest.size(), 3u);
  // The manifest is in the order of the dive numbers: index 2 holds dive 3, and index 0,
  // downloaded next, turns out to be dive 1.
  EXPECT_EQ(manifest[2]["dive_number"], 3);
  const auto dive_answer =
      dispatch(dispatcher, "download_dive", {{"address", kDemo}, {"recordAddress", manifest[0]["record_address_start"]}});
  ASSERT_TRUE(dive_answer.is_ok) << dive_answer.payload;
  const auto dive = nlohmann::json::parse(dive_answer.payload);
  EXPECT_EQ(dive["opening"]["dive_number"], 1);
  EXPECT_EQ(dive["samples"].size(), 50u);
  // Disconnecting names no address. The status after it has to be false for the same computer that
  // was true above.
  EXPECT_EQ(dispatch(dispatcher, "disconnect_computer", nlohmann::json::object()), shell::CommandAnswer::ok("null"));
  EXPECT_EQ(dispatch(dispatcher, "connection_status", {{"address", kDemo}}), shell::CommandAnswer::ok("false"));

  // The close frame, the descriptor closed (the fake sees it on its own thread), then the disconnect.
  const std::string characteristic(shearwater::kCharacteristic);
  // Gives the index of a call, or the size of the list if it is absent. With 8 calls a missing one
  // gives 8, which then fails the test against `end`.
  const auto find = [](const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  };
  std::vector<std::string> calls;
  // Waits up to about 2 s. The snapshot that ends the loop is the one the checks below read, so
  // their indexes belong to the same list.
  for (int waited = 0; waited < 200; ++waited) {
    calls = fake.calls();
    if (find(calls, "NotifyClosed " + characteristic) < static_cast<std::ptrdiff_t>(calls.size())) break;
    std::this_thread::sleep_for(10ms);
  }
  // The close frame as the fake logs it, byte for byte in hexadecimal.
  const auto close_frame = find(calls, "WriteValue " + characteristic + " 01 00 FF 01 05 00 2E 90 20 00 C0");
  const auto closed = find(calls, "NotifyClosed " + characteristic);
  const auto disconnected = find(calls, "Disconnect " + kDemo);
  const auto end = static_cast<std::ptrdiff_t>(calls.size());
  EXPECT_LT(close_frame, end);
  EXPECT_LT(closed, end);
  EXPECT_LT(disconnected, end);
  // The computer can take the close frame only while the link is up, so it has to come before the
  // disconnect. The place of NotifyClosed is left open, since it depends on when the fake's loop
  // notices the hang-up.
  EXPECT_LT(close_frame, disconnected);
}

// A context of the test's own on BlueZ, with a 1 s bound on each D-Bus call, on the virtual clock.
struct BluezBench {
  // Runs after all members are built. `context` exists by then, but its lambda calls `backend`
  // when a command needs it, so filling it in here is early enough.
  BluezBench() {
    BluezOptions options;
    options.bus_address = bus.address();
    options.call_bound = 1s;
    options.hold_while_calling = [clock = rt.clock] {
      return std::make_shared<shell::testing::VirtualClock::Hold>(clock->hold());
    };
    // The lookup answers null for every name, so variables set in this process do not get through
    // it, and the bus comes from the options.
    backend = bluez_backend([](const char*) -> const char* { return nullptr; }, rt.io.get_executor(), rt.clock, options);
  }
  TestBus bus{TestBus::Bluez::None};
  FakeBluez fake{bus.address(), sim::make_demo_world(), kShearwaterGatt, NotifyPath::Acquire};
  computers::testing::TestRuntime rt;
  std::shared_ptr<shell::command::testing::FakeApp> app = std::make_shared<shell::command::testing::FakeApp>();
  ble::BackendFactory backend;
  // The lambdas keep a pointer to this bench and read `app` and `backend` through it, so the bench
  // has to stay where it was built while the context is in use.
  commands::BleContext context{[this]() -> std::shared_ptr<shell::command::AppHandle> { return app; },
                               [this] { return backend(); }, rt.jobs, rt.clock};

  // Runs one command to its end in steps of 100 ms on the virtual clock, at most 1200 of them,
  // which is 120 s. A command that throws or does not end fails the test and gives a failure
  // answer.
  shell::CommandAnswer run(asio::awaitable<shell::CommandAnswer> command) {
    auto outcome = rt.start(std::move(command));
    rt.run_ready();
    for (int step = 0; step < 1200 && !outcome->is_done(); ++step) rt.advance(100ms);
    EXPECT_TRUE(outcome->value.has_value()) << outcome->error.value_or("did not end");
    return outcome->value.value_or(shell::CommandAnswer::failure("did not end"));
  }
};

TEST(BluezRoad, AWriteThatNeverAnswersEndsGetManifestAtTheCallBoundAndFreesTheLock) {
  BluezBench bench;
  ASSERT_EQ(bench.run(commands::connect_device(bench.context, kDemo)), shell::CommandAnswer::ok("null"));
  // Set after the connect, so that the link is up and the first write of get_manifest is the one
  // left waiting.
  bench.fake.make_hang(fake::Method::WriteValue);
  const auto started = std::chrono::steady_clock::now();
  const auto answer = bench.run(shearwater::get_manifest(bench.context, kDemo));
  const auto took = std::chrono::steady_clock::now() - started;
  const std::string characteristic(shearwater::kCharacteristic);
  // The command puts its own prefix before the central's error, so the text names both the step
  // and the characteristic.
  EXPECT_EQ(answer, shell::CommandAnswer::failure("send failed: Writing to " + characteristic + " timed out"));
  // One bound for the one write; the clock stands still while BlueZ is waited for.
  EXPECT_GE(took, 900ms);
  EXPECT_LT(took, 5s);
  // A lock still held here would keep later commands away from the device.
  EXPECT_FALSE(bench.context.device_lock.get().is_locked());
  // The session was closed: the descriptor is given back.
  std::vector<std::string> calls;
  // Waits for the fake's loop to see the closed descriptor. The check for an empty list comes
  // first because back() needs an element.
  for (int waited = 0; waited < 200; ++waited) {
    calls = bench.fake.calls();
    if (!calls.empty() && calls.back() == "NotifyClosed " + characteristic) break;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(calls.back(), "NotifyClosed " + characteristic);
}

}  // namespace
}  // namespace benthorix::computers::bluez
