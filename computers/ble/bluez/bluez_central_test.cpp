/*
 * Runs the BlueZ central against a BlueZ template on a private bus, so no radio is needed. A test
 * changes devices on the bus, the template's signals carry the change into the central's cache,
 * and discover or connect then answers from there. The adapter has to be on the bus before the
 * central is created, and a change made after creation needs settle() before the next operation
 * can count on it. Contract and fixture tests run their timers on a virtual clock that is held
 * during D-Bus calls. The creation, environment and held-connect tests use the shared runtime and
 * real time.
 */
#include "computers/ble/bluez/bluez_central.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string_view>

#include "computers/ble/bluez/bluez_backend.hpp"
#include "computers/ble/bluez/test_bus.hpp"
#include "computers/ble/central_contract.hpp"
#include "computers/ble/test_runtime.hpp"
#include "shell/core/runtime/asio.hpp"
#include "shell/core/runtime/runtime.hpp"

namespace benthorix::computers::bluez {
namespace {

using namespace std::chrono_literals;
using ble::contract::finish;
using ble::contract::Operation;
using computers::testing::TestRuntime;
using testing::TestBus;

constexpr const char* kDevice = "org.bluez.Device1";
// Discovery and connect are both expected to give this text, and the tests compare it whole.
constexpr const char* kSwitchedOff = "Bluetooth is switched off; switch it on and try again";

// A null clock leaves hold_while_calling empty, which suits tests in real time. The retry delay
// keeps its default of 1000 ms, and the absent-device test counts on that.
BluezOptions options_for(const TestBus& bus, std::shared_ptr<shell::testing::VirtualClock> clock) {
  BluezOptions options;
  options.bus_address = bus.address();
  options.call_bound = 2s;
  options.connect_bound = 2s;
  options.resolve_bound = 2s;
  if (clock) {
    // Each call takes a fresh hold and hands it over as a shared_ptr, so virtual time stays still
    // until the central lets go of it. Otherwise a test advancing the clock could run a 2 s bound
    // out while the bus was still answering. The lambda keeps its own share of the clock.
    options.hold_while_calling = [clock] { return std::make_shared<shell::testing::VirtualClock::Hold>(clock->hold()); };
  }
  return options;
}

// Builds the a{sv} that property updates take. The result is a floating reference, which the call
// it is passed to takes over, so nothing here is unreferenced by hand.
GVariant* dictionary(std::initializer_list<std::pair<const char*, GVariant*>> entries) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  // The builder takes over each floating value, so a value made for one dictionary must not be
  // used again in another.
  for (const auto& [name, value] : entries) g_variant_builder_add(&builder, "{sv}", name, value);
  return g_variant_builder_end(&builder);
}

GVariant* strings(const std::vector<std::string>& texts) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
  // GLib copies the text into the variant, so the vector may be a temporary.
  for (const auto& text : texts) g_variant_builder_add(&builder, "s", text.c_str());
  return g_variant_builder_end(&builder);
}

// The central's contract, with BlueZ played by the template on a private bus and the central's
// timers on the virtual clock, which stands still while a D-Bus call is answered.
class BluezContractWorld final : public ble::contract::ContractWorld {
 public:
  // Throws on failure because gtest's ASSERT macros return from the function, which a constructor
  // does not allow.
  BluezContractWorld() {
    bus.add_adapter();
    auto made = make_bluez_central(rt.io.get_executor(), rt.clock, options_for(bus, rt.clock));
    if (!made) throw std::runtime_error(made.error());
    bluez = *made;
  }
  TestRuntime& runtime() override { return rt; }
  ble::BleCentral& central() override { return *bluez; }
  // Only the first signal strength is used: {-58, -60} sets RSSI to -58, while an empty list or a
  // leading nullopt takes the property away, so that the device has none.
  void add_peripheral(std::string address, std::string name, std::vector<std::optional<std::int16_t>> rssi,
                      std::vector<std::string> services) override {
    const auto path = bus.add_device(address, name);
    bus.update(path, kDevice, dictionary({{"UUIDs", strings(services)}}));
    if (rssi.empty() || !rssi.front()) {
      bus.invalidate(path, kDevice, "RSSI");
    } else {
      bus.update(path, kDevice, dictionary({{"RSSI", g_variant_new_int16(*rssi.front())}}));
    }
    // The updates above arrive as signals in their own time; without this wait a scan started next
    // could still see the device without its services.
    bluez->settle();
  }
  void notify_from_peripheral(std::string, ble::Bytes) override { ADD_FAILURE() << "the template has no GATT"; }
  void make_hang(Operation) override { ADD_FAILURE() << "not used here"; }
  // Has to agree with the 2 s bounds that options_for sets.
  std::chrono::steady_clock::duration bound_of(Operation) override { return 2s; }

