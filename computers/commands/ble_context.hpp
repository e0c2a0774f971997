#pragma once

#include <functional>
#include <memory>

#include "computers/ble/async_mutex.hpp"
#include "computers/ble/ble_plugin.hpp"
#include "computers/ble/lazy.hpp"
#include "computers/garmin/garmin_sync.hpp"
#include "shell/core/clock/clock.hpp"
#include "shell/core/command/app_handle.hpp"
#include "shell/core/runtime/blocking_jobs.hpp"

namespace benthorix::computers::commands {

// The process-wide state of the Bluetooth link in one object: DEVICE_LOCK, BLE_INIT_LOCK and
// GARMIN_SYNC (made on first use), the plug-in's handler slot, and where APP_HANDLE, the backend,
// blocking jobs and the clock come from. The process has one (process_ble_context()); each test
// makes its own.
class BleContext {
 public:
  using AppHandleSource = std::function<std::shared_ptr<shell::command::AppHandle>()>;

  BleContext(AppHandleSource app_handle, ble::BackendFactory backend, shell::BlockingJobs& jobs,
             std::shared_ptr<shell::Clock> clock)
      : app_handle(std::move(app_handle)), backend(std::move(backend)), jobs(jobs), clock(std::move(clock)) {}
  BleContext(const BleContext&) = delete;
  BleContext& operator=(const BleContext&) = delete;

  // Serialises all link work of both vendors; waits have no limit of their own.
  ble::Lazy<ble::AsyncMutex> device_lock;
  // Taken only inside get_ble_handler, always the last lock taken.
  ble::Lazy<ble::AsyncMutex> init_lock;
  ble::BleHandlerSlot handlers;
  // GARMIN_SYNC; never held while DEVICE_LOCK is awaited.
  garmin::GarminSync garmin_sync;

  const AppHandleSource app_handle;  // nullptr until the setup hook stored APP_HANDLE
  const ble::BackendFactory backend;
  shell::BlockingJobs& jobs;
  const std::shared_ptr<shell::Clock> clock;
};

// The process's context: APP_HANDLE from shell::command::app_handle_cell(), the backend that
// BENTHORIX_BLE_BACKEND names, the runtime's blocking pool and the steady clock.
BleContext& process_ble_context();

}  // namespace benthorix::computers::commands
