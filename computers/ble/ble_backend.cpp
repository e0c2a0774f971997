/*
 * Chooses the Bluetooth backend from an environment variable and returns a factory for it. Making
 * the factory reads nothing; calling it reads the variable and then runs either the installed
 * BlueZ maker or the simulated world. The maker sits in one process-wide slot behind a mutex, so
 * it has to be installed before the factory is called.
 */
#include "computers/ble/ble_backend.hpp"

#include <mutex>
#include <string_view>

#include <fmt/format.h>

#include "computers/sim/demo_world.hpp"
#include "computers/sim/sim_backend.hpp"
#include "shell/core/log/logger.hpp"

namespace benthorix::computers::ble {
namespace {
constexpr std::string_view kTarget = "benthorix_lib::ble";

struct InstalledMaker {
  std::mutex mutex;
  BluezBackendMaker maker;
};

// A function-local static is built on first use, so a maker can be installed at any point of
// start-up.
InstalledMaker& installed_maker() {
  static InstalledMaker installed;
  return installed;
}

// Returns a copy, so that the maker runs without the mutex held.
BluezBackendMaker bluez_maker() {
  auto& installed = installed_maker();
  const std::lock_guard lock(installed.mutex);
  return installed.maker;
}

}  // namespace

void install_bluez_backend(BluezBackendMaker maker) {
  auto& installed = installed_maker();
  const std::lock_guard lock(installed.mutex);
  installed.maker = std::move(maker);
}

std::expected<BleBackendKind, std::string> ble_backend_named(const char* value) {
  // A string_view must not be built from a null pointer, so an unset variable becomes the empty
  // name first.
  const std::string_view name = value != nullptr ? value : "";
  if (name.empty() || name == "bluez") return BleBackendKind::Bluez;
  if (name == "simulated") return BleBackendKind::Simulated;
  return std::unexpected(fmt::format("unknown Bluetooth LE backend \"{}\" (BENTHORIX_BLE_BACKEND is bluez or simulated)", name));
}

BackendFactory environment_backend(std::function<const char*(const char*)> getenv, asio::any_io_executor executor,
                                   std::shared_ptr<shell::Clock> clock) {
  return [getenv = std::move(getenv), executor = std::move(executor),
          clock = std::move(clock)]() -> std::expected<CreatedCentral, std::string> {
    const auto kind = ble_backend_named(getenv("BENTHORIX_BLE_BACKEND"));
    if (!kind) {
      shell::log::log_warn(kTarget, "[ble] " + kind.error());
      return std::unexpected(kind.error());
    }
    if (*kind == BleBackendKind::Bluez) {
      auto maker = bluez_maker();
      if (!maker) return std::unexpected(std::string("the BlueZ backend is not part of this program"));
      // The maker only returns a factory; the second pair of parentheses runs it.
      return maker(getenv, executor, clock)();
    }
    return sim::simulated_backend(sim::make_demo_world(), executor, clock)();
  };
}

}  // namespace benthorix::computers::ble
