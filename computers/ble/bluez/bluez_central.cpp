/*
 * Drives Bluetooth LE devices through BlueZ's D-Bus interface. A thread with its own GLib loop
 * receives signals and answers and keeps a cache of BlueZ's objects, from which lookups, scans and
 * state checks are served. The operations are coroutines: where BlueZ must act, they hand a call
 * to that thread and resume with its answer or a time-out. One mutex guards the cache, the
 * connection and the scan state, and it is not held while a coroutine waits. Connections and scans
 * are numbered, so that work finishing late can see it has been overtaken.
 */
#include "computers/ble/bluez/bluez_central.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <glib-unix.h>

#include "computers/ble/background_task.hpp"
#include "computers/ble/bluez/gvariant_read.hpp"
#include "computers/ble/uuid.hpp"
#include "shell/core/log/logger.hpp"
#include "shell/core/runtime/suspension.hpp"

namespace benthorix::computers::bluez {
namespace {

using namespace std::chrono_literals;
using ble::BleError;
using ble::BleResult;

constexpr std::string_view kTarget = "benthorix_lib::ble";
constexpr const char* kBluez = "org.bluez";
constexpr const char* kAdapter = "org.bluez.Adapter1";
constexpr const char* kDevice = "org.bluez.Device1";
constexpr const char* kService = "org.bluez.GattService1";
constexpr const char* kCharacteristic = "org.bluez.GattCharacteristic1";
constexpr const char* kSwitchedOff = "Bluetooth is switched off; switch it on and try again";
constexpr const char* kUnavailable = "Bluetooth is unavailable on this device";

BleResult<> fail(std::string text) { return std::unexpected(BleError{std::move(text)}); }
BleError not_connected() { return BleError{"No device is connected"}; }

// Lets a unique_ptr own a GError, so that every early return frees it. An Error may hold null,
// which is why its message is read only after a test.
struct ErrorFree {
  void operator()(GError* error) const {
    if (error != nullptr) g_error_free(error);
  }
};
using Error = std::unique_ptr<GError, ErrorFree>;

// The answer of one D-Bus call.
struct Reply {
  Variant value;
  std::vector<int> fds;  // descriptors passed with the answer, owned by the receiver
  bool is_error = false;
  // Set when the call's own bound ran out, so that callers can word a time-out differently from a
  // refusal by BlueZ. is_error is set as well in that case.
  bool timed_out = false;
  std::string error_name;  // the remote error's D-Bus name, when it has one
  std::string error_text;
};

// Takes over all three arguments: the value goes into the reply, the descriptor list is emptied
// and released, and the error is freed on return. Callers look at is_error first, because a failed
// call has no value.
Reply reply_from(GVariant* value, GUnixFDList* fds, GError* raw_error) {
  Reply reply;
  reply.value = Variant(value);
  if (fds != nullptr) {
    gint count = 0;
    // Stealing takes the descriptors out of the list, so releasing the list afterwards closes none
    // of them. Only the array that carried them is freed here.
    gint* stolen = g_unix_fd_list_steal_fds(fds, &count);
    for (gint i = 0; i < count; ++i) reply.fds.push_back(stolen[i]);
    g_free(stolen);
    g_object_unref(fds);
  }
  if (raw_error != nullptr) {
    Error error(raw_error);
    reply.is_error = true;
    reply.timed_out = g_error_matches(raw_error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    // The name must be read before the strip below, because GDBus can carry it as a prefix of the
    // message. For example, "GDBus.Error:org.bluez.Error.Failed: busy" gives the name
    // org.bluez.Error.Failed and, once stripped, the text "busy".
    if (gchar* name = g_dbus_error_get_remote_error(raw_error)) {
      reply.error_name = name;
      g_free(name);
    }
    g_dbus_error_strip_remote_error(raw_error);
    reply.error_text = raw_error->message != nullptr ? raw_error->message : "";
  }
  return reply;
}

// Path -> interface -> properties: BlueZ's objects as its signals described them.
using Objects = std::map<std::string, std::map<std::string, Properties>>;

// Merges one object's interfaces into the map, creating the entries for path and interface on
// first sight. A value of another type is ignored, since reading it with the format string below
// would be an error in the use of GLib.
void add_interfaces(Objects& objects, const std::string& path, GVariant* interfaces) {
  if (!g_variant_is_of_type(interfaces, G_VARIANT_TYPE("a{sa{sv}}"))) return;
  GVariantIter iter;
  g_variant_iter_init(&iter, interfaces);
  const gchar* name = nullptr;
  GVariant* properties = nullptr;
  // The name is borrowed from the container, but the properties arrive as a new reference on each
  // turn, which held gives back before the next one.
  while (g_variant_iter_next(&iter, "{&s@a{sv}}", &name, &properties)) {
    const Variant held(properties);
    merge_properties(properties, objects[path][name]);
  }
}

// True only for paths strictly below the parent. With the parent /org/bluez/hci0,
// /org/bluez/hci0/dev_A passes, while /org/bluez/hci01 fails because the character after the
// prefix is 1 and not a slash. The parent itself fails on its length.
bool is_under(const std::string& path, const std::string& parent) {
  return path.size() > parent.size() && path.compare(0, parent.size(), parent) == 0 && path[parent.size()] == '/';
}

void close_fd(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

class BluezCentralImpl;

// A descriptor from AcquireNotify and its watch on the GLib context.
struct FdWatch {
  // Does not own the central, so a watch cannot keep it alive. The central's destructor releases
  // the watches of its current connection.
  BluezCentralImpl* central = nullptr;
  // The id of the connection the subscription was made on. on_readable compares it, so that data
  // from an earlier connection's descriptor reaches no handler of the present one.
  std::uint64_t connection = 0;
  std::string key;  // the canonical characteristic UUID
  int fd = -1;
  std::size_t mtu = 0;
  // Belongs to the GLib thread while that runs. It is null until the watch is attached and again
  // after its release.
  GSource* source = nullptr;
};

struct Subscription {
  std::string path;  // the characteristic's object
  // Shared, so that a callback can copy it under the lock and call it after unlocking, even if the
  // subscription is replaced or removed in between.
  std::shared_ptr<ble::NotificationHandler> handler;
  std::shared_ptr<FdWatch> watch;  // set when notifications come through AcquireNotify
};

struct Connection {
  // Taken from a counter that starts at 1. A reconnect to the same device has the same path but
  // another id, which is how subscribe notices that its connection changed during a wait.
  std::uint64_t id = 0;
  std::string path;
  std::string address;
  std::map<std::string, Subscription> subscriptions;  // by canonical characteristic UUID
};

// Where a characteristic lives and which of the two ways of notifying it offers; subscribe picks
// AcquireNotify when can_acquire is set and StartNotify otherwise.
struct FoundCharacteristic {
  std::string path;
  bool can_acquire = false;
};

// Must be owned by a shared_ptr, because discover hands weak_from_this to the scan. start has to
// succeed before any operation is used: the others rely on the context, the bus and the adapter
// path it sets.
class BluezCentralImpl final : public BluezCentral, public std::enable_shared_from_this<BluezCentralImpl> {
 public:
  BluezCentralImpl(asio::any_io_executor executor, std::shared_ptr<shell::Clock> clock, BluezOptions options)
      : executor_(std::move(executor)), clock_(std::move(clock)), options_(std::move(options)) {}

  // Takes things down in the order of their use: the loop thread, the descriptors with their
  // sources, the bus, then loop and context. A start that failed half way leaves some of them
  // unset, hence the tests.
  ~BluezCentralImpl() override {
    // Quit from inside the loop: a quit before the thread's loop has started would be lost.
    if (thread_.joinable()) on_glib([loop = loop_] { g_main_loop_quit(loop); });
    if (thread_.joinable()) {
      if (thread_.get_id() == std::this_thread::get_id()) {
        // The last owner may let go inside a callback on the GLib thread. A thread cannot join
        // itself, so it is detached and ends once the callback returns to the loop that was told
        // to quit.
        thread_.detach();
      } else {
        thread_.join();
      }
    }
    std::optional<Connection> ended;
    {
      const std::lock_guard lock(mutex_);
      ended = std::exchange(connection_, std::nullopt);
    }
    if (ended) {
      // Called directly and not through on_glib, because the loop that would run posted work has
      // ended or is ending.
      for (auto& [key, subscription] : ended->subscriptions) release_watch_now(subscription.watch);
    }
    if (bus_ != nullptr) {
      for (const guint id : signal_ids_) g_dbus_connection_signal_unsubscribe(bus_, id);
      g_object_unref(bus_);
    }
    if (loop_ != nullptr) g_main_loop_unref(loop_);
    if (context_ != nullptr) g_main_context_unref(context_);
  }

  std::expected<void, std::string> start();

  // Answers from our own connection, not from BlueZ's Connected property. A device that another
  // program connected counts only once connect has taken it over.
  bool is_connected() override {
    const std::lock_guard lock(mutex_);
    return connection_.has_value();
  }

  BleResult<ble::DeviceRecord> connected_device() override {
    const std::lock_guard lock(mutex_);
    if (!connection_) return std::unexpected(not_connected());
    const auto object = objects_.find(connection_->path);
    ble::DeviceRecord record;
    // The cache may lack the device for a moment. The record then keeps its defaults, and only the
    // address and the connected flag below are filled in.
    if (object != objects_.end()) {
      if (const auto device = object->second.find(kDevice); device != object->second.end()) {
        record = record_of(device->second);
      }
    }
    record.address = connection_->address;
    record.is_connected = true;
    return record;
  }

  void settle() override {
    struct Done {
      std::mutex mutex;
      std::condition_variable cv;
      bool is_done = false;
    };
    // This frame and a heap box share Done. The box travels through both callbacks and is deleted
    // with the idle source, so an answer that comes after the wait gave up still finds a live
    // object. Do not call settle on the GLib thread: the wait would block the loop that has to set
    // the flag.
    auto done = std::make_shared<Done>();
    auto* boxed = new std::shared_ptr<Done>(done);
    on_glib([this, boxed] {
      // BlueZ's answer comes after every signal it sent before it; an idle of low priority then
      // runs after their dispatch on this context.
      g_dbus_connection_call(
          bus_, kBluez, "/", "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
          bound_ms(options_.call_bound), nullptr,
          [](GObject* source, GAsyncResult* result, gpointer data) {
            GError* error = nullptr;
            GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            // A failed ping counts as well as a good one, since only its place in the order of
            // messages matters.
            if (answer != nullptr) g_variant_unref(answer);
            if (error != nullptr) g_error_free(error);
            GSource* idle = g_idle_source_new();
            g_source_set_priority(idle, G_PRIORITY_LOW);
            g_source_set_callback(
                idle,
                [](gpointer inner) -> gboolean {
                  auto& finished = **static_cast<std::shared_ptr<Done>*>(inner);
                  const std::lock_guard lock(finished.mutex);
                  finished.is_done = true;
                  finished.cv.notify_all();
                  return G_SOURCE_REMOVE;
                },
                data, [](gpointer inner) { delete static_cast<std::shared_ptr<Done>*>(inner); });
            g_source_attach(idle, g_main_context_get_thread_default());
            g_source_unref(idle);
          },
          boxed);
    });
    // Bounded, so a reply lost on a loaded machine fails the waiting test instead of hanging it.
    std::unique_lock lock(done->mutex);
    done->cv.wait_for(lock, std::chrono::seconds(30), [&] { return done->is_done; });
  }

  asio::awaitable<BleResult<>> discover(std::optional<ble::Sender<ble::DeviceList>> sender, std::uint64_t duration_ms,
                                        ble::ScanFilter filter, bool allow_ibeacons) override;
  asio::awaitable<BleResult<>> stop_discovery() override;
  asio::awaitable<BleResult<>> connect(std::string address) override;
  asio::awaitable<BleResult<>> disconnect() override;
  asio::awaitable<BleResult<>> write(std::string characteristic, std::string service, ble::Bytes value,
                                     ble::WriteKind kind) override;
  asio::awaitable<BleResult<>> subscribe(std::string characteristic, std::string service,
                                         ble::NotificationHandler handler) override;
  asio::awaitable<BleResult<>> unsubscribe(std::string characteristic) override;

  ble::DeviceList listed(const ble::ScanFilter& filter);
  // After a scan's end: stops BlueZ's discovery unless a later scan has started meanwhile.
  void end_scan(std::uint64_t scan);
  // Reads one notification from an acquired descriptor; false once the channel has ended.
  bool on_readable(FdWatch& watch, GIOCondition condition);

 private:
  static int bound_ms(std::chrono::milliseconds bound) {
    // GDBus takes an int in which -1 means its default time-out, so the bound is kept between 1 ms
    // and one hour: 0 or a negative bound becomes 1, and 7,200,000 becomes 3,600,000.
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(bound.count(), 1, 3'600'000));
  }

  // Runs `work` on the GLib thread (at once when called there).
  void on_glib(std::function<void()> work) {
    // GLib passes a single pointer, so the function is boxed and deleted by the destroy callback
    // after it ran. From another thread the work runs later, so it must own what it captures or
    // capture what outlives it. On the GLib thread it runs before this returns, so work posted
    // with mutex_ held must not lock mutex_.
    auto* boxed = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  // One method call to BlueZ, answered within `bound`; `parameters` may be floating.
  asio::awaitable<Reply> call(std::string path, std::string interface, std::string method, GVariant* parameters,
                              std::chrono::milliseconds bound);

  // Copies what BlueZ has told about a device; a property that is missing becomes an empty or
  // false value and is no error. An empty address therefore means that none was announced, and
  // listed skips such a record.
  static ble::DeviceRecord record_of(const Properties& device) {
    ble::DeviceRecord record;
    record.address = read_string(device, "Address").value_or("");
    record.name = read_string(device, "Name").value_or("");
    record.rssi = read_int16(device, "RSSI");
    record.is_connected = read_bool(device, "Connected").value_or(false);
    record.is_bonded = read_bool(device, "Paired").value_or(false);
    record.manufacturer_data = read_manufacturer_data(device, "ManufacturerData");
    record.service_data = read_service_data(device, "ServiceData");
    record.services = read_strings(device, "UUIDs").value_or(std::vector<std::string>{});
    return record;
  }

  // The switched-off or unavailable text when the adapter cannot be used now; under the lock.
  std::optional<std::string> adapter_problem_locked() const {
    const auto object = objects_.find(adapter_path_);
    if (object == objects_.end()) return kUnavailable;
    const auto adapter = object->second.find(kAdapter);
    if (adapter == object->second.end()) return kUnavailable;
    // A missing Powered property counts as switched off. A missing adapter object is the other
    // case, which also applies after BlueZ has gone away and the cache was cleared.
    if (!read_bool(adapter->second, "Powered").value_or(false)) return kSwitchedOff;
    return std::nullopt;
  }
  std::optional<std::string> adapter_problem() const {
    const std::lock_guard lock(mutex_);
    return adapter_problem_locked();
  }

  // Finds the object of an address among the devices of the chosen adapter only, so the same
  // device seen by a second adapter is not picked. The comparison is exact, letter case included;
  // the address should come from a record of listed.
  std::optional<std::string> device_path_of(const std::string& address) const {
    const std::lock_guard lock(mutex_);
    for (const auto& [path, interfaces] : objects_) {
      if (!is_under(path, adapter_path_)) continue;
      const auto device = interfaces.find(kDevice);
      if (device == interfaces.end()) continue;
      if (read_string(device->second, "Address") == address) return path;
    }
    return std::nullopt;
  }

  struct DeviceState {
    bool exists = false;
    bool is_connected = false;
    bool is_resolved = false;
  };
  // A snapshot from the cache, which signals may change right after it is returned. A missing
  // object gives exists as false, which connect_once treats as the device having gone away and not
  // as a device still resolving.
  DeviceState device_state(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    const auto object = objects_.find(path);
    if (object == objects_.end()) return {};
    const auto device = object->second.find(kDevice);
    if (device == object->second.end()) return {};
    return DeviceState{true, read_bool(device->second, "Connected").value_or(false),
                       read_bool(device->second, "ServicesResolved").value_or(false)};
  }

  asio::awaitable<BleResult<>> connect_once(const std::string& address);

  // Ends our connection when it is the one at `path`; under the lock, returning what to release.
  std::optional<Connection> end_connection_locked(const std::string& path) {
    // The path is compared so that news about another device leaves our connection alone. The
    // connection is moved out and not destroyed here, because destroying its handlers runs foreign
    // code, which should not happen under the lock.
    if (!connection_ || connection_->path != path) return std::nullopt;
    return std::exchange(connection_, std::nullopt);
  }
  // Closes a connection's descriptors; its handlers are dropped with it.
  void release(std::optional<Connection> ended) {
    if (!ended) return;
    for (auto& [key, subscription] : ended->subscriptions) release_watch(subscription.watch);
  }
  void release_watch(const std::shared_ptr<FdWatch>& watch) {
    if (!watch) return;
    // The source belongs to the GLib thread, where on_readable may be using the descriptor right
    // now. The copied pointer keeps the watch alive until the work runs. subscribe calls this with
    // mutex_ held, which works because release_watch_now takes no lock.
    on_glib([watch] { release_watch_now(watch); });
  }
  static void release_watch_now(const std::shared_ptr<FdWatch>& watch) {
    if (!watch) return;
    if (watch->source != nullptr) {
      // The source goes before the descriptor is closed, so that the loop does not poll a number
      // which the system may have given to another file. Both fields are reset, so a second
      // release does nothing.
      g_source_destroy(watch->source);
      g_source_unref(watch->source);
      watch->source = nullptr;
    }
    close_fd(std::exchange(watch->fd, -1));
  }

  std::expected<FoundCharacteristic, std::string> find_characteristic(const std::string& characteristic,
                                                                      const std::optional<std::string>& service) const;

  // Signal handlers, on the GLib thread.
  static void on_signal(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                        const gchar* member, GVariant* parameters, gpointer self) {
    static_cast<BluezCentralImpl*>(self)->handle_signal(sender != nullptr ? sender : "", path, interface, member,
                                                        parameters);
  }
  void handle_signal(const std::string& sender, const std::string& path, const std::string& interface,
                     const std::string& member, GVariant* parameters);
  void apply_managed_objects(GVariant* objects);

  asio::any_io_executor executor_;
  std::shared_ptr<shell::Clock> clock_;
  // Constant after construction, so it is read from any thread without the lock.
  const BluezOptions options_;

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::vector<guint> signal_ids_;
  // Runs the loop. It starts at the end of start, after the last step that can fail, so a failed
  // start has no thread to stop.
  std::thread thread_;

  // Guards the fields below except adapter_path_, which is fixed before the thread starts, and
  // scan_. It is not recursive: methods ending in _locked expect it held, and the others that use
  // it must be called without it.
  mutable std::mutex mutex_;
  std::string owner_;  // BlueZ's unique name: signals from anyone else are ignored
  Objects objects_;
  std::string adapter_path_;
  std::optional<Connection> connection_;
  std::uint64_t next_connection_ = 1;
  // Raised by each discover and stop_discovery. A scan remembers its number, and a number that no
  // longer matches tells it that someone else now decides about BlueZ's discovery.
  std::uint64_t scan_generation_ = 0;
  // True while BlueZ's discovery is ours to stop. Whoever changes it to false under the lock sends
  // StopDiscovery, so it is sent once for a scan.
  bool is_scanning_ = false;
  // Used without the lock, so discover and stop_discovery must not run at the same time.
  ble::BackgroundTask scan_;
};

// Blocks the caller while it opens the bus, finds BlueZ, subscribes to its signals, reads its
// objects and picks the adapter; only then does the loop thread start. Each failure returns a
// text, and the destructor cleans up what was already made.
std::expected<void, std::string> BluezCentralImpl::start() {
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  // Signal callbacks are dispatched on the context that is the thread's default when subscribing.
  g_main_context_push_thread_default(context_);
  // Undoes the push on each early return. The success path calls pop by hand, and the null left
  // behind keeps the destructor from popping twice.
  struct PopContext {
    GMainContext* context;
    void pop() { g_main_context_pop_thread_default(std::exchange(context, nullptr)); }
    ~PopContext() {
      if (context != nullptr) pop();
    }
  } pop{context_};

  GError* raw = nullptr;
  std::string address;
  if (options_.bus_address) {
    address = *options_.bus_address;
  } else {
    gchar* found = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &raw);
    if (found == nullptr) {
      const Error error(raw);
      return std::unexpected(fmt::format("no system bus: {}", error ? error->message : ""));
    }
    address = found;
    g_free(found);
  }
  // Opens a connection of our own instead of the process-wide shared one. The message-bus flag
  // makes GDBus introduce itself to the bus, without which no method call would be served.
  bus_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw);
  if (bus_ == nullptr) {
    const Error error(raw);
    return std::unexpected(fmt::format("cannot open the system bus: {}", error ? error->message : ""));
  }
  // Asking for the owner does not start BlueZ, so this fails when the daemon is not running. The
  // unique name it returns is what signals carry as their sender, and handle_signal compares
  // against it.
  GVariant* owner = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", kBluez),
                                                G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
                                                bound_ms(options_.call_bound), nullptr, &raw);
  if (owner == nullptr) {
    const Error error(raw);
    return std::unexpected(fmt::format("BlueZ is not running: {}", error ? error->message : ""));
  }
  {
    const Variant held(owner);
    const gchar* name = nullptr;
    g_variant_get(owner, "(&s)", &name);
    owner_ = name;
  }
  // Subscribed before the objects are read, so that no change between the two is lost.
  struct Match {
    const char* sender;
    const char* interface;
    const char* member;
    const char* path;
  };
  // ObjectManager signals come from the root path, while property changes come from each object's
  // own path, so that match leaves the path open. The last match watches the bus itself for
  // BlueZ's name changing hands.
  for (const Match& match : {Match{kBluez, "org.freedesktop.DBus.ObjectManager", "InterfacesAdded", "/"},
                             Match{kBluez, "org.freedesktop.DBus.ObjectManager", "InterfacesRemoved", "/"},
                             Match{kBluez, "org.freedesktop.DBus.Properties", "PropertiesChanged", nullptr},
                             Match{"org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", nullptr}}) {
    // Signals that arrive from here on wait in the context until the thread runs the loop, so they
    // are applied on top of the objects read below.
    signal_ids_.push_back(g_dbus_connection_signal_subscribe(bus_, match.sender, match.interface, match.member,
                                                             match.path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                             &BluezCentralImpl::on_signal, this, nullptr));
  }
  GVariant* managed = g_dbus_connection_call_sync(bus_, kBluez, "/", "org.freedesktop.DBus.ObjectManager",
                                                  "GetManagedObjects", nullptr, G_VARIANT_TYPE("(a{oa{sa{sv}}})"),
                                                  G_DBUS_CALL_FLAGS_NONE, bound_ms(options_.call_bound), nullptr, &raw);
  if (managed == nullptr) {
    const Error error(raw);
    return std::unexpected(fmt::format("cannot read BlueZ's objects: {}", error ? error->message : ""));
  }
  {
    const Variant held(managed);
    GVariant* inner = g_variant_get_child_value(managed, 0);
    const Variant held_inner(inner);
    apply_managed_objects(inner);
  }
  {
    const std::lock_guard lock(mutex_);
    for (const auto& [path, interfaces] : objects_) {
      if (!interfaces.contains(kAdapter)) continue;
      // The adapter's short name is the last part of its path: /org/bluez/hci0 gives hci0. Without
      // a wanted name, the first adapter in path order is taken.
      const std::string name = path.substr(path.rfind('/') + 1);
      if (!options_.adapter || *options_.adapter == name) {
        adapter_path_ = path;
        break;
      }
    }
  }
  if (adapter_path_.empty()) {
    return std::unexpected(options_.adapter ? fmt::format("no Bluetooth adapter named {}", *options_.adapter)
                                            : std::string("no Bluetooth adapter"));
  }
  // Released before the thread takes the context over: a context is owned by one thread at a time.
  pop.pop();
  // The context is pushed as this thread's default too, because GDBus delivers the answer of an
  // asynchronous call to the default context of the thread that made it.
  thread_ = std::thread([context = context_, loop = loop_] {
    g_main_context_push_thread_default(context);
    g_main_loop_run(loop);
    g_main_context_pop_thread_default(context);
  });
  return {};
}

// Adds to the cache without removing anything. Both callers rely on that: start begins with an
// empty map, and after a restart of BlueZ the map was cleared before the objects were asked for.
void BluezCentralImpl::apply_managed_objects(GVariant* objects) {
  if (!g_variant_is_of_type(objects, G_VARIANT_TYPE("a{oa{sa{sv}}}"))) return;
  const std::lock_guard lock(mutex_);
  GVariantIter iter;
  g_variant_iter_init(&iter, objects);
  const gchar* path = nullptr;
  GVariant* interfaces = nullptr;
  while (g_variant_iter_next(&iter, "{&o@a{sa{sv}}}", &path, &interfaces)) {
    const Variant held(interfaces);
    add_interfaces(objects_, path, interfaces);
  }
}

// Brings the cache up to date with one signal. Whatever calls foreign code or lets go of a
// connection is only noted in the three locals under the lock and done at the end, after
// unlocking.
void BluezCentralImpl::handle_signal(const std::string& sender, const std::string& path, const std::string& interface,
                                     const std::string& member, GVariant* parameters) {
  std::optional<Connection> ended;
  std::shared_ptr<ble::NotificationHandler> notify;
  std::optional<ble::Bytes> value;
  // Comes from the bus and not from BlueZ, so it is handled before the sender is compared with
  // owner_.
  if (member == "NameOwnerChanged") {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
    const gchar* name = nullptr;
    const gchar* old_owner = nullptr;
    const gchar* new_owner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
    if (std::string_view(name) != kBluez) return;
    // BlueZ went away or restarted: what it told us no longer holds.
    {
      const std::lock_guard lock(mutex_);
      // An empty new owner means that BlueZ is gone: the cache stays empty and the adapter counts
      // as unavailable. After a restart, the new name lets the new daemon's signals through while
      // its objects are read again.
      owner_ = new_owner;
      objects_.clear();
      ended = std::exchange(connection_, std::nullopt);
    }
    if (*new_owner != '\0') {
      g_dbus_connection_call(
          bus_, kBluez, "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr,
          G_VARIANT_TYPE("(a{oa{sa{sv}}})"), G_DBUS_CALL_FLAGS_NONE, bound_ms(options_.call_bound), nullptr,
          [](GObject* source, GAsyncResult* result, gpointer self) {
            GVariant* managed = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            if (managed == nullptr) return;
            const Variant held(managed);
            GVariant* inner = g_variant_get_child_value(managed, 0);
            const Variant held_inner(inner);
            static_cast<BluezCentralImpl*>(self)->apply_managed_objects(inner);
          },
          this);
    }
  } else {
    const std::lock_guard lock(mutex_);
    if (sender != owner_) return;
    if (member == "InterfacesAdded" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oa{sa{sv}})"))) {
      const gchar* object = nullptr;
      GVariant* interfaces = nullptr;
      g_variant_get(parameters, "(&o@a{sa{sv}})", &object, &interfaces);
      const Variant held(interfaces);
      add_interfaces(objects_, object, interfaces);
    } else if (member == "InterfacesRemoved" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oas)"))) {
      const gchar* object = nullptr;
      GVariantIter* names = nullptr;
      g_variant_get(parameters, "(&oas)", &object, &names);
      const std::string gone_path = object;
      if (auto found = objects_.find(gone_path); found != objects_.end()) {
        gchar* name = nullptr;
        while (g_variant_iter_next(names, "s", &name)) {
          found->second.erase(name);
          // Losing the Device1 interface means BlueZ forgot the device, so a connection to it ends
          // here even without a Connected change.
          if (std::string_view(name) == kDevice) ended = end_connection_locked(gone_path);
          g_free(name);
        }
        // An object without interfaces is dropped; found must not be used after this.
        if (found->second.empty()) objects_.erase(found);
      }
      g_variant_iter_free(names);
    } else if (member == "PropertiesChanged" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) {
      const gchar* changed_interface = nullptr;
      GVariant* changed = nullptr;
      GVariantIter* invalidated = nullptr;
      g_variant_get(parameters, "(&s@a{sv}as)", &changed_interface, &changed, &invalidated);
      const Variant held(changed);
      // Only objects that BlueZ has announced are kept.
      if (auto found = objects_.find(path); found != objects_.end()) {
        if (auto props = found->second.find(changed_interface); props != found->second.end()) {
          merge_properties(changed, props->second);
          gchar* name = nullptr;
          while (g_variant_iter_next(invalidated, "s", &name)) {
            // An invalidated property has changed without its new value being sent, so the old
            // value is removed and not kept as if it still held.
            props->second.erase(name);
            g_free(name);
          }
          GVariant* connected = g_variant_lookup_value(changed, "Connected", nullptr);
          const Variant held_connected(connected);
          // A signal without Connected says nothing about the link: a change of RSSI alone leaves
          // this false. A Connected value that is not a boolean counts as a disconnect.
          const bool is_disconnect =
              connected != nullptr && (!g_variant_is_of_type(connected, G_VARIANT_TYPE_BOOLEAN) ||
                                       g_variant_get_boolean(connected) == FALSE);
          if (std::string_view(changed_interface) == kDevice && is_disconnect) ended = end_connection_locked(path);
        }
      }
      g_variant_iter_free(invalidated);
      if (std::string_view(changed_interface) == kCharacteristic && connection_) {
        for (auto& [key, subscription] : connection_->subscriptions) {
          // A subscription with a watch gets its data through the descriptor; passing on Value as
          // well would deliver a notification twice.
          if (subscription.path != path || subscription.watch) continue;
          GVariant* raw = g_variant_lookup_value(changed, "Value", G_VARIANT_TYPE("ay"));
          if (raw == nullptr) break;
          const Variant held_value(raw);
          value = bytes_of(raw);
          // Copies the shared pointer, so the handler survives an unsubscribe between the unlock
          // and the call below.
          notify = subscription.handler;
          break;
        }
      }
    }
  }
  (void)interface;
  release(std::move(ended));
  // The handler only hands the bytes on; it runs outside the lock.
  if (notify && value && *notify) (*notify)(std::move(*value));
}

