/*
 * Plays the part of BlueZ on a D-Bus bus: it exports an adapter, devices and their GATT objects,
 * answers the calls made on them and logs those calls for the tests. One thread runs a GLib main
 * loop and owns the object tables; method calls reach it through GDBus, and requests from a test
 * go through run_sync(), which waits for them. Simulated peripherals supply the behaviour behind
 * Connect, WriteValue and the subscriptions. Their notifications go back through an outbox to a
 * socket or to a PropertiesChanged signal. The log and the set of hanging methods are read from
 * other threads and sit behind a mutex.
 */
#include "computers/ble/bluez/fake/fake_bluez.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <glib-unix.h>

#include "computers/ble/uuid.hpp"

namespace benthorix::computers::bluez::fake {
namespace {

// The interfaces as adapter-api.txt, device-api.txt and gatt-api.txt describe them, cut to what
// the central uses.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.DBus.ObjectManager">
    <method name="GetManagedObjects"><arg name="objects" type="a{oa{sa{sv}}}" direction="out"/></method>
  </interface>
  <interface name="org.bluez.Adapter1">
    <method name="StartDiscovery"/>
    <method name="StopDiscovery"/>
    <method name="SetDiscoveryFilter"><arg name="filter" type="a{sv}" direction="in"/></method>
    <property name="Address" type="s" access="read"/>
    <property name="Powered" type="b" access="read"/>
    <property name="Discovering" type="b" access="read"/>
  </interface>
  <interface name="org.bluez.Device1">
    <method name="Connect"/>
    <method name="Disconnect"/>
    <property name="Address" type="s" access="read"/>
    <property name="Name" type="s" access="read"/>
    <property name="RSSI" type="n" access="read"/>
    <property name="UUIDs" type="as" access="read"/>
    <property name="Connected" type="b" access="read"/>
    <property name="ServicesResolved" type="b" access="read"/>
    <property name="Paired" type="b" access="read"/>
    <property name="Adapter" type="o" access="read"/>
  </interface>
  <interface name="org.bluez.GattService1">
    <property name="UUID" type="s" access="read"/>
    <property name="Device" type="o" access="read"/>
    <property name="Primary" type="b" access="read"/>
  </interface>
  <interface name="org.bluez.GattCharacteristic1">
    <method name="WriteValue">
      <arg name="value" type="ay" direction="in"/><arg name="options" type="a{sv}" direction="in"/>
    </method>
    <method name="StartNotify"/>
    <method name="StopNotify"/>
    <method name="AcquireNotify">
      <arg name="options" type="a{sv}" direction="in"/>
      <arg name="fd" type="h" direction="out"/><arg name="mtu" type="q" direction="out"/>
    </method>
    <property name="UUID" type="s" access="read"/>
    <property name="Service" type="o" access="read"/>
    <property name="Flags" type="as" access="read"/>
    <property name="Notifying" type="b" access="read"/>
    <property name="NotifyAcquired" type="b" access="read"/>
  </interface>
</node>)";

constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kAdapter = "org.bluez.Adapter1";
constexpr const char* kDevice = "org.bluez.Device1";
constexpr const char* kService = "org.bluez.GattService1";
constexpr const char* kCharacteristic = "org.bluez.GattCharacteristic1";
// The only adapter; device paths start with it.
constexpr const char* kAdapterPath = "/org/bluez/hci0";

// An exported device. `is_connected` also serves as ServicesResolved, since the fake has its
// services ready as soon as the link is up.
struct DeviceObject {
  sim::Peripheral peripheral;
  bool is_connected = false;
};
struct ServiceObject {
  std::string uuid;
  // The object path of the device, a key of devices_.
  std::string device;
};
// Holds the subscription in one of three states: an open `fd` after AcquireNotify, `is_notifying`
// after StartNotify, or neither. deliver() picks the way out by them.
struct CharacteristicObject {
  std::string uuid;
  // The object path of the service, a key of services_; the device is found through it.
  std::string service;
  bool is_notifying = false;
  int fd = -1;  // our end of an acquired notification socket
  // Set while `fd` is watched for a hang-up. It holds a reference of its own besides the one of
  // the main context.
  GSource* watch = nullptr;
};

struct Pending {
  std::string characteristic;
  ble::Bytes value;
  // Counted from the moment the entry reaches the front of the outbox, not from when it was
  // queued: two entries of 100 ms leave about 100 and 200 ms after the first was queued.
  std::chrono::steady_clock::duration delay;
};

// The result is a floating reference, which the builder it is added to takes over, so callers do
// not release it.
GVariant* strings_variant(const std::vector<std::string>& texts) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
  for (const auto& text : texts) g_variant_builder_add(&builder, "s", text.c_str());
  return g_variant_builder_end(&builder);
}

}  // namespace