  // Members are destroyed in reverse order, so the central goes first, while the runtime and the
  // bus it uses still exist.
  TestBus bus;
  TestRuntime rt;
  std::shared_ptr<BluezCentral> bluez;
};

TEST(BluezCentral, KeepsTheCentralsContractForDiscoveryConnectAndDisconnect) {
  // GATT and hung operations need a GATT service, which the template does not have.
  for (const std::string_view name : {"scans list every 200 ms and close after the last",
                                      "a second discovery ends the first one's channel",
                                      "an absent device fails after three attempts", "a connection reports its device"}) {
    SCOPED_TRACE(name);
    // Cases are picked by their exact name. A case renamed in the contract is then reported by the
    // assertion below instead of being dropped unnoticed.
    const auto* found = std::find_if(std::begin(ble::contract::kContractCases), std::end(ble::contract::kContractCases),
                                     [&](const auto& c) { return name == c.name; });
    ASSERT_NE(found, std::end(ble::contract::kContractCases));
    // A new bus and central for each case, so that no device or connection is carried over to the
    // next.
    BluezContractWorld world;
    found->run(world);
  }
}

TEST(BluezCentral, CreationFailsWithoutBusBlueZOrAdapter) {
  {
    BluezOptions options;
    options.bus_address = "unix:path=/nonexistent/benthorix-no-bus";
    EXPECT_FALSE(make_bluez_central(shell::AsyncRuntime::shared().executor(), shell::monotonic_clock(), options));
  }
  // The bus and the template are there but no adapter has been added yet, so this failure differs
  // from the missing bus above.
  TestBus bus;
  EXPECT_FALSE(make_bluez_central(shell::AsyncRuntime::shared().executor(), shell::monotonic_clock(),
                                  options_for(bus, nullptr)))
      << "no adapter";
  bus.add_adapter("hci0");
  auto options = options_for(bus, nullptr);
  options.adapter = "hci7";
  auto unknown = make_bluez_central(shell::AsyncRuntime::shared().executor(), shell::monotonic_clock(), options);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "no Bluetooth adapter named hci7");
  // Only the name differs from the failing call before it, which shows that the name alone caused
  // that failure.
  options.adapter = "hci0";
  EXPECT_TRUE(make_bluez_central(shell::AsyncRuntime::shared().executor(), shell::monotonic_clock(), options));
}

