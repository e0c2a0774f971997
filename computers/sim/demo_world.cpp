#include "computers/sim/demo_world.hpp"

#include <string>

#include "computers/sim/shearwater_computer.hpp"

namespace benthorix::computers::sim {

std::shared_ptr<SimWorld> make_demo_world() {
  auto world = std::make_shared<SimWorld>();
  world->add(shearwater_peripheral(std::string(kDemoComputerAddress), "Perdix 2",
                                   std::make_shared<ShearwaterComputer>()));
  return world;
}

}  // namespace benthorix::computers::sim
