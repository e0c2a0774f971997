#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "computers/sim/garmin_watch.hpp"
#include "computers/sim/shearwater_computer.hpp"
#include "computers/sim/sim_world.hpp"

namespace benthorix::computers::sim {

// The address of the demonstration dive computer.
inline constexpr std::string_view kDemoComputerAddress = "02:B7:4E:00:00:01";

// The address of the demonstration Garmin watch, "Descent 42".
inline constexpr std::string_view kDemoWatchAddress = "C4:A2:3E:00:00:42";

// Bytes 1-3 of the record addresses of the demonstration computer's three dives (byte 0 is 0).
inline constexpr std::array<std::array<std::uint8_t, 3>, 3> kDemoDiveAddresses = {{
    {0x01, 0x00, 0x00},
    {0x01, 0x20, 0x00},
    {0x01, 0x40, 0x00},
}};

// What the demonstration computer stores: three dives and their manifest.
ShearwaterContents demo_computer_contents();

// What the demonstration watch does: it lists two dive files in FileSync form, served from FIT
// fixtures, and a third file that is not FIT.
GarminWatchScript demo_watch_script();

// The world of the `simulated` backend, for the desktop build and benthorix-cli: a dive computer
// at kDemoComputerAddress: a simulated Shearwater computer named "Perdix 2", and the watch at
// kDemoWatchAddress.
std::shared_ptr<SimWorld> make_demo_world();

}  // namespace benthorix::computers::sim
