#pragma once

#include <cstdint>
#include <vector>

// The logs of the demonstration computer's three dives, as 32-byte records made with the record
// builder from simple profiles: a 30 m open-circuit dive, a 45 m trimix dive with two gas switches,
// and a closed-circuit dive with sub-samples and events.
namespace benthorix::computers::sim {

// The records of demonstration dive `number` (1, 2 or 3), in log order.
std::vector<std::vector<std::uint8_t>> demo_dive_records(int number);

// What the demonstration computer's manifest says of dive `number`.
struct DemoDiveSummary {
  std::uint32_t start_time = 0;
  std::uint32_t duration_s = 0;
  std::uint16_t max_depth_x10 = 0;
  std::uint16_t avg_depth_x10 = 0;
  bool is_closed_circuit = false;
};
DemoDiveSummary demo_dive_summary(int number);

}  // namespace benthorix::computers::sim
