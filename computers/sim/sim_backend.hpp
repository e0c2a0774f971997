#pragma once

#include <memory>

#include "computers/ble/ble_plugin.hpp"
#include "computers/sim/sim_world.hpp"
#include "shell/core/clock/clock.hpp"
#include "shell/core/runtime/asio.hpp"

namespace benthorix::computers::sim {

// The simulated backend over `world`: each creation honours the world's creation and registration
// knobs, and a successful one makes a new central on `executor` and `clock` with `bounds`.
ble::BackendFactory simulated_backend(std::shared_ptr<SimWorld> world, asio::any_io_executor executor,
                                      std::shared_ptr<shell::Clock> clock, SimBounds bounds = {});

}  // namespace benthorix::computers::sim