// Suspends the caller until BlueZ answers or GDBus gives up after the bound. The bound is measured
// by GDBus in real time and not by clock_. Failures come back inside the Reply.
asio::awaitable<Reply> BluezCentralImpl::call(std::string path, std::string interface, std::string method,
                                              GVariant* parameters, std::chrono::milliseconds bound) {
  // Turns a floating reference into one of our own, so that GDBus does not consume it before the
  // work on the GLib thread has run. It is given back there, once the call has taken what it
  // needs.
  GVariant* arguments = parameters != nullptr ? g_variant_ref_sink(parameters) : nullptr;
  auto start = [this, path = std::move(path), interface = std::move(interface), method = std::move(method), arguments,
                bound](std::shared_ptr<shell::Suspension<Reply>> waiter) {
    std::shared_ptr<void> hold = options_.hold_while_calling ? options_.hold_while_calling() : nullptr;
    on_glib([this, path, interface, method, arguments, bound, waiter, hold] {
      // Travels as the callback's data and is freed there. It keeps the waiter and the hold alive
      // until GDBus answers, even when the calling task has been abandoned meanwhile.
      struct Pending {
        std::shared_ptr<shell::Suspension<Reply>> waiter;
        std::shared_ptr<void> hold;
      };
      auto* pending = new Pending{waiter, hold};
      g_dbus_connection_call_with_unix_fd_list(
          bus_, kBluez, path.c_str(), interface.c_str(), method.c_str(), arguments, nullptr, G_DBUS_CALL_FLAGS_NONE,
          bound_ms(bound), nullptr, nullptr,
          [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> done(static_cast<Pending*>(data));
            GUnixFDList* fds = nullptr;
            GError* error = nullptr;
            GVariant* value = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &fds,
                                                                               result, &error);
            // The answer is posted before the hold is released with `done`.
            done->waiter->resume(reply_from(value, fds, error));
          },
          pending);
      if (arguments != nullptr) g_variant_unref(arguments);
    });
  };
  co_return co_await shell::suspend<Reply>(std::move(start));
}

