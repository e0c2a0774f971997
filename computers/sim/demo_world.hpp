#pragma once

#include <memory>
#include <string_view>

#include "computers/sim/sim_world.hpp"

namespace benthorix::computers::sim {

// The address of the demonstration dive computer.
inline constexpr std::string_view kDemoComputerAddress = "02:B7:4E:00:00:01";

// The world of the `simulated` backend, for the desktop build and benthorix-cli: a dive computer
// at kDemoComputerAddress: a simulated Shearwater computer named "Perdix 2".
std::shared_ptr<SimWorld> make_demo_world();

}  // namespace benthorix::computers::sim