TEST(BluezCentral, TheBackendFindsTheBusAndAdapterFromTheEnvironment) {
  TestBus bus;
  bus.add_adapter("hci0");
  bus.add_adapter("hci1");
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);
  // A null adapter stands for an unset variable, which takes an adapter BlueZ lists; hci1 shows
  // that one other than the first can be named, and hci2 exists nowhere on this bus.
  struct Case {
    const char* adapter;
    bool is_created;
  };
  for (const Case& c : {Case{nullptr, true}, Case{"hci1", true}, Case{"hci2", false}}) {
    SCOPED_TRACE(c.adapter != nullptr ? c.adapter : "first");
    // The lookup refers to the loop's case, so the factory must be used within the same pass.
    auto factory = bluez_backend(
        [&](const char* name) -> const char* {
          return std::string_view(name) == "BENTHORIX_BLE_ADAPTER" ? c.adapter : nullptr;
        },
        shell::AsyncRuntime::shared().executor(), shell::monotonic_clock());
    EXPECT_EQ(factory().has_value(), c.is_created);
  }
  install_bluez();
  auto chosen = ble::environment_backend([](const char*) -> const char* { return nullptr; },
                                         shell::AsyncRuntime::shared().executor(), shell::monotonic_clock());
  EXPECT_TRUE(chosen().has_value()) << "bluez is the default";
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/benthorix-no-bus", 1);
  // The same factory is called again after the address has changed. It must fail now, so it may
  // not hand out what its first call opened.
  EXPECT_FALSE(chosen().has_value());
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// Creation is split in two: the constructor adds the adapter, and start() makes the central.
// Devices set up in between are among the objects the central reads when it is created, so they
// need no settle().
struct Fixture {
  Fixture() { bus.add_adapter(); }
  void start() {
    auto made = make_bluez_central(rt.io.get_executor(), rt.clock, options_for(bus, rt.clock));
    ASSERT_TRUE(made) << made.error();
    bluez = *made;
  }
  // One scan cycle's list.
  ble::DeviceList scan_once(ble::ScanFilter filter) {
    auto channel = ble::make_channel<ble::DeviceList>(16);
    auto started = finish(world_view(), bluez->discover(channel.sender, 200, std::move(filter), false));
    EXPECT_TRUE(started.result.has_value()) << started.result.error().text;
    auto receiver = std::make_shared<ble::Receiver<ble::DeviceList>>(std::move(channel.receiver));
    // The receiver is passed as a parameter, which the coroutine frame keeps. A capture would live
    // in the temporary lambda, which is gone before the coroutine resumes. A channel that ends
    // without a list yields an empty one.
    auto got = rt.start([](std::shared_ptr<ble::Receiver<ble::DeviceList>> from) -> asio::awaitable<ble::DeviceList> {
      auto next = co_await from->receive();
      co_return next.value_or(ble::DeviceList{});
    }(receiver));
    // 250 ms goes past the first 200 ms cycle and stops short of a second at 400 ms, so one list
    // is due.
    rt.advance(250ms);
    EXPECT_TRUE(got->value.has_value());
    return got->value.value_or(ble::DeviceList{});
  }
  // finish() wants a world; this one lends the runtime only.
  ble::contract::ContractWorld& world_view() {
    struct View final : ble::contract::ContractWorld {
      Fixture* owner;
      explicit View(Fixture* f) : owner(f) {}
      TestRuntime& runtime() override { return owner->rt; }
      ble::BleCentral& central() override { return *owner->bluez; }
      void add_peripheral(std::string, std::string, std::vector<std::optional<std::int16_t>>,
                          std::vector<std::string>) override {}
      void notify_from_peripheral(std::string, ble::Bytes) override {}
      void make_hang(Operation) override {}
      std::chrono::steady_clock::duration bound_of(Operation) override { return 2s; }
    };
    view_ = std::make_unique<View>(this);
    return *view_;
  }

  TestBus bus;
  TestRuntime rt;
  std::shared_ptr<BluezCentral> bluez;
  std::unique_ptr<ble::contract::ContractWorld> view_;
};