// Builds the list from the cache without asking BlueZ. The filter is applied here too, because the
// cache holds every device BlueZ has announced, not only those the current discovery found.
ble::DeviceList BluezCentralImpl::listed(const ble::ScanFilter& filter) {
  const std::lock_guard lock(mutex_);
  ble::DeviceList list;
  for (const auto& [path, interfaces] : objects_) {
    if (!is_under(path, adapter_path_)) continue;
    const auto device = interfaces.find(kDevice);
    if (device == interfaces.end()) continue;
    auto record = record_of(device->second);
    if (record.address.empty()) continue;
    if (ble::passes(filter, record)) list.push_back(std::move(record));
  }
  return list;
}

namespace {

// Stops BlueZ's discovery when the scan ends, however it ends.
struct ScanEnd {
  std::weak_ptr<BluezCentralImpl> central;
  std::uint64_t scan;
  ~ScanEnd() {
    // The central may be gone already, and then its destructor has dealt with the bus. Otherwise
    // end_scan decides by the number whether there is still something to stop.
    if (auto alive = central.lock()) alive->end_scan(scan);
  }
};

// Sleeps before each list, so the first one comes after 200 ms. Two cycles, from 400 ms, send
// lists at 200 and 400 ms, while 399 ms make only one cycle and less than 200 ms none.
asio::awaitable<void> run_scan(std::weak_ptr<BluezCentralImpl> central, std::shared_ptr<shell::Clock> clock,
                               std::optional<ble::Sender<ble::DeviceList>> sender, std::uint64_t cycles,
                               ble::ScanFilter filter, std::uint64_t scan) {
  const ScanEnd end{central, scan};
  for (std::uint64_t cycle = 0; cycle < cycles; ++cycle) {
    co_await clock->sleep_for(200ms);
    auto alive = central.lock();
    if (!alive) co_return;
    auto list = alive->listed(filter);
    // Dropped before the wait in send, so that a slow receiver does not keep the central alive.
    alive.reset();
    // Without a sender the cycles still run, because they are what keeps BlueZ's discovery going
    // for the requested time.
    if (!sender) continue;
    const bool accepted = co_await sender->send(std::move(list));
    // The receiver has gone, so the scan ends early and ScanEnd stops the discovery.
    if (!accepted) break;
  }
}

std::vector<std::string> filter_uuids(const ble::ScanFilter& filter) {
  if (const auto* one = std::get_if<ble::OneService>(&filter)) return {ble::canonical_uuid(one->uuid)};
  std::vector<std::string> uuids;
  for (const auto& uuid : std::get<ble::AnyOf>(filter).uuids) uuids.push_back(ble::canonical_uuid(uuid));
  return uuids;
}

}  // namespace

