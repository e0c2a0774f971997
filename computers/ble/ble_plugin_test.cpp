/*
 * Checks how the plug-in is created and which backend the environment selects. Creation,
 * registration and set-up are separate steps that can each fail, so the tests make one of them
 * fail and look at what the handler slot holds afterwards. The backend tests feed the variable
 * through a function of their own, so the real process environment plays no part.
 */
#include "computers/ble/ble_plugin.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "computers/ble/ble_backend.hpp"
#include "computers/ble/central_contract.hpp"
#include "computers/ble/test_runtime.hpp"
#include "computers/sim/demo_world.hpp"
#include "computers/sim/sim_backend.hpp"
#include "shell/core/command/fake_app.hpp"
#include "shell/core/log/captured_log.hpp"

namespace benthorix::computers::ble {
namespace {

using shell::command::testing::FakeApp;
using testing::TestRuntime;

TEST(BlePlugin, TheLookupAnswersHandlerNotInitializedUntilCreated) {
  BleHandlerSlot slot;
  EXPECT_EQ(slot.lookup(), std::unexpected(std::string("Handler not initialized")));
  EXPECT_FALSE(slot.has_handler());
}

TEST(BlePlugin, AFailedCreationOrAnExceptionEscapingItStoresNothing) {
  auto app = std::make_shared<FakeApp>();
  BleHandlerSlot slot;
  // Stands for a backend that reports its failure as a value; the throwing one below covers the
  // other way out.
  const BackendFactory refusing = []() -> std::expected<CreatedCentral, std::string> {
    return std::unexpected(std::string("no adapter"));
  };
  EXPECT_EQ(create_ble_plugin(app, slot, refusing).error(), "no adapter");
  EXPECT_FALSE(slot.has_handler());
  const BackendFactory throwing = []() -> std::expected<CreatedCentral, std::string> {
    throw std::runtime_error("adapter set-up crashed");
  };
  EXPECT_THROW((void)create_ble_plugin(app, slot, throwing), std::runtime_error);
  EXPECT_FALSE(slot.has_handler());
}

TEST(BlePlugin, CreationStoresTheHandlerBeforeARegistrationThatMayFail) {
  TestRuntime rt;
  auto app = std::make_shared<FakeApp>();
  // Makes the fake application refuse the registration, which comes after creation has already
  // stored the handler.
  app->registration_error = "plugin ble is already registered";
  BleHandlerSlot slot;
  auto world = std::make_shared<sim::SimWorld>();
  auto plugin = create_ble_plugin(app, slot, sim::simulated_backend(world, rt.io.get_executor(), rt.clock));
  ASSERT_TRUE(plugin.has_value());
  EXPECT_EQ((*plugin)->kind(), "ble");
  EXPECT_EQ(app->register_plugin(std::move(*plugin)), std::unexpected(std::string("plugin ble is already registered")));
  // The refused registration does not empty the slot: lookup keeps working although no plug-in was
  // registered.
  EXPECT_TRUE(slot.has_handler());
}

TEST(BlePlugin, TheSimulatedBackendsKnobsRefuseCreationOrSetUp) {
  TestRuntime rt;
  auto app = std::make_shared<FakeApp>();
  auto world = std::make_shared<sim::SimWorld>();
  // The same factory is used for both creations below. The knobs are changed after it was made, so
  // this also shows that they are read when it is called.
  const auto backend = sim::simulated_backend(world, rt.io.get_executor(), rt.clock);
  world->change_knobs([](sim::SimKnobs& knobs) { knobs.creation_error = "no adapter found"; });
  BleHandlerSlot slot;
  EXPECT_EQ(create_ble_plugin(app, slot, backend).error(), "no adapter found");
  world->change_knobs([](sim::SimKnobs& knobs) {
    // The creation error has to go first, or creation would fail again and setup would not be
    // reached.
    knobs.creation_error.reset();
    knobs.registration_error = "the application refused the plugin";
  });
  auto plugin = create_ble_plugin(app, slot, backend);
  ASSERT_TRUE(plugin.has_value());
  // The least host that setup accepts; its methods do nothing, because setup returns its stored
  // error without using the host.
  struct NoHost final : shell::plugins::PluginHost {
    void add_page_script(std::string) override {}
    void use_system_dialogs() override {}
    void open_links_externally() override {}
  } host;
  EXPECT_EQ((*plugin)->setup(host), std::unexpected(std::string("the application refused the plugin")));
}

TEST(BlePlugin, ThePageCannotReachTheLinkThroughThePlugin) {
  shell::plugins::PluginRegistry registry;
  // The slot is registered empty and then filled with the real plug-in, so the calls below reach
  // the plug-in itself and not a missing name.
  registry.register_plugin(std::make_unique<shell::plugins::PluginSlot>("ble"));
  ASSERT_TRUE(registry.fill_slot(std::make_unique<BlePlugin>()).has_value());
  for (const char* call : {"ble.connect", "ble.scan", "ble.disconnect", "ble.receive"}) {
    EXPECT_FALSE(registry.call(call, nlohmann::json::object()).has_value()) << call;
  }
}

// One value of the variable with the outcome expected for it. is_created is false for BlueZ too,
// since no maker is installed in this program; warns tells that case from an unknown name.
struct BackendCase {
  const char* value;  // nullptr: unset
  bool is_created;
  bool warns;
};

TEST(BleBackend, TheEnvironmentChoosesTheBackendAtCreation) {
  // Names are compared exactly, so "Simulated" with a capital letter is as unknown as "loopback".
  const BackendCase cases[] = {
      {nullptr, false, false},
      {"", false, false},
      {"bluez", false, false},
      {"simulated", true, false},
      {"Simulated", false, true},
      {"loopback", false, true},
  };
  for (const BackendCase& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    TestRuntime rt;
    shell::log::testing::CapturedLog log;
    const char* value = c.value;
    // Answers for this one variable only; asking for any other name would look like an unset
    // variable.
    auto backend = environment_backend(
        [value](const char* name) { return std::string_view(name) == "BENTHORIX_BLE_BACKEND" ? value : nullptr; },
        rt.io.get_executor(), rt.clock);
    auto created = backend();
    EXPECT_EQ(created.has_value(), c.is_created);
    const std::string text = log.text();
    EXPECT_EQ(text.find("[WARN]") != std::string::npos, c.warns) << text;
    if (c.warns) {
      EXPECT_NE(text.find(std::string("\"") + c.value + "\""), std::string::npos) << text;
      // The first and the last match are at the same place, so there is exactly one.
      EXPECT_EQ(text.find("[WARN]"), text.rfind("[WARN]"));  // one warning
    }
  }
}

TEST(BleBackend, SimulatedIsTheDemonstrationWorld) {
  TestRuntime rt;
  auto backend = environment_backend(
      [](const char* name) { return std::string_view(name) == "BENTHORIX_BLE_BACKEND" ? "simulated" : nullptr; },
      rt.io.get_executor(), rt.clock);
  auto created = backend();
  ASSERT_TRUE(created.has_value());
  BleCentral& central = *created->central;
  auto channel = make_channel<DeviceList>(16);
  auto lists = std::make_shared<contract::Lists>();
  // 400 ms give two cycles of 200 ms, hence the two lists expected below.
  auto started = rt.start(central.discover(channel.sender, 400, OneService{contract::kService}, false));
  rt.start(contract::collect(rt, std::move(channel.receiver), *lists));
  { auto own = std::move(channel.sender); }
  rt.advance(std::chrono::seconds(1));
  ASSERT_TRUE(lists->is_closed);
  ASSERT_EQ(lists->lists.size(), 2u);
  ASSERT_EQ(lists->lists.back().size(), 1u);
  EXPECT_EQ(lists->lists.back().front().address, sim::kDemoComputerAddress);
}

}  // namespace
}  // namespace benthorix::computers::ble