TEST(BluezCentral, ListsDevicesWithTheirPropertiesCheckedForType) {
  Fixture f;
  const std::string computer = "00:13:43:00:00:01";
  // The template's device is created with a name, so the nameless one gets its Name and RSSI
  // invalidated further down.
  const auto nameless = f.bus.add_device("00:13:43:00:00:02", "gone");
  const auto path = f.bus.add_device(computer, "Perdix 2");
  for (const auto& device : {path, nameless}) {
    f.bus.update(device, kDevice, dictionary({{"UUIDs", strings({"fe25c237-0ece-443c-b0aa-e02033e7029d"})}}));
  }
  f.bus.invalidate(nameless, kDevice, "Name");
  f.bus.invalidate(nameless, kDevice, "RSSI");
  f.bus.update(path, kDevice, dictionary({{"RSSI", g_variant_new_int16(-58)}}));
  f.bus.add_device("00:13:43:00:00:03", "Heart rate");  // no UUIDs: filtered out
  f.start();
  // The filter is in upper case while the devices advertise lower case, so matching must ignore
  // case. The text sent to BlueZ is checked in lower case below.
  const ble::ScanFilter upper = ble::OneService{"FE25C237-0ECE-443C-B0AA-E02033E7029D"};
  auto list = f.scan_once(upper);
  ASSERT_EQ(list.size(), 2u);
  // The named device comes first although it was added to the bus second.
  EXPECT_EQ(list[0].address, "00:13:43:00:00:01");
  EXPECT_EQ(list[0].name, "Perdix 2");
  EXPECT_EQ(list[0].rssi, std::optional<std::int16_t>(-58));
  EXPECT_EQ(list[1].name, "") << "no Name is an empty name, never the Alias";
  EXPECT_EQ(list[1].rssi, std::nullopt);

  // The discovery filter asks BlueZ for LE devices with the filter's UUIDs.
  GVariant* filter = f.bus.property("/org/bluez/hci0", "org.bluez.Adapter1", "DiscoveryFilter");
  ASSERT_NE(filter, nullptr);
  // The printed dictionary is searched piece by piece, so the order of its entries does not
  // matter. The text and the variant are both owned here and released below.
  gchar* shown = g_variant_print(filter, FALSE);
  EXPECT_NE(std::string(shown).find("'Transport': <'le'>"), std::string::npos) << shown;
  EXPECT_NE(std::string(shown).find("'DuplicateData': <true>"), std::string::npos) << shown;
  EXPECT_NE(std::string(shown).find("'UUIDs': <['fe25c237-0ece-443c-b0aa-e02033e7029d']>"), std::string::npos)
      << shown;
  g_free(shown);
  g_variant_unref(filter);

  // Values of the wrong type count as absent.
  f.bus.update(path, kDevice, dictionary({{"RSSI", g_variant_new_string("strong")}, {"Name", g_variant_new_int32(42)}}));
  // The right UUID, but as a plain string instead of an array of strings: the device counts as
  // having no services and drops out of the next list.
  f.bus.update(nameless, kDevice, dictionary({{"UUIDs", g_variant_new_string("fe25c237-0ece-443c-b0aa-e02033e7029d")}}));
  f.bluez->settle();
  list = f.scan_once(upper);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].address, computer);
  EXPECT_EQ(list[0].name, "");
  EXPECT_EQ(list[0].rssi, std::nullopt);
  const auto called = f.bus.calls("/org/bluez/hci0");
  EXPECT_NE(std::find(called.begin(), called.end(), "StopDiscovery"), called.end()) << "each scan ends BlueZ's";
}

TEST(BluezCentral, APoweredOffAdapterIsNotSwitchedOn) {
  Fixture f;
  f.bus.add_device("00:13:43:00:00:01", "Perdix 2");
  f.bus.update("/org/bluez/hci0", "org.bluez.Adapter1", dictionary({{"Powered", g_variant_new_boolean(FALSE)}}));
  // Powered was set to false before this, so the central knows the state from its first read.
  f.start();
  auto channel = ble::make_channel<ble::DeviceList>(4);
  auto scanned = finish(f.world_view(), f.bluez->discover(channel.sender, 1000, ble::OneService{"fe25"}, false));
  ASSERT_FALSE(scanned.result.has_value());
  EXPECT_EQ(scanned.result.error().text, kSwitchedOff);
  auto connected = finish(f.world_view(), f.bluez->connect("00:13:43:00:00:01"));
  ASSERT_FALSE(connected.result.has_value());
  EXPECT_EQ(connected.result.error().text, kSwitchedOff);
  const auto called = f.bus.calls("/org/bluez/hci0");
  EXPECT_TRUE(called.empty()) << "nothing was asked of the adapter";
}