void BluezCentralImpl::end_scan(std::uint64_t scan) {
  {
    const std::lock_guard lock(mutex_);
    // A newer number means that a later discover or stop_discovery has taken over. Stopping here
    // as well could end the discovery that the later scan has just started.
    if (scan != scan_generation_ || !is_scanning_) return;
    is_scanning_ = false;
  }
  auto* bus = bus_;
  const std::string adapter = adapter_path_;
  const int bound = bound_ms(options_.call_bound);
  // Captures copies and not this, since the work may run after the caller has let go of the
  // central. Nobody waits for the answer, so a failure is ignored.
  on_glib([bus, adapter, bound] {
    g_dbus_connection_call(bus, kBluez, adapter.c_str(), kAdapter, "StopDiscovery", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, bound, nullptr, nullptr, nullptr);
  });
}

// Ends the earlier scan, sets BlueZ's filter, starts discovery and then leaves the cycles to a
// background task, so the result tells only whether the scan began.
asio::awaitable<BleResult<>> BluezCentralImpl::discover(std::optional<ble::Sender<ble::DeviceList>> sender,
                                                        std::uint64_t duration_ms, ble::ScanFilter filter,
                                                        bool allow_ibeacons) {
  (void)allow_ibeacons;
  scan_.stop();
  bool was_scanning = false;
  std::uint64_t scan = 0;
  {
    const std::lock_guard lock(mutex_);
    scan = ++scan_generation_;
    // The number is raised and the flag cleared in one locked step. The old task's ScanEnd then
    // finds nothing to do, and the StopDiscovery below is finished before the new discovery
    // starts.
    was_scanning = std::exchange(is_scanning_, false);
  }
  if (was_scanning) {
    auto stopping = call(adapter_path_, kAdapter, "StopDiscovery", nullptr, options_.call_bound);
    (void)co_await std::move(stopping);
  }
  if (auto problem = adapter_problem()) co_return fail(*problem);
  GVariantBuilder uuids;
  g_variant_builder_init(&uuids, G_VARIANT_TYPE("as"));
  for (const auto& uuid : filter_uuids(filter)) g_variant_builder_add(&uuids, "s", uuid.c_str());
  GVariantBuilder settings;
  g_variant_builder_init(&settings, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&settings, "{sv}", "Transport", g_variant_new_string("le"));
  // Asks BlueZ to report repeated advertisements too, so that a device's data in the cache stays
  // fresh during the scan.
  g_variant_builder_add(&settings, "{sv}", "DuplicateData", g_variant_new_boolean(TRUE));
  g_variant_builder_add(&settings, "{sv}", "UUIDs", g_variant_builder_end(&uuids));
  auto filtering = call(adapter_path_, kAdapter, "SetDiscoveryFilter", g_variant_new("(a{sv})", &settings),
                        options_.call_bound);
  auto filtered = co_await std::move(filtering);
  if (filtered.is_error) co_return fail(fmt::format("Bluetooth scan could not start: {}", filtered.error_text));
  auto starting = call(adapter_path_, kAdapter, "StartDiscovery", nullptr, options_.call_bound);
  auto started = co_await std::move(starting);
  // InProgress means that a discovery is already running, which serves the scan just as well.
  if (started.is_error && started.error_name != "org.bluez.Error.InProgress") {
    co_return fail(fmt::format("Bluetooth scan could not start: {}", started.error_text));
  }
  {
    const std::lock_guard lock(mutex_);
    if (scan != scan_generation_) co_return BleResult<>{};  // a later discovery or a stop came meanwhile
    is_scanning_ = true;
  }
  auto running = run_scan(weak_from_this(), clock_, std::move(sender), duration_ms / 200, std::move(filter), scan);
  scan_ = ble::BackgroundTask::start(executor_, std::move(running));
  co_return BleResult<>{};
}

