/*
 * Turns three fixed dive profiles into complete record logs and into the summary figures a
 * manifest needs. A dive number selects a DemoDive, whose waypoints depth_at and gas_at read
 * minute by minute; build_dive wraps those samples in opening and closing records, while
 * demo_dive_summary works out length, maximum and mean. Both paths read the same profile with the
 * same rounding, so a log and its summary agree. No state is kept between calls, and an unknown
 * number gives no records and an all-zero summary.
 */
#include "computers/sim/demo_dives.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "computers/sim/record_builder.hpp"

namespace benthorix::computers::sim {
namespace {

using Records = std::vector<std::vector<std::uint8_t>>;

// A point of a profile: the minute, the depth in metres, and the gas breathed from there on.
struct Waypoint {
  // Minutes must rise from one waypoint to the next: depth_at divides by the difference, and
  // gas_at keeps the last match it meets.
  int minute;
  double depth_m;
  int o2_percent;
  int he_percent;
};

struct DemoDive {
  int number;
  bool is_closed_circuit;
  std::uint32_t start_time;
  std::vector<Waypoint> profile;  // one sample a minute, the depth interpolated between points
};

// Finds the first segment that ends at or after `minute` and interpolates in it, giving tenths of
// a metre, rounded. In dive 1, minute 33 lies halfway between 30 m at minute 30 and 5 m at minute
// 36, so the result is 175. Past the last waypoint no segment matches and the result is 0.
int depth_at(const std::vector<Waypoint>& profile, int minute) {
  for (std::size_t i = 1; i < profile.size(); ++i) {
    if (minute <= profile[i].minute) {
      const Waypoint& a = profile[i - 1];
      const Waypoint& b = profile[i];
      const double share = static_cast<double>(minute - a.minute) / static_cast<double>(b.minute - a.minute);
      return static_cast<int>(std::lround((a.depth_m + (b.depth_m - a.depth_m) * share) * 10.0));
    }
  }
  return 0;
}

// Keeps the last waypoint at or before `minute`, so a switch counts from its own minute: in dive
// 2, minute 30 still gives 21/35 and minute 31 gives 50/0. The profile must not be empty, and the
// returned reference points into it.
const Waypoint& gas_at(const std::vector<Waypoint>& profile, int minute) {
  const Waypoint* gas = &profile.front();
  for (const Waypoint& point : profile) {
    if (point.minute <= minute) gas = &point;
  }
  return *gas;
}

Records build_dive(const DemoDive& dive) {
  Records records;
  const int length_min = dive.profile.back().minute;
  int max_depth_x10 = 0;
  // Takes the maximum over the samples themselves, so the closing record cannot claim a depth that
  // no sample shows.
  for (int minute = 0; minute <= length_min; ++minute) max_depth_x10 = std::max(max_depth_x10, depth_at(dive.profile, minute));
  const Waypoint& first = dive.profile.front();
  records.push_back(build_record(0x10, {{"dive_number", dive.number}, {"gf_low", 30}, {"gf_high", 70}, {"depth_units", 0},
                                        {"dive_start", dive.start_time}, {"firmware_version", 88},
                                        {"gas_0_oc_o2", first.o2_percent}, {"gas_0_oc_he", first.he_percent},
                                        {"ppo2_low_x100", 70}, {"ppo2_high_x100", 130}}));
  records.push_back(build_record(0x11, {{"gf_low", 30}, {"gf_high", 70}, {"serial_number", "2b7a0001"},
                                        {"surface_pressure_mbars", 1013}}));
  records.push_back(build_record(0x12, {{"deco_model", 0}, {"last_stop_depth", 3}, {"oc_max_ppo2_x100", 140}}));
  records.push_back(build_record(0x13, {{"salinity", 1030}}));
  records.push_back(build_record(0x14, {{"computer_mode", dive.is_closed_circuit ? "CC/BO" : "OC Tec"},
                                        {"computer_mode_id", dive.is_closed_circuit ? 0 : 1},
                                        {"battery_type", "3.7V Li-Ion"}, {"battery_type_id", 5}, {"log_version", 13}}));
  // The rate of 60000 ms has to match the one-minute step of the sample loop below.
  records.push_back(build_record(0x15, {{"log_sample_rate_ms", 60000}, {"timezone_offset", 3600}, {"language", "English"}}));
  records.push_back(build_record(0x16, nlohmann::json::object()));
  records.push_back(build_record(0x17, nlohmann::json::object()));
  for (int minute = 0; minute <= length_min; ++minute) {
    const Waypoint& gas = gas_at(dive.profile, minute);
    const int depth = depth_at(dive.profile, minute);
    records.push_back(build_record(0x01, {{"depth", depth}, {"o2_percent", gas.o2_percent}, {"he_percent", gas.he_percent},
                                          {"water_temp", depth > 150 ? 12 : 16}, {"cns", minute / 4},
                                          {"status_open_circuit", !dive.is_closed_circuit},
                                          {"ppo2_setpoint", dive.is_closed_circuit ? 130 : 0}}));
    // Sub-samples follow the sample of minutes 5, 15, 25 and so on, which gives nine such records
    // in the 90-minute dive 3.
    if (dive.is_closed_circuit && minute % 10 == 5) {
      // A tenth of a metre counts as 10 mbar on top of 1013 at the surface: 40 m is a depth of
      // 400, giving 5013.
      const int mbar = 1013 + depth * 10;
      records.push_back(build_record(
          0x02, {{"sub_samples", {{{"depth_mbar", mbar}, {"temp_x10", 140}, {"ascent_rate_mbar_min", 0}, {"battery_x10", 38}},
                                  {{"depth_mbar", mbar + 5}, {"temp_x10", 140}, {"ascent_rate_mbar_min", -100}, {"battery_x10", 38}}}}}));
    }
    if (dive.is_closed_circuit && minute == 20) {
      records.push_back(build_record(0x30, {{"event_type", 38}, {"timestamp", minute * 60}, {"compass_heading", 270}, {"tag_type", 1}}));
    }
    // A gas switch is noticed by its oxygen share alone; a change of helium only would add no
    // event. Minute 0 has no minute before it to compare with. Dive 2 gets two events, at 1860 s
    // and 2700 s.
    if (minute > 0 && gas_at(dive.profile, minute - 1).o2_percent != gas.o2_percent) {
      records.push_back(build_record(0x30, {{"event_type", 2}, {"timestamp", minute * 60}}));
    }
  }
  records.push_back(build_record(0x20, {{"max_depth_x10", max_depth_x10}, {"dive_length", length_min * 60},
                                        {"dive_end", dive.start_time + static_cast<std::uint32_t>(length_min * 60)},
                                        {"firmware_version", 88}}));
  records.push_back(build_record(0x21, {{"gf_low", 30}, {"gf_high", 70}}));
  for (const std::uint8_t type : {0x22, 0x23, 0x24, 0x25, 0x26, 0x27}) records.push_back(build_record(type, nlohmann::json::object()));
  records.push_back(build_record(0xFF, {{"serial_number", "2b7a0001"}, {"firmware_version", 88}, {"log_version", 13},
                                        {"product", "Perdix 2"}}));
  return records;
}

std::optional<DemoDive> demo_dive(int number) {
  switch (number) {
    case 1:
      // The three start times lie 86400 s apart, so the dives fall on successive days.
      return DemoDive{1, false, 1704103200, {{0, 0, 21, 0}, {3, 30, 21, 0}, {30, 30, 21, 0}, {36, 5, 21, 0}, {45, 5, 21, 0}, {49, 0, 21, 0}}};
    case 2:
      return DemoDive{2, false, 1704189600,
                      {{0, 0, 21, 35}, {4, 45, 21, 35}, {25, 45, 21, 35}, {31, 21, 50, 0}, {45, 6, 100, 0}, {80, 6, 100, 0}, {83, 0, 100, 0}}};
    case 3:
      return DemoDive{3, true, 1704276000, {{0, 0, 10, 50}, {5, 40, 10, 50}, {45, 40, 10, 50}, {60, 6, 10, 50}, {88, 6, 10, 50}, {90, 0, 10, 50}}};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::vector<std::vector<std::uint8_t>> demo_dive_records(int number) {
  const auto dive = demo_dive(number);
  return dive ? build_dive(*dive) : Records{};
}

DemoDiveSummary demo_dive_summary(int number) {
  const auto dive = demo_dive(number);
  if (!dive) return {};
  DemoDiveSummary summary;
  summary.start_time = dive->start_time;
  const int length_min = dive->profile.back().minute;
  summary.duration_s = static_cast<std::uint32_t>(length_min * 60);
  summary.is_closed_circuit = dive->is_closed_circuit;
  long long sum = 0;
  int count = 0;
  for (int minute = 0; minute <= length_min; ++minute) {
    const int depth = depth_at(dive->profile, minute);
    summary.max_depth_x10 = std::max<std::uint16_t>(summary.max_depth_x10, static_cast<std::uint16_t>(depth));
    // Samples at the surface stay out of the mean. Dive 1 has 48 samples below the surface, adding
    // up to 10151, so its mean is 211, or 21.1 m.
    if (depth > 0) {
      sum += depth;
      ++count;
    }
  }
  // The test for zero keeps a profile that stays at the surface from dividing by zero.
  summary.avg_depth_x10 = count == 0 ? 0 : static_cast<std::uint16_t>(std::lround(static_cast<double>(sum) / count));
  return summary;
}

}  // namespace benthorix::computers::sim
