#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "computers/ble/bluez/test_bus.hpp"
#include "computers/commands/scan.hpp"
#include "computers/shearwater/protocol/session.hpp"

namespace benthorix::computers::bluez {
namespace {

using testing::TestBus;

// A device as discovery meets it: advertised services and a signal strength.
void advertise(TestBus& bus, const std::string& path, std::string_view service, std::int16_t rssi) {
  GVariantBuilder uuids;
  g_variant_builder_init(&uuids, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uuids, "s", std::string(service).c_str());
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "UUIDs", g_variant_builder_end(&uuids));
  g_variant_builder_add(&properties, "{sv}", "RSSI", g_variant_new_int16(rssi));
  bus.update(path, "org.bluez.Device1", g_variant_builder_end(&properties));
}

// What a user runs: the CLI on the BlueZ backend, here against the template on a private bus.
TEST(BluezCli, ScanAllComputersListsTheTemplatesDevicesWithTheirVendors) {
  TestBus bus;
  bus.add_adapter();
  advertise(bus, bus.add_device("02:B7:4E:00:00:07", "Perdix 2"), shearwater::kService, -58);
  advertise(bus, bus.add_device("C4:A2:3E:00:00:09", "Descent 42"), commands::kGarminService, -71);
  advertise(bus, bus.add_device("11:22:33:44:55:66", "Kitchen scale"), "0000180F-0000-1000-8000-00805F9B34FB", -40);
  const auto out = std::filesystem::temp_directory_path() / ("benthorix-scan-" + std::to_string(::getpid()) + ".json");
  const std::string command = "echo '{\"timeoutMs\": 2000}' | DBUS_SYSTEM_BUS_ADDRESS='" + bus.address() +
                              "' BENTHORIX_BLE_ADAPTER= '" BENTHORIX_CLI "' --ble=bluez scan_all_computers >'" +
                              out.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream file(out);
  std::stringstream text;
  text << file.rdbuf();
  std::filesystem::remove(out);
  ASSERT_EQ(status, 0) << text.str();
  // Only the two dive computers, sorted by name, each with its vendor.
  EXPECT_EQ(text.str(),
            R"([{"address":"C4:A2:3E:00:00:09","name":"Descent 42","rssi":-71,"vendor":"garmin"},)"
            R"({"address":"02:B7:4E:00:00:07","name":"Perdix 2","rssi":-58,"vendor":"shearwater"}])"
            "\n");
}

}  // namespace
}  // namespace benthorix::computers::bluez