// Does nothing on the bus when no scan is on, and reports only a time-out as a failure. Other
// errors from BlueZ count as stopped.
asio::awaitable<BleResult<>> BluezCentralImpl::stop_discovery() {
  scan_.stop();
  bool was_scanning = false;
  {
    const std::lock_guard lock(mutex_);
    // Raised even when nothing is scanning, so that a discover still waiting for BlueZ sees that
    // it was overtaken.
    ++scan_generation_;
    was_scanning = std::exchange(is_scanning_, false);
  }
  if (was_scanning) {
    auto stopping = call(adapter_path_, kAdapter, "StopDiscovery", nullptr, options_.call_bound);
    auto stopped = co_await std::move(stopping);
    if (stopped.timed_out) co_return fail("Stopping the Bluetooth scan timed out");
  }
  co_return BleResult<>{};
}

// Returns at once when the address is connected already. An earlier connection to another device
// stays as it is until connect_once succeeds, so failed attempts do not touch it.
asio::awaitable<BleResult<>> BluezCentralImpl::connect(std::string address) {
  if (auto problem = adapter_problem()) co_return fail(*problem);
  {
    const std::lock_guard lock(mutex_);
    if (connection_ && connection_->address == address) co_return BleResult<>{};
  }
  BleResult<> attempt;
  for (int tried = 0; tried < 3; ++tried) {
    // The pause comes before the second and third attempts only, so success at the first costs no
    // delay and the last failure is returned without one.
    if (tried > 0) co_await clock_->sleep_for(options_.retry_delay);
    auto once = connect_once(address);
    attempt = co_await std::move(once);
    if (attempt) co_return attempt;
  }
  co_return attempt;
}

