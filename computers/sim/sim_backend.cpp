/*
 * Returns a factory that reads the world's knobs on each call, so a changed knob affects the next
 * creation.
 */
#include "computers/sim/sim_backend.hpp"

#include "computers/sim/sim_central.hpp"

namespace benthorix::computers::sim {

ble::BackendFactory simulated_backend(std::shared_ptr<SimWorld> world, asio::any_io_executor executor,
                                      std::shared_ptr<shell::Clock> clock, SimBounds bounds) {
  return [world = std::move(world), executor = std::move(executor),
          clock = std::move(clock), bounds]() -> std::expected<ble::CreatedCentral, std::string> {
    const auto knobs = world->knobs();
    if (knobs.creation_error) return std::unexpected(*knobs.creation_error);
    // A registration error does not stop the creation: it is handed back beside a working central.
    return ble::CreatedCentral{SimCentral::make(world, executor, clock, bounds), knobs.registration_error};
  };
}

}  // namespace benthorix::computers::sim