TEST(BluezCentral, AnAbsentDeviceIsNotFoundAfterThreeAttempts) {
  Fixture f;
  f.start();
  auto connected = finish(f.world_view(), f.bluez->connect("00:13:43:00:00:09"));
  ASSERT_FALSE(connected.result.has_value());
  EXPECT_EQ(connected.result.error().text, "Device 00:13:43:00:00:09 not found");
  // Three attempts with two delays of 1000 ms between them fall at 0, 1000 and 2000 ms. The bus
  // calls add nothing, as the virtual clock is held during them.
  EXPECT_EQ(connected.at_ms, 2000);
}

TEST(BluezCentral, ADeviceConnectedAlreadyCountsAsConnected) {
  Fixture f;
  const auto path = f.bus.add_device("00:13:43:00:00:01", "Perdix 2");
  f.bus.call_and_drop("/", "org.bluez.Mock", "ConnectDevice", g_variant_new("(ss)", "hci0", "00:13:43:00:00:01"));
  // A connect also waits for ServicesResolved, so the link alone would not be enough for success.
  f.bus.update(path, kDevice, dictionary({{"ServicesResolved", g_variant_new_boolean(TRUE)}}));
  f.start();
  auto connected = finish(f.world_view(), f.bluez->connect("00:13:43:00:00:01"));
  ASSERT_TRUE(connected.result.has_value()) << connected.result.error().text;
  EXPECT_TRUE(f.bluez->is_connected());
  const auto called = f.bus.calls(path);
  EXPECT_EQ(std::find(called.begin(), called.end(), "Connect"), called.end()) << "Connect was skipped";

  // BlueZ's already-connected error is a success too.
  const auto second = f.bus.add_device("00:13:43:00:00:02", "Perdix 2");
  // The method body is Python run by the template: it marks the services resolved and then raises
  // the error, so the central has to treat the error as a link that is up and go on.
  f.bus.add_method(second, kDevice, "Connect",
                   "self.UpdateProperties('org.bluez.Device1', {'ServicesResolved': dbus.Boolean(True)})\n"
                   "raise dbus.exceptions.DBusException('Already Connected', name='org.bluez.Error.AlreadyConnected')\n");
  f.bluez->settle();
  connected = finish(f.world_view(), f.bluez->connect("00:13:43:00:00:02"));
  ASSERT_TRUE(connected.result.has_value()) << connected.result.error().text;
  EXPECT_EQ(f.bluez->connected_device()->address, "00:13:43:00:00:02");
}