// Makes one attempt: find the device in the cache, ask BlueZ to connect unless it is connected,
// then wait until its services are resolved. The address is a reference into the frame of connect,
// which awaits this call and so outlives it.
asio::awaitable<BleResult<>> BluezCentralImpl::connect_once(const std::string& address) {
  const auto path = device_path_of(address);
  if (!path) co_return fail(fmt::format("Device {} not found", address));
  // A device connected already (by another program, or reconnected by BlueZ) needs no Connect.
  if (!device_state(*path).is_connected) {
    auto connecting = call(*path, kDevice, "Connect", nullptr, options_.connect_bound);
    auto reply = co_await std::move(connecting);
    if (reply.is_error && reply.error_name != "org.bluez.Error.AlreadyConnected") {
      if (reply.timed_out) co_return fail(fmt::format("Connecting to {} timed out", address));
      co_return fail(reply.error_text.empty() ? fmt::format("Connection to {} failed", address) : reply.error_text);
    }
  }
  const auto deadline = clock_->now() + options_.resolve_bound;
  for (;;) {
    // The state is read before the deadline is checked, so services that were resolved during the
    // last sleep still count.
    const auto state = device_state(*path);
    if (!state.exists) co_return fail(fmt::format("Device {} went away while connecting", address));
    if (state.is_resolved) break;
    const auto now = clock_->now();
    if (now >= deadline) co_return fail(fmt::format("The services of {} were not found in time", address));
    // Polls the cache, which signals update on the GLib thread. The last sleep is cut to fit: with
    // 5 ms left it sleeps 5 ms and not 20.
    co_await clock_->sleep_for(std::min<shell::Clock::Duration>(20ms, deadline - now));
  }
  std::optional<Connection> replaced;
  {
    const std::lock_guard lock(mutex_);
    // The new connection starts without subscriptions, since they belong to one connection. The
    // old one is moved out, so that its descriptors and handlers are let go after unlocking.
    replaced = std::exchange(connection_, Connection{next_connection_++, *path, address, {}});
  }
  release(std::move(replaced));
  co_return BleResult<>{};
}