// Bytes 01, 00 and FF give "01 00 FF", and an empty value gives an empty string. Tests compare
// logged writes with this exact form.
std::string hex_text(const ble::Bytes& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += ' ';
    text += fmt::format("{:02X}", bytes[i]);
  }
  return text;
}

// The working half of FakeBluez, and the link that a simulated peripheral notifies through. The
// object tables belong to the fake's thread; start() fills them before that thread exists, and
// later access goes through run_sync() or a callback of the main loop.
class FakeBluez::State final : public sim::PeripheralLink {
 public:
  State(std::shared_ptr<sim::SimWorld> world, GattTable gatt, NotifyPath notify_path, std::size_t mtu)
      : world_(std::move(world)), gatt_(std::move(gatt)), notify_path_(notify_path), mtu_(mtu) {}

  void start(const std::string& bus_address);
  void stop();

  // Returns a copy made under the lock, so a test can search it while the fake goes on logging.
  std::vector<std::string> calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
  }
  // There is no way back: a method that hangs does so until the fake ends.
  void make_hang(Method method) {
    const std::lock_guard lock(mutex_);
    hangs_.insert(method);
  }

  // Runs `work` on the fake's thread and waits for it.
  void run_sync(std::function<void()> work) {
    // The promise and `work` live on the caller's stack and are used by reference, which holds
    // because this function does not return before the work is done. The main loop has to be
    // running, or about to run, or the wait would not end.
    std::promise<void> done;
    auto finished = done.get_future();
    // GLib takes a plain pointer, so the function goes on the heap and the destroy callback below
    // deletes it.
    auto* boxed = new std::function<void()>([&] {
      work();
      done.set_value();
    });
    // From another thread this queues the work on the loop. On the fake's own thread, which
    // already owns the context, GLib runs it at once, so the wait does not block on itself.
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    finished.wait();
  }

  // The peripheral's notifications leave in order, each after its delay.
  void notify(std::string characteristic, ble::Bytes value, std::chrono::steady_clock::duration delay) override {
    outbox_.push_back(Pending{std::move(characteristic), std::move(value), delay});
    // Only a value put into an empty outbox starts a timer. Later ones are picked up when the one
    // before them has left, which keeps the order even if a later delay is shorter.
    if (outbox_.size() == 1) schedule_outbox();
  }

  // Sends a value to the central the way it subscribed. Without a link, or without a subscription,
  // the value is lost, as nobody is listening. The search keeps to the connected device, because
  // several devices can have a characteristic with the same UUID.
  void deliver(const std::string& characteristic, const ble::Bytes& value) {
    if (!connected_) return;
    for (auto& [path, object] : characteristics_) {
      if (!ble::same_uuid(object.uuid, characteristic) || services_.at(object.service).device != *connected_) continue;
      // One send makes one datagram, so the central receives each value whole. The flags keep a
      // closed peer from raising SIGPIPE and a full socket from blocking the fake's thread.
      if (object.fd >= 0) {
        (void)::send(object.fd, value.data(), value.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      } else if (object.is_notifying) {
        // On this path a notification is a change of the Value property, sent as a byte array.
        emit_changed(path, kCharacteristic,
                     {{"Value", g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, value.data(), value.size(), 1)}});
      }
      return;
    }
  }

  // The link goes down from the device's side: the central sees the same signals as after a
  // Disconnect, but no call is logged. Without a link nothing happens.
  void drop_link() {
    if (connected_) end_connection(*connected_);
  }

 private:
  void record(std::string call) {
    const std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  bool hangs(Method method) {
    const std::lock_guard lock(mutex_);
    return hangs_.contains(method);
  }
  // Keeps the call unanswered until the fake ends.
  void hold(GDBusMethodInvocation* invocation) { held_.push_back(invocation); }

  // Expects an outbox that is not empty, as it reads the delay of the front entry.
  void schedule_outbox() {
    // Rounded down to whole milliseconds: 1500 µs waits 1 ms, and anything below 1 ms is sent at
    // the next idle turn of the loop.
    const auto delay_ms = std::chrono::duration_cast<std::chrono::milliseconds>(outbox_.front().delay).count();
    GSource* source = delay_ms > 0 ? g_timeout_source_new(static_cast<guint>(delay_ms)) : g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer self) -> gboolean {
          auto& state = *static_cast<State*>(self);
          const Pending next = std::move(state.outbox_.front());
          state.outbox_.pop_front();
          state.deliver(next.characteristic, next.value);
          if (!state.outbox_.empty()) state.schedule_outbox();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    // Attaching gives the context its own reference, so ours can go right away.
    g_source_attach(source, context_);
    g_source_unref(source);
  }

  // Sends PropertiesChanged to everyone on the bus. The builder takes over the floating values in
  // `changed`, so callers create them in place and do not release them.
  void emit_changed(const std::string& path, const char* interface,
                    std::initializer_list<std::pair<const char*, GVariant*>> changed) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    for (const auto& [name, value] : changed) g_variant_builder_add(&builder, "{sv}", name, value);
    // The null for the last "as" stands for an empty list of invalidated properties.
    g_dbus_connection_emit_signal(bus_, nullptr, path.c_str(), "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                  g_variant_new("(sa{sv}as)", interface, &builder, nullptr), nullptr);
  }

  // Builds the current properties of one object from the tables, so nothing has to be kept in step
  // with them. The path must be in the table of its interface, or at() throws. The result is
  // floating: the caller puts it into a builder or sinks it.
  GVariant* properties_of(const std::string& path, const std::string& interface) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    const auto add = [&](const char* name, GVariant* value) { g_variant_builder_add(&builder, "{sv}", name, value); };
    if (interface == kAdapter) {
      add("Address", g_variant_new_string("00:1A:7D:DA:71:13"));
      add("Powered", g_variant_new_boolean(TRUE));
      add("Discovering", g_variant_new_boolean(is_discovering_));
    } else if (interface == kDevice) {
      const auto& device = devices_.at(path);
      add("Address", g_variant_new_string(device.peripheral.address.c_str()));
      // Name and RSSI are left out when there is nothing to tell, so a central has to cope with
      // their absence. RSSI comes from the first cycle alone: a list starting with -71 reports
      // -71, and one starting with an empty entry reports none.
      if (!device.peripheral.name.empty()) add("Name", g_variant_new_string(device.peripheral.name.c_str()));
      if (!device.peripheral.rssi_by_cycle.empty() && device.peripheral.rssi_by_cycle.front()) {
        add("RSSI", g_variant_new_int16(*device.peripheral.rssi_by_cycle.front()));
      }
      std::vector<std::string> uuids;
      // Peripherals may spell their UUIDs in different ways; on the bus they appear in one form.
      for (const auto& uuid : device.peripheral.services) uuids.push_back(ble::canonical_uuid(uuid));
      add("UUIDs", strings_variant(uuids));
      add("Connected", g_variant_new_boolean(device.is_connected));
      add("ServicesResolved", g_variant_new_boolean(device.is_connected));
      add("Paired", g_variant_new_boolean(FALSE));
      add("Adapter", g_variant_new_object_path(kAdapterPath));
    } else if (interface == kService) {
      const auto& service = services_.at(path);
      add("UUID", g_variant_new_string(ble::canonical_uuid(service.uuid).c_str()));
      add("Device", g_variant_new_object_path(service.device.c_str()));
      add("Primary", g_variant_new_boolean(TRUE));
    } else if (interface == kCharacteristic) {
      const auto& characteristic = characteristics_.at(path);
      add("UUID", g_variant_new_string(ble::canonical_uuid(characteristic.uuid).c_str()));
      add("Service", g_variant_new_object_path(characteristic.service.c_str()));
      add("Flags", strings_variant({"write-without-response", "write", "notify"}));
      // Both kinds of subscription count as notifying.
      add("Notifying", g_variant_new_boolean(characteristic.is_notifying || characteristic.fd >= 0));
      // Present only where AcquireNotify is offered.
      if (notify_path_ == NotifyPath::Acquire) add("NotifyAcquired", g_variant_new_boolean(characteristic.fd >= 0));
    }
    return g_variant_builder_end(&builder);
  }

  // The nested answer to GetManagedObjects: path, then interface, then properties. Each object has
  // one interface here. The "@" in the formats marks a value that is already built, and the outer
  // tuple is there because a D-Bus reply is always a tuple.
  GVariant* managed_objects() {
    GVariantBuilder objects;
    g_variant_builder_init(&objects, G_VARIANT_TYPE("a{oa{sa{sv}}}"));
    const auto add = [&](const std::string& path, const char* interface) {
      GVariantBuilder interfaces;
      g_variant_builder_init(&interfaces, G_VARIANT_TYPE("a{sa{sv}}"));
      g_variant_builder_add(&interfaces, "{s@a{sv}}", interface, properties_of(path, interface));
      g_variant_builder_add(&objects, "{o@a{sa{sv}}}", path.c_str(), g_variant_builder_end(&interfaces));
    };
    add(kAdapterPath, kAdapter);
    for (const auto& [path, device] : devices_) add(path, kDevice);
    for (const auto& [path, service] : services_) add(path, kService);
    for (const auto& [path, characteristic] : characteristics_) add(path, kCharacteristic);
    return g_variant_new("(@a{oa{sa{sv}}})", g_variant_builder_end(&objects));
  }

  // Ends a subscription from the fake's side. A characteristic without one is left as it is, so
  // this may be called for all of them.
  void close_notify(CharacteristicObject& characteristic) {
    if (characteristic.watch != nullptr) {
      // The watch goes before the descriptor: the loop must not poll a closed descriptor, and
      // closing our end must not be logged as NotifyClosed, which stands for the central closing
      // its own.
      g_source_destroy(characteristic.watch);
      g_source_unref(characteristic.watch);
      characteristic.watch = nullptr;
    }
    if (characteristic.fd >= 0) ::close(std::exchange(characteristic.fd, -1));
    characteristic.is_notifying = false;
  }

  // BlueZ ends both kinds of notification when the link goes down.
  void end_connection(const std::string path) {  // a copy: it may be connected_ itself
    auto& device = devices_.at(path);
    // Ending a link twice would tell the peripheral twice and send the signals again.
    if (!device.is_connected) return;
    device.is_connected = false;
    if (connected_ == path) connected_.reset();
    outbox_.clear();
    for (auto& [char_path, characteristic] : characteristics_) {
      // Closing our end of an acquired socket shows the central the end of its subscription.
      if (services_.at(characteristic.service).device == path) close_notify(characteristic);
    }
    device.peripheral.gatt->on_disconnect();
    // Sent after the tables have changed, so a central that reads the properties on this signal
    // finds them agreeing with it.
    emit_changed(path, kDevice, {{"Connected", g_variant_new_boolean(FALSE)},
                                 {"ServicesResolved", g_variant_new_boolean(FALSE)}});
  }

  // GDBus calls a plain function; `self` is the pointer given at registration.
  static void on_method(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                        const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    static_cast<State*>(self)->handle(path, interface, method, parameters, invocation);
  }
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                                   const gchar* name, GError** error, gpointer self) {
    auto& state = *static_cast<State*>(self);
    // The built dictionary is floating, so it is sunk here and released below. The lookup returns
    // a reference of its own, which stays valid after that and passes to GDBus.
    GVariant* all = g_variant_ref_sink(state.properties_of(path, interface));
    GVariant* value = g_variant_lookup_value(all, name, nullptr);
    g_variant_unref(all);
    // GDBus expects an error whenever a getter returns null, for example for RSSI on a device
    // without a reading.
    if (value == nullptr) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "No such property %s", name);
    return value;
  }

  void handle(const std::string& path, const std::string& interface, const std::string& method, GVariant* parameters,
              GDBusMethodInvocation* invocation);

  void export_object(const std::string& path, const char* interface) {
    // Static because GDBus keeps the pointer for as long as the object is registered.
    static const GDBusInterfaceVTable vtable = {&State::on_method, &State::on_get_property, nullptr, {}};
    GDBusInterfaceInfo* info = g_dbus_node_info_lookup_interface(node_, interface);
    // GDBus delivers calls in the context that is the thread's default at this moment. start() and
    // the fake's thread both push context_ first, and that is what brings the handlers onto the
    // fake's thread.
    const guint id = g_dbus_connection_register_object(bus_, path.c_str(), info, &vtable, this, nullptr, nullptr);
    // An id of 0 means that nothing was registered, so there is nothing for stop() to undo.
    if (id != 0) registrations_.push_back(id);
  }

 public:
  // Exports a device with its GATT objects; `announce` sends InterfacesAdded for each.
  void add_device(const sim::Peripheral& peripheral, bool announce) {
    std::string name = peripheral.address;
    // A D-Bus object path may not contain colons.
    std::replace(name.begin(), name.end(), ':', '_');
    const std::string device = std::string(kAdapterPath) + "/dev_" + name;
    // The tables are filled before anything is exported, because the property getters look the
    // path up in them.
    devices_[device] = DeviceObject{peripheral, false};
    std::vector<std::pair<std::string, const char*>> added = {{device, kDevice}};
    for (const auto& advertised : peripheral.services) {
      const auto table = std::find_if(gatt_.begin(), gatt_.end(),
                                      [&](const auto& entry) { return ble::same_uuid(entry.first, advertised); });
      // A service that is advertised but not in the table still appears in the device's UUIDs,
      // without GATT objects of its own.
      if (table == gatt_.end()) continue;
      // Services and characteristics share one counter: the first service ends in service0001, its
      // two characteristics in char0002 and char0003, and the next service in service0004. No two
      // paths can meet.
      const std::string service = fmt::format("{}/service{:04x}", device, ++number_);
      services_[service] = ServiceObject{table->first, device};
      added.emplace_back(service, kService);
      for (const auto& characteristic : table->second) {
        const std::string path = fmt::format("{}/char{:04x}", service, ++number_);
        characteristics_[path] = CharacteristicObject{characteristic, service};
        added.emplace_back(path, kCharacteristic);
      }
    }
    // Parents come before their children, and each object is exported before it is announced, so a
    // central that reacts to the signal at once finds it there.
    for (const auto& [path, interface] : added) {
      export_object(path, interface);
      // At start nobody is told: the name is not owned yet, and a central learns of these objects
      // from GetManagedObjects.
      if (!announce) continue;
      GVariantBuilder interfaces;
      g_variant_builder_init(&interfaces, G_VARIANT_TYPE("a{sa{sv}}"));
      g_variant_builder_add(&interfaces, "{s@a{sv}}", interface, properties_of(path, interface));
      g_dbus_connection_emit_signal(bus_, nullptr, "/", kObjectManager, "InterfacesAdded",
                                    g_variant_new("(o@a{sa{sv}})", path.c_str(), g_variant_builder_end(&interfaces)),
                                    nullptr);
    }
  }

 private:

  // Notices when the central closes its end of an acquired socket. It expects `fd` to be open and
  // on the fake's side of the pair.
  void watch_acquired(const std::string& path) {
    auto& characteristic = characteristics_.at(path);
    characteristic.watch = g_unix_fd_source_new(characteristic.fd, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR));
    // Holds the path instead of a reference to the table entry, so the entry is looked up when the
    // hang-up comes.
    struct Watched {
      State* state;
      std::string path;
    };
    g_source_set_callback(
        characteristic.watch,
        G_SOURCE_FUNC(+[](gint, GIOCondition, gpointer data) -> gboolean {
          auto& watched = *static_cast<Watched*>(data);
          auto& object = watched.state->characteristics_.at(watched.path);
          // The central closed its end: that is its unsubscribe.
          watched.state->record("NotifyClosed " + object.uuid);
          const std::string device = watched.state->services_.at(object.service).device;
          watched.state->devices_.at(device).peripheral.gatt->on_unsubscribe(object.uuid);
          // Drops our own reference; returning G_SOURCE_REMOVE drops that of the context. The
          // cleared pointer keeps close_notify() from touching the source again.
          g_source_unref(object.watch);
          object.watch = nullptr;
          ::close(std::exchange(object.fd, -1));
          return G_SOURCE_REMOVE;
        }),
        new Watched{this, path}, [](gpointer data) { delete static_cast<Watched*>(data); });
    // Unlike in schedule_outbox(), the reference from creation is kept, because close_notify() may
    // have to destroy the source before it fires.
    g_source_attach(characteristic.watch, context_);
  }

  std::shared_ptr<sim::SimWorld> world_;
  GattTable gatt_;
  NotifyPath notify_path_;
  std::size_t mtu_;

  // start() creates these GLib objects and stop() releases them. They stay null if start() fails
  // before reaching them, and stop() goes by that.
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  std::vector<guint> registrations_;
  std::thread thread_;

  // On the fake's thread only.
  std::map<std::string, DeviceObject> devices_;
  // Services and characteristics are keyed by object path, like the devices.
  std::map<std::string, ServiceObject> services_;
  std::map<std::string, CharacteristicObject> characteristics_;
  // The path of the device whose link carries the notifications: set by Connect, and empty again
  // once that connection ends.
  std::optional<std::string> connected_;
  bool is_discovering_ = false;
  std::size_t number_ = 0;
  std::deque<Pending> outbox_;
  // GDBus invocations belong to whoever has to answer them, so stop() answers the ones kept here.
  std::vector<GDBusMethodInvocation*> held_;

  // Mutable so that calls() can lock it and stay const.
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::set<Method> hangs_;
};