// Runs in real time, because the point is that the test thread can ask for the state while a
// connect hangs on the runtime.
TEST(BluezCentral, AHeldConnectLeavesTheFlagAnsweringAndEndsAtItsBound) {
  TestBus bus;
  bus.add_adapter();
  const auto path = bus.add_device("00:13:43:00:00:01", "Perdix 2");
  // 1.2 s is well over the 300 ms connect bound, so every attempt ends by its bound and not by an
  // answer.
  bus.add_method(path, kDevice, "Connect", "time.sleep(1.2)\n");
  auto options = options_for(bus, nullptr);
  options.connect_bound = 300ms;
  options.retry_delay = 100ms;
  auto& runtime = shell::AsyncRuntime::shared();
  auto made = make_bluez_central(runtime.executor(), shell::monotonic_clock(), options);
  ASSERT_TRUE(made) << made.error();
  auto central = *made;
  std::promise<ble::BleResult<>> ended;
  auto result = ended.get_future();
  const auto started = std::chrono::steady_clock::now();
  asio::co_spawn(runtime.executor(), central->connect("00:13:43:00:00:01"),
                 [&ended](std::exception_ptr, ble::BleResult<> value) { ended.set_value(std::move(value)); });
  // Half of the first attempt's 300 ms, so the questions below fall while Connect is still
  // unanswered.
  std::this_thread::sleep_for(150ms);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_FALSE(central->is_connected());
  EXPECT_FALSE(central->connected_device().has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 50ms) << "the flag answers at once";
  // The attempts and pauses take at most 3 x 300 + 2 x 100 = 1100 ms by their bounds; 10 s only
  // keeps a stuck connect from blocking the test for good.
  ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
  const auto outcome = result.get();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().text, "Connecting to 00:13:43:00:00:01 timed out");
  // Three attempts of at most 300 ms, 100 ms apart.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST(BluezCentral, ADeviceRemovedEndsTheConnectionOrTheConnect) {
  Fixture f;
  const auto path = f.bus.add_device("00:13:43:00:00:01", "Perdix 2");
  f.start();
  ASSERT_TRUE(finish(f.world_view(), f.bluez->connect("00:13:43:00:00:01")).result.has_value());
  EXPECT_TRUE(f.bluez->is_connected());
  // The removal comes from the bus, not through the central, so only the signal can tell it that
  // the connection is over.
  f.bus.call_and_drop("/org/bluez/hci0", "org.bluez.Adapter1", "RemoveDevice", g_variant_new("(o)", path.c_str()));
  f.bluez->settle();
  EXPECT_FALSE(f.bluez->is_connected());
  EXPECT_FALSE(f.bluez->connected_device().has_value());

  // Removed between Connect and ServicesResolved.
  const auto second = f.bus.add_device("00:13:43:00:00:02", "Perdix 2");
  // Connect itself removes the device and then returns normally, so the call succeeds but
  // ServicesResolved can no longer come. The retries look the device up again, hence "not found"
  // as the final text.
  f.bus.add_method(second, kDevice, "Connect",
                   "objects['/org/bluez/hci0'].RemoveDevice('" + second + "')\n");
  f.bluez->settle();
  auto connected = finish(f.world_view(), f.bluez->connect("00:13:43:00:00:02"));
  ASSERT_FALSE(connected.result.has_value());
  EXPECT_EQ(connected.result.error().text, "Device 00:13:43:00:00:02 not found")
      << "the later attempts no longer find it";
  EXPECT_FALSE(f.bluez->is_connected());
}

TEST(BluezCentral, ADisconnectEndsTheConnectionAndAnAttemptCanFollow) {
  Fixture f;
  const auto path = f.bus.add_device("00:13:43:00:00:01", "Perdix 2");
  f.start();
  // With nothing connected, disconnect is an error, not a silent success.
  EXPECT_EQ(finish(f.world_view(), f.bluez->disconnect()).result.error().text, "No device is connected");
  ASSERT_TRUE(finish(f.world_view(), f.bluez->connect("00:13:43:00:00:01")).result.has_value());
  ASSERT_TRUE(finish(f.world_view(), f.bluez->disconnect()).result.has_value());
  EXPECT_FALSE(f.bluez->is_connected());
  ASSERT_TRUE(finish(f.world_view(), f.bluez->connect("00:13:43:00:00:01")).result.has_value());
  EXPECT_TRUE(f.bluez->is_connected());
  const auto called = f.bus.calls(path);
  // A stale connected state left by the disconnect would make the second connect skip the call, as
  // for a device that is already connected, and the count would be 1.
  EXPECT_EQ(std::count(called.begin(), called.end(), "Connect"), 2) << "the second connect was not skipped";
  // BlueZ drops the link by itself.
  f.bus.call_and_drop("/", "org.bluez.Mock", "DisconnectDevice", g_variant_new("(ss)", "hci0", "00:13:43:00:00:01"));
  f.bluez->settle();
  EXPECT_FALSE(f.bluez->is_connected());
}

}  // namespace
}  // namespace benthorix::computers::bluez
