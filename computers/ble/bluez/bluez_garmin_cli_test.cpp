/*
 * Runs benthorix-cli as a child process, on the BlueZ backend against a fake BlueZ and on the
 * simulated backend, and compares the text the two print. cli() hands over the JSON arguments in a
 * temporary file and brings back the exit status with the output. The test lists the dives first
 * and takes a record address from that list for the download, so the second step depends on the
 * first.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "computers/ble/bluez/fake/fake_bluez.hpp"
#include "computers/ble/bluez/test_bus.hpp"
#include "computers/sim/demo_world.hpp"
#include "computers/sim/garmin_watch.hpp"

namespace benthorix::computers::bluez {
namespace {

using testing::TestBus;

struct CliRun {
  int status;
  std::string out;
};

// benthorix-cli with `arguments` on its standard input, on the BlueZ backend over `bus` or on the
// simulated one.
CliRun cli(const std::string& backend, const std::string& bus, const std::string& command, const nlohmann::json& arguments) {
  const auto dir = std::filesystem::temp_directory_path();
  // The process id keeps test processes that run side by side apart. Calls within one process must
  // follow each other, because they reuse the same two names.
  const auto in = dir / ("benthorix-garmin-in-" + std::to_string(::getpid()) + ".json");
  const auto out = dir / ("benthorix-garmin-out-" + std::to_string(::getpid()) + ".json");
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // shell opens it.
  std::ofstream(in) << arguments.dump();
  // Standard error goes into the same file as standard output, so a failed run explains itself in
  // `out`, and a stray warning would break the comparison.
  const std::string line = "DBUS_SYSTEM_BUS_ADDRESS='" + bus + "' BENTHORIX_BLE_ADAPTER= '" BENTHORIX_CLI "' --ble=" + backend +
                           " " + command + " <'" + in.string() + "' >'" + out.string() + "' 2>&1";
  const int status = std::system(line.c_str());
  std::ifstream file(out);
  std::stringstream text;
  text << file.rdbuf();
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  return {status, text.str()};
}

// The demonstration watch behind the fake BlueZ, so that its GFDI packets cross D-Bus: listing
// and download print what the simulated backend prints.
TEST(BluezGarminCli, ListAndDownloadPrintTheSameJsonAsOnTheSimulatedBackend) {
  TestBus bus(TestBus::Bluez::None);
  auto world = std::make_shared<sim::SimWorld>();
  world->add(sim::Peripheral{.address = std::string(sim::kDemoWatchAddress),
                             .name = "Descent 42",
                             .rssi_by_cycle = {-71},
                             .services = {std::string(sim::kGarminAdvertisedService), std::string(sim::kGarminWatchService)},
                             .gatt = std::make_shared<sim::SimGarminWatch>(sim::demo_watch_script())});
  // The fake builds GATT objects for an advertised service when this table lists it, so here the
  // watch service gets two characteristics.
  const fake::GattTable gatt = {
      {std::string(sim::kGarminWatchService), {std::string(sim::kGarminWatchNotify), std::string(sim::kGarminWatchWrite)}}};
  fake::FakeBluez bluez(bus.address(), world, gatt, fake::NotifyPath::Acquire, 247);
  const nlohmann::json watch = {{"address", sim::kDemoWatchAddress}};

  const CliRun listed = cli("bluez", bus.address(), "list_garmin_dives", watch);
  ASSERT_EQ(listed.status, 0) << listed.out;
  const CliRun simulated_list = cli("simulated", bus.address(), "list_garmin_dives", watch);
  ASSERT_EQ(simulated_list.status, 0) << simulated_list.out;
  EXPECT_EQ(listed.out, simulated_list.out);

  const auto manifest = nlohmann::json::parse(listed.out);
  ASSERT_EQ(manifest.size(), 3u);
  // Index 1 is the second of the three dives listed.
  const nlohmann::json dive = {{"address", sim::kDemoWatchAddress}, {"recordAddress", manifest[1]["record_address_start"]}};
  const CliRun downloaded = cli("bluez", bus.address(), "download_garmin_dive", dive);
  ASSERT_EQ(downloaded.status, 0) << downloaded.out;
  const CliRun simulated_download = cli("simulated", bus.address(), "download_garmin_dive", dive);
  EXPECT_EQ(downloaded.out, simulated_download.out);
  EXPECT_FALSE(nlohmann::json::parse(downloaded.out).empty());
  // The link was released over D-Bus: the watch's notifications were closed after each command.
  const auto calls = bluez.calls();
  // The fake records NotifyClosed when the other end of its notification socket hangs up, so a
  // match shows that a command gave its descriptor up.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "NotifyClosed " + std::string(sim::kGarminWatchNotify)), calls.end());
}

}  // namespace
}  // namespace benthorix::computers::bluez