// Answers one method call. Each call is either answered once, which hands the invocation back to
// GDBus, or put aside by hold(). GDBus has checked the method and its argument types against the
// introspection text, so the last branch of each interface need not deal with unknown names. Calls
// to a device, and those a connected characteristic takes, are logged before the hang check, so a
// test also sees the ones that are never answered.
void FakeBluez::State::handle(const std::string& path, const std::string& interface, const std::string& method,
                              GVariant* parameters, GDBusMethodInvocation* invocation) {
  const auto fail = [&](const char* name, const std::string& text) {
    g_dbus_method_invocation_return_dbus_error(invocation, name, text.c_str());
  };
  if (interface == kObjectManager) {
    g_dbus_method_invocation_return_value(invocation, managed_objects());
  } else if (interface == kAdapter) {
    record(method);
    // Setting a filter is logged and accepted, but filters nothing.
    if (method == "StartDiscovery" || method == "StopDiscovery") {
      is_discovering_ = method == "StartDiscovery";
      emit_changed(kAdapterPath, kAdapter, {{"Discovering", g_variant_new_boolean(is_discovering_)}});
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (interface == kDevice) {
    auto& device = devices_.at(path);
    record(method + " " + device.peripheral.address);
    // A call that hangs changes nothing: a held Connect leaves the device disconnected and sends
    // no signal.
    if (hangs(method == "Connect" ? Method::Connect : Method::Disconnect)) return hold(invocation);
    if (method == "Connect") {
      // Connecting again to a connected device succeeds without new signals.
      if (!device.is_connected) {
        device.is_connected = true;
        connected_ = path;
        // The peripheral learns of the link before the central does, so it is ready for the first
        // write.
        device.peripheral.gatt->on_connect(*this);
        // Two signals in this order, both before the reply: the link is up first, and its services
        // are known after that.
        emit_changed(path, kDevice, {{"Connected", g_variant_new_boolean(TRUE)}});
        emit_changed(path, kDevice, {{"ServicesResolved", g_variant_new_boolean(TRUE)}});
      }
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else {
      if (!device.is_connected) return fail("org.bluez.Error.NotConnected", "Not Connected");
      end_connection(path);
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  } else if (interface == kCharacteristic) {
    auto& characteristic = characteristics_.at(path);
    const auto& service = services_.at(characteristic.service);
    auto& device = devices_.at(service.device);
    // Without a link no GATT call goes through, whatever the method.
    if (!device.is_connected) return fail("org.bluez.Error.Failed", "Not connected");
    if (method == "WriteValue") {
      GVariant* bytes = g_variant_get_child_value(parameters, 0);
      gsize length = 0;
      const auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes, &length, 1));
      // Copied because `data` points into `bytes`, which is released on the next line.
      const ble::Bytes value(data, data + length);
      g_variant_unref(bytes);
      record("WriteValue " + characteristic.uuid + " " + hex_text(value));
      if (hangs(Method::WriteValue)) return hold(invocation);
      // The peripheral may answer from inside this call. Its notifications go to the outbox and
      // leave after this handler has returned, so the reply to the write is sent first.
      auto written = device.peripheral.gatt->on_write(characteristic.uuid, service.uuid, value, *this);
      if (!written) return fail("org.bluez.Error.Failed", written.error().text);
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (method == "AcquireNotify" || method == "StartNotify") {
      record(method + " " + characteristic.uuid);
      if (hangs(Method::Subscribe)) return hold(invocation);
      // Plays a BlueZ that does not offer AcquireNotify, which leaves the central StartNotify.
      if (method == "AcquireNotify" && notify_path_ != NotifyPath::Acquire) {
        return fail("org.bluez.Error.NotSupported", "Operation is not supported");
      }
      // One holder at a time: while a socket is out, neither kind of subscription is granted.
      if (characteristic.fd >= 0) return fail("org.bluez.Error.NotPermitted", "Notify acquired");
      // The peripheral can refuse before any state has changed or a socket exists.
      auto accepted = device.peripheral.gatt->on_subscribe(characteristic.uuid, service.uuid);
      if (!accepted) return fail("org.bluez.Error.Failed", accepted.error().text);
      if (method == "StartNotify") {
        characteristic.is_notifying = true;
        emit_changed(path, kCharacteristic, {{"Notifying", g_variant_new_boolean(TRUE)}});
        return g_dbus_method_invocation_return_value(invocation, nullptr);
      }
      int pair[2] = {-1, -1};
      // SOCK_SEQPACKET keeps the borders between messages, so one notification is one read for the
      // central, and it reports a hang-up when the other end closes.
      if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        return fail("org.bluez.Error.Failed", "socketpair failed");
      }
      // Our end is stored first, because watch_acquired() reads it from the table.
      characteristic.fd = pair[0];
      watch_acquired(path);
      GUnixFDList* fds = g_unix_fd_list_new_from_array(&pair[1], 1);  // takes the descriptor
      // "h" carries an index into the descriptor list, not a descriptor: 0 is the first and only
      // entry.
      g_dbus_method_invocation_return_value_with_unix_fd_list(
          invocation, g_variant_new("(hq)", 0, static_cast<guint16>(mtu_)), fds);
      // Lets go of our share in the central's end. Were it kept open here, the central's close
      // would not show as a hang-up.
      g_object_unref(fds);
    } else if (method == "StopNotify") {
      record(method + " " + characteristic.uuid);
      if (hangs(Method::StopNotify)) return hold(invocation);
      characteristic.is_notifying = false;
      (void)device.peripheral.gatt->on_unsubscribe(characteristic.uuid);
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }
}

// Brings the fake up in the calling thread and starts its own thread last. If it throws, whatever
// was made so far stays in the fields for stop() to release.
void FakeBluez::State::start(const std::string& bus_address) {
  // A context of its own keeps the fake apart from other GLib code in the process, such as the
  // central under test.
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  // The connection and the objects registered below take the thread's default context, so it has
  // to be in place before them and removed on each way out.
  g_main_context_push_thread_default(context_);
  GError* error = nullptr;
  // A private connection instead of the shared one of the process: stop() can close it, and
  // several fakes can run on different buses.
  bus_ = g_dbus_connection_new_for_address_sync(
      bus_address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (bus_ == nullptr) {
    g_main_context_pop_thread_default(context_);
    const std::string text = error->message;
    g_error_free(error);
    throw std::runtime_error("the fake BlueZ cannot reach the bus: " + text);
  }
  node_ = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  export_object("/", kObjectManager);
  export_object(kAdapterPath, kAdapter);
  for (const auto& peripheral : world_->peripherals()) {
    // Peripherals out of range at the start get no object.
    if (peripheral.is_in_range) add_device(peripheral, false);
  }
  // The name is requested after the objects are in place, so whoever sees org.bluez appear finds
  // them complete. Calls that arrive before the loop runs wait in context_. In D-Bus terms flag 4
  // means not to queue behind another owner.
  GVariant* owned = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", "org.bluez", 4u),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  // Stays 0 if the call fails. 1 is the D-Bus answer for having become the primary owner, so any
  // other value is refused below.
  guint32 reply = 0;
  if (owned != nullptr) {
    g_variant_get(owned, "(u)", &reply);
    g_variant_unref(owned);
  }
  g_main_context_pop_thread_default(context_);
  if (reply != 1) throw std::runtime_error("the fake BlueZ could not own org.bluez");
  // The new thread pushes the context too, because add_device() registers objects from there later
  // on.
  thread_ = std::thread([context = context_, loop = loop_] {
    g_main_context_push_thread_default(context);
    g_main_loop_run(loop);
    g_main_context_pop_thread_default(context);
  });
}

// Undoes start() step by step and copes with one that stopped halfway. It releases the pointers
// without clearing them, so it is meant to run once for each fake.
void FakeBluez::State::stop() {
  if (thread_.joinable()) {
    // The tables belong to the fake's thread, so the clearing up is done there. Quitting from
    // inside the loop also makes sure that the loop had begun; a quit before that would have no
    // effect.
    run_sync([this] {
      for (auto& [path, characteristic] : characteristics_) close_notify(characteristic);
      for (GDBusMethodInvocation* invocation : held_) {
        // Gives callers that still wait an answer, and GDBus its invocation back.
        g_dbus_method_invocation_return_dbus_error(invocation, "org.bluez.Error.Failed", "The fake ended");
      }
      held_.clear();
      g_main_loop_quit(loop_);
    });
    thread_.join();
  }
  if (bus_ != nullptr) {
    // The thread has ended, so no handler of ours is running while the objects are taken away.
    for (const guint id : registrations_) g_dbus_connection_unregister_object(bus_, id);
    // Pushes the last replies and signals out before the connection closes.
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
  }
  // Released after the objects are gone, since their registrations use its interface descriptions.
  if (node_ != nullptr) g_dbus_node_info_unref(node_);
  if (loop_ != nullptr) g_main_loop_unref(loop_);
  if (context_ != nullptr) g_main_context_unref(context_);
}

FakeBluez::FakeBluez(const std::string& bus_address, std::shared_ptr<sim::SimWorld> world, GattTable gatt,
                     NotifyPath notify_path, std::size_t mtu)
    : state_(std::make_unique<State>(std::move(world), std::move(gatt), notify_path, mtu)) {
  try {
    state_->start(bus_address);
  } catch (...) {
    // When a constructor throws, the destructor does not run, so this is the one place to release
    // what start() had made.
    state_->stop();
    throw;
  }
}

FakeBluez::~FakeBluez() { state_->stop(); }

std::vector<std::string> FakeBluez::calls() const { return state_->calls(); }

void FakeBluez::make_hang(Method method) { state_->make_hang(method); }

// Returns once the objects are exported and their signals handed to the connection. The central
// may still have to process them.
void FakeBluez::add(sim::Peripheral peripheral) {
  state_->run_sync([&] { state_->add_device(peripheral, true); });
}

// Sends at once on the fake's thread and passes by the outbox, so it does not wait behind a
// peripheral's delayed values.
void FakeBluez::notify(const std::string& characteristic, ble::Bytes value) {
  state_->run_sync([&] { state_->deliver(characteristic, value); });
}

// Returns after the subscriptions are closed and the disconnect signal is on its way.
void FakeBluez::drop_link() {
  state_->run_sync([&] { state_->drop_link(); });
}

}  // namespace benthorix::computers::bluez::fake
