/*
 * Runs a dbus-daemon on a Unix socket in a temporary folder, connects to it and, in Template mode,
 * starts the mock there and waits until org.bluez has an owner. Tests then shape the mock's
 * objects through helpers that go through call, which blocks for the answer and turns an error
 * into a test failure. Properties, recorded calls and added Python methods all live in the mock
 * process, so the helpers keep no copy of them. The destructor takes everything down again.
 */
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>

// POSIX leaves this declaration to the program; spawn copies the parent's environment from it.
extern char** environ;

// A private D-Bus bus for the BlueZ tests (tests only): its own dbus-daemon with its own
// configuration in a fresh folder, and python3-dbusmock's BlueZ template on it, both stopped at
// the end. Nothing here touches the system bus.
namespace benthorix::computers::bluez::testing {

class TestBus {
 public:
  enum class Bluez { Template, None };
  // With Bluez::None the bus is left for a fake of the test's own to own org.bluez.
  explicit TestBus(Bluez bluez = Bluez::Template) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // string literal.
    char folder[] = "/tmp/benthorix-bus-XXXXXX";
    if (::mkdtemp(folder) == nullptr) throw std::runtime_error("cannot make the bus folder");
    dir_ = folder;
    address_ = "unix:path=" + (dir_ / "bus").string();
    // The temporary stream is closed at the end of this statement, so the configuration is written
    // out before the daemon starts. The policy lets any connection own any name, which is what
    // allows org.bluez to be claimed here.
    std::ofstream(dir_ / "bus.conf") << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                        "<busconfig><type>session</type><listen>"
                                     << address_
                                     << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                        "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                        "<allow own=\"*\"/></policy></busconfig>\n";
    // With --nofork the daemon stays the direct child, so the stored pid is the one that stop
    // signals and waits for.
    daemon_ = spawn({BENTHORIX_DBUS_DAEMON, "--nofork", "--config-file=" + (dir_ / "bus.conf").string()}, {});
    // Waits up to 500 x 10 ms, about 5 seconds. When the socket never appears the loop just ends,
    // and the connection attempts below report the failure.
    for (int waited = 0; waited < 500 && !std::filesystem::exists(dir_ / "bus"); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The socket appears before the daemon listens on it: connecting is tried for a while.
    std::string failure;
    for (int tried = 0; tried < 500 && connection_ == nullptr; ++tried) {
      GError* error = nullptr;
      // The message bus flag makes GIO register with the daemon and get a unique name, without
      // which calls to other bus names would not work.
      connection_ = g_dbus_connection_new_for_address_sync(
          address_.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error);
      if (connection_ != nullptr) break;
      // Only the last error is kept, for the exception below.
      failure = error->message;
      g_error_free(error);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (connection_ == nullptr) {
      // The destructor does not run when the constructor throws, so the child is stopped here.
      stop(daemon_);
      throw std::runtime_error("cannot reach the test bus: " + failure);
    }
    // mock_ stays -1, which stop ignores.
    if (bluez == Bluez::None) return;
    // The variable makes the private bus the child's system bus. The mock's output goes to
    // mock.log, in the folder that is removed at the end.
    mock_ = spawn({BENTHORIX_PYTHON3, "-m", "dbusmock", "--template", "bluez5"},
                  {"DBUS_SYSTEM_BUS_ADDRESS=" + address_, "PYTHONDONTWRITEBYTECODE=1"}, dir_ / "mock.log");
    // A started process does not own its name at once, so the name is polled, with 1000 pauses of
    // 10 ms at most.
    for (int waited = 0; waited < 1000 && !has_bluez(); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!has_bluez()) {
      stop(mock_);
      stop(daemon_);
      throw std::runtime_error("the BlueZ template did not start");
    }
    // Lets a test run Python in the mock, for what its own methods do not cover.
    call("/", "org.freedesktop.DBus.Mock", "AddMethod",
         g_variant_new("(sssss)", "org.bluez.Mock", "Run", "s", "", "exec(args[0])"));
  }

  // The connection goes first, then the mock, then the daemon that serves both, and last the
  // folder that holds the socket and the log.
  ~TestBus() {
    if (connection_ != nullptr) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    stop(mock_);
    stop(daemon_);
    // With an error code remove_all does not throw on a file system error, which in a destructor
    // would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // A copy would stop the same processes and release the same connection twice.
  TestBus(const TestBus&) = delete;
  TestBus& operator=(const TestBus&) = delete;

  const std::string& address() const { return address_; }

  // Calls the mock and returns its answer; a failure fails the test.
  GVariant* call(const std::string& path, const std::string& interface, const std::string& method,
                 GVariant* parameters = nullptr) {
    GError* error = nullptr;
    // A floating `parameters` is consumed. The null reply type accepts any answer, and the wait
    // ends after 10 seconds. The caller owns the returned tuple.
    GVariant* answer = g_dbus_connection_call_sync(connection_, "org.bluez", path.c_str(), interface.c_str(),
                                                   method.c_str(), parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 10'000,
                                                   nullptr, &error);
    // ADD_FAILURE does not stop the test, so callers have to cope with nullptr.
    if (answer == nullptr) {
      ADD_FAILURE() << method << " on " << path << ": " << error->message;
      g_error_free(error);
      return nullptr;
    }
    return answer;
  }
  void call_and_drop(const std::string& path, const std::string& interface, const std::string& method,
                     GVariant* parameters = nullptr) {
    if (GVariant* answer = call(path, interface, method, parameters)) g_variant_unref(answer);
  }

  // The code arrives as args[0] of the Run method that the constructor adds, so this needs
  // Template mode.
  void run_python(const std::string& code) { call_and_drop("/", "org.bluez.Mock", "Run", g_variant_new("(s)", code.c_str())); }

  void add_adapter(const std::string& name = "hci0") {
    call_and_drop("/", "org.bluez.Mock", "AddAdapter", g_variant_new("(ss)", name.c_str(), "benthorix-test"));
  }

  // A device whose Connect and Disconnect behave as BlueZ's: Connect sets Connected and, the
  // services found, ServicesResolved.
  std::string add_device(const std::string& address, const std::string& name, const std::string& adapter = "hci0") {
    GVariant* answer =
        call("/", "org.bluez.Mock", "AddDevice", g_variant_new("(sss)", adapter.c_str(), address.c_str(), name.c_str()));
    if (answer == nullptr) return "";
    const gchar* path = nullptr;
    g_variant_get(answer, "(&s)", &path);
    // "(&s)" lends text from the answer, so it is copied before the answer is released.
    const std::string device = path;
    g_variant_unref(answer);
    // A first Connect sets both properties in one update; a second one raises AlreadyConnected
    // until Disconnect has set both back to false.
    add_method(device, "org.bluez.Device1", "Connect",
               "if self.props['org.bluez.Device1']['Connected']:\n"
               "    raise dbus.exceptions.DBusException('Already Connected', name='org.bluez.Error.AlreadyConnected')\n"
               "self.UpdateProperties('org.bluez.Device1', {'Connected': dbus.Boolean(True), "
               "'ServicesResolved': dbus.Boolean(True)})\n");
    add_method(device, "org.bluez.Device1", "Disconnect",
               "self.UpdateProperties('org.bluez.Device1', {'Connected': dbus.Boolean(False), "
               "'ServicesResolved': dbus.Boolean(False)})\n");
    return device;
  }

  // The two empty strings are the input and output signatures: methods added here take no
  // arguments and return nothing.
  void add_method(const std::string& path, const std::string& interface, const std::string& name,
                  const std::string& code) {
    call_and_drop(path, "org.freedesktop.DBus.Mock", "AddMethod",
                  g_variant_new("(sssss)", interface.c_str(), name.c_str(), "", "", code.c_str()));
  }

  // Sets properties (an a{sv}, may be floating) and sends PropertiesChanged.
  void update(const std::string& path, const std::string& interface, GVariant* properties) {
    // "@a{sv}" puts the ready-made dictionary into the tuple as it is, taking over a floating
    // reference.
    call_and_drop(path, "org.freedesktop.DBus.Mock", "UpdateProperties",
                  g_variant_new("(s@a{sv})", interface.c_str(), properties));
  }

  // Removes a property and sends PropertiesChanged with it invalidated.
  void invalidate(const std::string& path, const std::string& interface, const std::string& property) {
    // The names are pasted between single quotes in Python, so they must hold no quote or
    // backslash. The property must be set, or del raises and the test fails. The empty dictionary
    // needs its signature spelled out, as it has no entries to infer types from.
    run_python("o = objects['" + path + "']\n"
               "del o.props['" + interface + "']['" + property + "']\n"
               "o.EmitSignal('org.freedesktop.DBus.Properties', 'PropertiesChanged', 'sa{sv}as', ['" +
               interface + "', dbus.Dictionary({}, signature='sv'), ['" + property + "']])\n");
  }

  // The names of the mock methods called on `path`, in order.
  std::vector<std::string> calls(const std::string& path) {
    std::vector<std::string> names;
    GVariant* answer = call(path, "org.freedesktop.DBus.Mock", "GetCalls");
    if (answer == nullptr) return names;
    GVariantIter* iter = nullptr;
    // This form allocates the iterator, so it has to be freed, unlike one initialised on the
    // stack.
    g_variant_get(answer, "(a(tsav))", &iter);
    guint64 at = 0;
    const gchar* name = nullptr;
    GVariantIter* args = nullptr;
    // Each entry is a timestamp, a name and the arguments. The name is borrowed and gets copied;
    // the argument iterator is new on each pass and is freed unread.
    while (g_variant_iter_next(iter, "(t&sav)", &at, &name, &args)) {
      names.emplace_back(name);
      g_variant_iter_free(args);
    }
    g_variant_iter_free(iter);
    g_variant_unref(answer);
    return names;
  }

  // A property as the mock holds it, or nullptr.
  GVariant* property(const std::string& path, const std::string& interface, const std::string& name) {
    GVariant* answer = call(path, "org.freedesktop.DBus.Properties", "Get",
                            g_variant_new("(ss)", interface.c_str(), name.c_str()));
    if (answer == nullptr) return nullptr;
    GVariant* value = nullptr;
    // "(v)" unwraps the variant and gives a new reference, so the value outlives the answer and
    // the caller must release it.
    g_variant_get(answer, "(v)", &value);
    g_variant_unref(answer);
    return value;
  }

 private:
  // Asks the bus daemon itself, so it works before org.bluez exists. A failed call counts as not
  // owned, and the polling loop tries again.
  bool has_bluez() {
    GVariant* answer = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", "org.bluez"),
                                                   G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (answer == nullptr) return false;
    gboolean owned = FALSE;
    g_variant_get(answer, "(b)", &owned);
    g_variant_unref(answer);
    return owned != FALSE;
  }

  static pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                     const std::filesystem::path& output = "/dev/null") {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text(*entry);
      // Inherited bus addresses are dropped so that a child does not pick up the machine's buses
      // from them, and so that an address in extra_env is the only one of its name.
      if (text.starts_with("DBUS_SYSTEM_BUS_ADDRESS=") || text.starts_with("DBUS_SESSION_BUS_ADDRESS=")) continue;
      env.emplace_back(text);
    }
    for (const auto& entry : extra_env) env.push_back(entry);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    // The pointers refer into env's strings, so they are taken only once env is complete; a later
    // push_back could move them.
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error is duplicated from descriptor 1 after that has been opened on the output
    // file, so both streams end up there.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] has to be a path to the program.
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
  }

  static void stop(pid_t pid) {
    // -1 marks a process that was not started. Passed on to kill it would signal every process the
    // user may signal, and 0 would signal the test's own group.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // Waiting reaps the child and keeps the teardown in order: the next step starts after the
    // process has ended.
    int status = 0;
    ::waitpid(pid, &status, 0);
  }

  std::filesystem::path dir_;
  std::string address_;
  pid_t daemon_ = -1;
  pid_t mock_ = -1;
  // Holds one reference, which the destructor releases; null until a connection attempt succeeds.
  GDBusConnection* connection_ = nullptr;
};

}  // namespace benthorix::computers::bluez::testing