// Keeps our connection when BlueZ reports a failure, so the caller can try again. NotConnected
// counts as success, because the wanted state is already reached.
asio::awaitable<BleResult<>> BluezCentralImpl::disconnect() {
  std::string path;
  std::string address;
  {
    const std::lock_guard lock(mutex_);
    if (!connection_) co_return std::unexpected(not_connected());
    // Copied, because the lock is not held during the call and a signal may clear the connection
    // meanwhile.
    path = connection_->path;
    address = connection_->address;
  }
  auto disconnecting = call(path, kDevice, "Disconnect", nullptr, options_.call_bound);
  auto reply = co_await std::move(disconnecting);
  if (reply.is_error && reply.error_name != "org.bluez.Error.NotConnected") {
    if (reply.timed_out) co_return fail(fmt::format("Disconnecting from {} timed out", address));
    co_return fail(reply.error_text);
  }
  std::optional<Connection> ended;
  {
    const std::lock_guard lock(mutex_);
    // Gives nothing when BlueZ's signal has already ended the connection, and release then does
    // nothing.
    ended = end_connection_locked(path);
    // Until BlueZ's own signal comes, the cache must not say the device is still connected.
    if (auto object = objects_.find(path); object != objects_.end()) {
      if (auto device = object->second.find(kDevice); device != object->second.end()) {
        // With stale values here, a connect right afterwards would skip the Connect call and take
        // the old services as resolved.
        device->second["Connected"] = hold_variant(g_variant_new_boolean(FALSE));
        device->second["ServicesResolved"] = hold_variant(g_variant_new_boolean(FALSE));
      }
    }
  }
  release(std::move(ended));
  co_return BleResult<>{};
}

// Searches the cache below the connected device and returns the first match in path order. Without
// a service, any service will do. The error is a plain text, which the callers wrap.
std::expected<FoundCharacteristic, std::string> BluezCentralImpl::find_characteristic(
    const std::string& characteristic, const std::optional<std::string>& service) const {
  const std::lock_guard lock(mutex_);
  if (!connection_) return std::unexpected(not_connected().text);
  const std::string& device = connection_->path;
  for (const auto& [path, interfaces] : objects_) {
    const auto props = interfaces.find(kCharacteristic);
    if (props == interfaces.end() || !is_under(path, device)) continue;
    const auto uuid = read_string(props->second, "UUID");
    if (!uuid || !ble::same_uuid(*uuid, characteristic)) continue;
    if (service) {
      // The property holds the path of the service object and not its UUID, so a second lookup is
      // needed to compare the service.
      const auto service_path = read_string(props->second, "Service");
      if (!service_path) continue;
      const auto owner = objects_.find(*service_path);
      if (owner == objects_.end()) continue;
      const auto service_props = owner->second.find(kService);
      if (service_props == owner->second.end()) continue;
      const auto service_uuid = read_string(service_props->second, "UUID");
      if (!service_uuid || !ble::same_uuid(*service_uuid, *service)) continue;
    }
    // Only the presence of NotifyAcquired matters, not its value: BlueZ offers it on
    // characteristics that support AcquireNotify.
    return FoundCharacteristic{path, props->second.contains("NotifyAcquired")};
  }
  return std::unexpected(fmt::format("Characteristic {} not found on the connected device", characteristic));
}

asio::awaitable<BleResult<>> BluezCentralImpl::write(std::string characteristic, std::string service,
                                                     ble::Bytes value, ble::WriteKind kind) {
  // An empty service name means that the characteristic may be in any service.
  auto found = find_characteristic(characteristic, service.empty() ? std::nullopt : std::optional(service));
  if (!found) co_return fail(found.error());
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  // BlueZ's "command" is a write without response and "request" one that the device acknowledges.
  g_variant_builder_add(&options, "{sv}", "type",
                        g_variant_new_string(kind == ble::WriteKind::WithoutResponse ? "command" : "request"));
  // Copies the bytes into the variant, so the value need not outlive this line.
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, value.data(), value.size(), 1);
  auto writing = call(found->path, kCharacteristic, "WriteValue", g_variant_new("(@aya{sv})", bytes, &options),
                      options_.call_bound);
  auto reply = co_await std::move(writing);
  if (reply.is_error) {
    if (reply.timed_out) co_return fail(fmt::format("Writing to {} timed out", characteristic));
    co_return fail(reply.error_text);
  }
  co_return BleResult<>{};
}

