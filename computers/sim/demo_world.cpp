/*
 * Assembles the simulated world: a dive computer holding three dives and a watch offering three
 * files. The computer's contents pair a manifest entry with the records stored under the start
 * address it names, and the watch's script pairs a listing entry with a file stored under the same
 * key. A listed item can be downloaded only while these pairs match, so both halves are filled in
 * one loop pass.
 */
#include "computers/sim/demo_world.hpp"

#include <string>

#include "computers/sim/demo_dives.hpp"
#include "computers/sim/demo_watch_files.hpp"
#include "computers/sim/shearwater_computer.hpp"

namespace benthorix::computers::sim {
namespace {

// One manifest entry of the demonstration computer: dive `number`, its depths in tenths of a metre,
// its start time and length in seconds, and bytes 1-3 of its record addresses.
ble::Bytes manifest_entry(std::uint8_t number, std::uint16_t max_depth_x10, std::uint16_t avg_depth_x10,
                          std::uint32_t start_time, std::uint32_t duration_s, std::uint8_t mode,
                          std::array<std::uint8_t, 3> start, std::array<std::uint8_t, 3> end) {
  // Starting from zeros leaves bytes 20 and 24, the first bytes of the two record addresses, at 0;
  // the loop below fills in the remaining three of each.
  ble::Bytes entry(32, 0x00);
  const auto put = [&entry](std::size_t at, std::size_t width, std::uint32_t value) {
    // Stores the high byte first by filling from the end of the field: 300 in two bytes at 16
    // gives 01 at 16 and 2C at 17.
    for (std::size_t i = 0; i < width; ++i) entry[at + width - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  entry[0] = 0xA5;
  entry[1] = 0xC4;
  put(2, 2, number);
  put(4, 4, start_time);
  put(8, 4, start_time + duration_s);
  put(12, 4, duration_s);
  put(16, 2, max_depth_x10);
  put(18, 2, avg_depth_x10);
  for (std::size_t i = 0; i < 3; ++i) {
    entry[21 + i] = start[i];
    entry[25 + i] = end[i];
  }
  entry[28] = 0;  // metres
  entry[30] = mode;
  entry[31] = 1;
  return entry;
}

}  // namespace

ShearwaterContents demo_computer_contents() {
  ShearwaterContents contents;
  ble::Bytes block;
  for (int number = 1; number <= 3; ++number) {
    const DemoDiveSummary dive = demo_dive_summary(number);
    const auto& start = kDemoDiveAddresses[static_cast<std::size_t>(number - 1)];
    // The end lies 0x10 above the start in the middle byte: 01 20 00 ends at 01 30 00, short of
    // the next dive's start at 01 40 00.
    const std::array<std::uint8_t, 3> end = {start[0], static_cast<std::uint8_t>(start[1] + 0x10), start[2]};
    const ble::Bytes entry = manifest_entry(static_cast<std::uint8_t>(number), dive.max_depth_x10, dive.avg_depth_x10,
                                            dive.start_time, dive.duration_s, dive.is_closed_circuit ? 0 : 1, start, end);
    block.insert(block.end(), entry.begin(), entry.end());
    contents.dives[start] = demo_dive_records(number);
  }
  contents.manifest_blocks = {block};
  return contents;
}

GarminWatchScript demo_watch_script() {
  // key_a carries the file's time in FIT seconds in its high half.
  constexpr std::uint64_t kFirstDay = 1100000000;
  // Successive files are a day apart, which keeps the keys distinct; with equal keys, one file
  // would replace another in files_by_key_a.
  const auto key_a = [](std::uint64_t days) { return ((kFirstDay + days * 86400) << 32) | 0x0100; };
  GarminWatchScript script;
  script.device_information = 150;
  // While either of these is unset, SimGarminWatch leaves that kind of request unanswered.
  script.listing = SimListing{};
  script.download = SimDownload{};
  const std::pair<const char*, std::vector<std::uint8_t>> files[] = {
      {"FIT_TYPE_4", demo_watch_fit("two_lap_multi_gas")},
      {"FIT_TYPE_4", demo_watch_fit("ccr_diluent")},
      {"FIT_TYPE_4", std::vector<std::uint8_t>(3200, 0x20)},  // listed as a dive, but not FIT
  };
  for (std::uint64_t i = 0; i < std::size(files); ++i) {
    const auto& [type, bytes] = files[i];
    script.listing->entries.push_back(SimFileSyncEntry{key_a(i), 2 + i, type, 4, static_cast<std::uint32_t>(bytes.size()), 0});
    script.download->files_by_key_a[key_a(i)] = bytes;
  }
  return script;
}

std::shared_ptr<SimWorld> make_demo_world() {
  auto world = std::make_shared<SimWorld>();
  world->add(shearwater_peripheral(std::string(kDemoComputerAddress), "Perdix 2",
                                   std::make_shared<ShearwaterComputer>(demo_computer_contents())));
  world->add(Peripheral{.address = std::string(kDemoWatchAddress),
                        .name = "Descent 42",
                        .rssi_by_cycle = {-71},
                        .services = {std::string(kGarminAdvertisedService)},
                        .gatt = std::make_shared<SimGarminWatch>(demo_watch_script())});
  return world;
}

}  // namespace benthorix::computers::sim
