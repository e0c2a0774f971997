#include "computers/sim/demo_world.hpp"

#include <string>

namespace benthorix::computers::sim {

std::shared_ptr<SimWorld> make_demo_world() {
  auto world = std::make_shared<SimWorld>();
  world->add(Peripheral{.address = std::string(kDemoComputerAddress),
                        .name = "Perdix 2",
                        .rssi_by_cycle = {-58},
                        .services = {"FE25C237-0ECE-443C-B0AA-E02033E7029D"}});
  return world;
}

}  // namespace benthorix::computers::sim