// Reads at most one packet per call; the loop calls again while more is waiting. Returning false
// makes the source's callback close the descriptor and remove the source.
bool BluezCentralImpl::on_readable(FdWatch& watch, GIOCondition condition) {
  std::shared_ptr<ble::NotificationHandler> handler;
  std::optional<ble::Bytes> value;
  bool is_open = (condition & (G_IO_HUP | G_IO_ERR)) == 0;
  if ((condition & G_IO_IN) != 0) {
    // Data may still be waiting when the other end has hung up. It is read first, and the channel
    // counts as open until a later call finds nothing more to read.
    is_open = true;
    ble::Bytes buffer(std::max<std::size_t>(watch.mtu, 1));
    // With MSG_TRUNC the full packet length is returned even if the buffer is smaller. With an MTU
    // of 23, a packet of 30 bytes returns 30, so it is dropped whole and not passed on cut short.
    const ssize_t length = ::recv(watch.fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (length > static_cast<ssize_t>(buffer.size())) {
      shell::log::log_warn(kTarget, fmt::format("[ble] dropped a notification of {} bytes, longer than the MTU {}",
                                                length, buffer.size()));
    } else if (length > 0) {
      buffer.resize(static_cast<std::size_t>(length));
      value = std::move(buffer);
    } else if (length == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      is_open = false;
    }
  }
  {
    const std::lock_guard lock(mutex_);
    if (connection_ && connection_->id == watch.connection) {
      if (auto found = connection_->subscriptions.find(watch.key); found != connection_->subscriptions.end()) {
        // The watch itself must match too: after unsubscribing and subscribing again, the key is
        // the same but the old descriptor's data must not reach the new handler.
        if (found->second.watch.get() == &watch) handler = found->second.handler;
      }
    }
  }
  if (handler && value && *handler) (*handler)(std::move(*value));
  return is_open;
}

// Replaces the handler of an existing subscription without a call to BlueZ. Otherwise it asks for
// a descriptor or for signals, and stores the subscription only if the connection is still the
// same afterwards.
asio::awaitable<BleResult<>> BluezCentralImpl::subscribe(std::string characteristic, std::string service,
                                                         ble::NotificationHandler handler) {
  auto found = find_characteristic(characteristic, service.empty() ? std::nullopt : std::optional(service));
  if (!found) co_return fail(found.error());
  const std::string key = ble::canonical_uuid(characteristic);
  auto shared_handler = std::make_shared<ble::NotificationHandler>(std::move(handler));
  std::uint64_t connection = 0;
  {
    // Declared before the lock, so it is destroyed after the unlock, and the old handler's
    // destructor does not run under the mutex.
    std::shared_ptr<ble::NotificationHandler> replaced;
    const std::lock_guard lock(mutex_);
    if (!connection_) co_return std::unexpected(not_connected());
    connection = connection_->id;
    if (auto existing = connection_->subscriptions.find(key); existing != connection_->subscriptions.end()) {
      replaced = std::exchange(existing->second.handler, shared_handler);
      co_return BleResult<>{};
    }
  }
  Subscription subscription{found->path, shared_handler, nullptr};
  if (found->can_acquire) {
    auto acquiring = call(found->path, kCharacteristic, "AcquireNotify",
                          g_variant_new("(@a{sv})", g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                          options_.call_bound);
    auto reply = co_await std::move(acquiring);
    auto owned_fds = std::move(reply.fds);
    // Closes the descriptors that nobody took, on each way out of this block. The one that the
    // watch takes is replaced by -1, which close_fd skips.
    struct CloseAll {
      std::vector<int>& fds;
      ~CloseAll() {
        for (int fd : fds) close_fd(fd);
      }
    } close_unused{owned_fds};
    if (reply.is_error) {
      if (reply.timed_out) co_return fail(fmt::format("Subscribing to {} timed out", characteristic));
      co_return fail(reply.error_text);
    }
    if (!reply.value || !g_variant_is_of_type(reply.value.get(), G_VARIANT_TYPE("(hq)"))) {
      co_return fail(fmt::format("BlueZ gave no notification channel for {}", characteristic));
    }
    // The answer holds an index into the list of passed descriptors and not a descriptor number:
    // with one descriptor passed, index 0 is the only valid one.
    gint32 index = -1;
    guint16 mtu = 0;
    g_variant_get(reply.value.get(), "(hq)", &index, &mtu);
    if (index < 0 || static_cast<std::size_t>(index) >= owned_fds.size()) {
      co_return fail(fmt::format("BlueZ gave no notification channel for {}", characteristic));
    }
    auto watch = std::make_shared<FdWatch>();
    watch->central = this;
    watch->connection = connection;
    watch->key = key;
    watch->fd = std::exchange(owned_fds[static_cast<std::size_t>(index)], -1);
    watch->mtu = mtu;
    subscription.watch = watch;
  } else {
    auto starting = call(found->path, kCharacteristic, "StartNotify", nullptr, options_.call_bound);
    auto reply = co_await std::move(starting);
    if (reply.is_error) {
      if (reply.timed_out) co_return fail(fmt::format("Subscribing to {} timed out", characteristic));
      co_return fail(reply.error_text);
    }
  }
  // Copied before the subscription is moved into the map, since it is needed afterwards for the
  // attachment.
  auto watch = subscription.watch;
  {
    const std::lock_guard lock(mutex_);
    // The wait for BlueZ may have outlasted the connection. A new connection to the same device
    // has another id, so the subscription is not added to it by mistake.
    if (!connection_ || connection_->id != connection) {
      release_watch(watch);
      co_return std::unexpected(BleError{"The device disconnected"});
    }
    connection_->subscriptions[key] = std::move(subscription);
  }
  if (watch) {
    // The subscription is stored first, so that the first packet already finds its handler. If a
    // release gets to the GLib thread before this does, the descriptor is -1 and nothing is
    // attached.
    on_glib([watch] {
      if (watch->fd < 0) return;  // released before it was watched
      watch->source = g_unix_fd_source_new(watch->fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
      // The source owns a reference of its own, deleted by its destroy callback, so the watch
      // lives as long as the callback can be called.
      auto* held = new std::shared_ptr<FdWatch>(watch);
      g_source_set_callback(
          watch->source,
          G_SOURCE_FUNC(+[](gint, GIOCondition condition, gpointer data) -> gboolean {
            auto& self = **static_cast<std::shared_ptr<FdWatch>*>(data);
            if (!self.central->on_readable(self, condition)) {
              // The other end closed it (BlueZ ends notifications on a disconnect).
              close_fd(std::exchange(self.fd, -1));
              if (self.source != nullptr) {
                // Gives back only our reference; GLib removes the source itself because of the
                // value returned below. The null tells release_watch_now that nothing is left to
                // destroy.
                g_source_unref(self.source);
                self.source = nullptr;
              }
              return G_SOURCE_REMOVE;
            }
            return G_SOURCE_CONTINUE;
          }),
          held, [](gpointer data) { delete static_cast<std::shared_ptr<FdWatch>*>(data); });
      g_source_attach(watch->source, g_main_context_get_thread_default());
    });
  }
  co_return BleResult<>{};
}

// The subscription is removed before BlueZ is asked, so the handler gets nothing more even if the
// call fails.
asio::awaitable<BleResult<>> BluezCentralImpl::unsubscribe(std::string characteristic) {
  const std::string key = ble::canonical_uuid(characteristic);
  std::optional<Subscription> removed;
  {
    const std::lock_guard lock(mutex_);
    if (!connection_) co_return std::unexpected(not_connected());
    if (auto found = connection_->subscriptions.find(key); found != connection_->subscriptions.end()) {
      removed = std::move(found->second);
      connection_->subscriptions.erase(found);
    }
  }
  if (removed && removed->watch) {
    // Closing the descriptor is what ends an acquired notification, so no StopNotify is sent.
    release_watch(removed->watch);
    co_return BleResult<>{};
  }
  std::string path;
  if (removed) {
    path = removed->path;
  } else {
    // Without a subscription of ours, StopNotify is still sent if the characteristic exists, and
    // BlueZ's answer decides the result.
    auto found = find_characteristic(characteristic, std::nullopt);
    if (!found) co_return fail(found.error());
    path = found->path;
  }
  auto stopping = call(path, kCharacteristic, "StopNotify", nullptr, options_.call_bound);
  auto reply = co_await std::move(stopping);
  if (reply.is_error) {
    if (reply.timed_out) co_return fail(fmt::format("Unsubscribing from {} timed out", characteristic));
    co_return fail(reply.error_text);
  }
  co_return BleResult<>{};
}

// Blocks while start talks to the bus. After a failure the half-started central is destroyed on
// return and only the text is passed on.
std::expected<std::shared_ptr<BluezCentral>, std::string> make_bluez_central(asio::any_io_executor executor,
                                                                            std::shared_ptr<shell::Clock> clock,
                                                                            BluezOptions options) {
  auto central = std::make_shared<BluezCentralImpl>(std::move(executor), std::move(clock), std::move(options));
  auto started = central->start();
  if (!started) return std::unexpected(std::move(started.error()));
  return central;
}

}  // namespace benthorix::computers::bluez
