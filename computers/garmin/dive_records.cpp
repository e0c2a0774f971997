/*
 * Turns parsed FIT dives into JSON pairs of a manifest entry and a dive log, and makes manifest
 * entries alone from directory listings. A log has four parts, built one by one from the same
 * dive: opening, samples, closing and events. Sample, maximum and average depths are written in
 * the log as ten times the input, while the manifest keeps them unscaled; minutes become seconds
 * for dive length and event times. For the gas at each sample the rows ask one GasInUse, which
 * works out the switches beforehand.
 */
#include "computers/garmin/dive_records.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>

namespace benthorix::computers::garmin {

using nlohmann::json;

namespace {

// Added to a FIT timestamp to get Unix seconds, as the two counts start at different moments.
constexpr std::uint64_t kFitEpochUnixSeconds = 631065600;

// Nearest whole number, halves away from zero; a value that is not finite stays so (written null).
double rounded(double value) { return std::round(value); }

// A rounded value stored as a JSON integer; the inputs are bounded (u32 seconds and their minutes).
std::int64_t rounded_integer(double value) {
  const double r = std::round(value);
  // NaN and infinity have no integer form, and casting them would be undefined, so they become 0.
  if (!std::isfinite(r)) return 0;
  // Clamped before the cast, which is undefined for a double outside the integer's range. The
  // bound lies below 2^53, where a double still holds every whole number exactly.
  return static_cast<std::int64_t>(std::clamp(r, -9.0e15, 9.0e15));
}

json or_null(const std::optional<double>& value) { return value ? json(*value) : json(nullptr); }
json or_null(const std::optional<std::string>& value) { return value ? json(*value) : json(nullptr); }

// 45.5 minutes give 2730. A negative duration becomes 0, so the manifest's end never comes before
// its start.
std::int64_t duration_seconds(const FitDive& dive) { return std::max<std::int64_t>(0, rounded_integer(dive.duration_min * 60.0)); }

// The index with its low byte first, padded to four bytes: 0x0102 gives 02 01 00 00.
std::vector<std::uint8_t> file_address(std::uint16_t file_index) {
  return {static_cast<std::uint8_t>(file_index & 0xFF), static_cast<std::uint8_t>(file_index >> 8), 0, 0};
}

// The gas in use at each sample: the last switch at or before it (switches stable-sorted by time),
// else the first gas that is not disabled; a switch's number finds its gas by message index, the
// first gas of a number winning.
class GasInUse {
 public:
  // Keeps a reference to the dive's gases, so the dive must outlive this object.
  explicit GasInUse(const FitDive& dive) : gases_(dive.gases) {
    for (const auto& event : dive.events) {
      if (event.gas) switches_.push_back({event.time_min, *event.gas});
    }
    // at() searches by halving and needs this order. Being stable, it lets the switch listed last
    // win when two have the same time.
    std::stable_sort(switches_.begin(), switches_.end(),
                     [](const Switch& a, const Switch& b) { return a.time_min < b.time_min; });
    for (std::size_t i = 0; i < gases_.size(); ++i) {
      by_index_.try_emplace(gases_[i].message_index, i);
      if (!first_enabled_ && gases_[i].status != "disabled") first_enabled_ = i;
    }
  }

  // (o2 percent, he percent) at time t.
  std::pair<double, double> at(double time_min) const {
    // A dive without gases counts as air.
    if (gases_.empty()) return {21.0, 0.0};
    // Finds the first switch after the time asked for; the one before it is in force. With
    // switches at 0 and 20 minutes, 19.9 gives the first and 20 the second. Before the earliest
    // switch there is none, and the first gas not disabled is used.
    const auto after = std::upper_bound(switches_.begin(), switches_.end(), time_min,
                                        [](double t, const Switch& s) { return t < s.time_min; });
    std::optional<std::uint32_t> number;
    if (after != switches_.begin()) {
      number = std::prev(after)->gas;
    } else if (first_enabled_) {
      number = gases_[*first_enabled_].message_index;
    }
    // With every gas disabled the first gas stands, whatever a switch names.
    std::size_t chosen = first_enabled_.value_or(0);
    // A switch naming a number that no gas has leaves the first gas not disabled in place.
    if (number && first_enabled_) {
      if (const auto found = by_index_.find(*number); found != by_index_.end()) chosen = found->second;
    }
    return {gases_[chosen].o2_percent, gases_[chosen].he_percent};
  }

 private:
  struct Switch {
    double time_min;
    std::uint32_t gas;
  };
  const std::vector<FitGas>& gases_;
  std::vector<Switch> switches_;
  std::unordered_map<std::uint32_t, std::size_t> by_index_;
  // A position in gases_, not a message index; empty when there are no gases or all are disabled.
  std::optional<std::size_t> first_enabled_;
};

json opening_of(const FitDive& dive) {
  json opening = json::object();
  opening["dive_number"] = static_cast<std::int64_t>(dive.dive_number.value_or(0));
  opening["dive_start"] = static_cast<std::int64_t>(dive.start_time);
  opening["depth_units"] = 0;
  // The rate comes from the first two samples alone: times 0 and 0.5 minutes give 30000. The
  // default stays when there are fewer than two samples or the step is not positive.
  std::int64_t rate_ms = 1000;
  if (dive.samples.size() >= 2) {
    const std::int64_t step = rounded_integer((dive.samples[1].time_min - dive.samples[0].time_min) * 60000.0);
    if (step > 0) rate_ms = step;
  }
  opening["log_sample_rate_ms"] = rate_ms;
  opening["computer_mode"] = computer_mode_for(dive.dive_kind);
  opening["gf_low"] = or_null(dive.gf_low);
  opening["gf_high"] = or_null(dive.gf_high);
  opening["gas_count"] = static_cast<std::int64_t>(dive.gases.size());
  // Keys carry the gas's message index, not its place in the list: an open-circuit gas with index
  // 2 gives gas_2_oc_o2 and gas_2_oc_he.
  for (const auto& gas : dive.gases) {
    const bool is_diluent = gas.mode == "closedCircuitDiluent";
    opening[fmt::format("gas_{}_{}_o2", gas.message_index, is_diluent ? "cc" : "oc")] = gas.o2_percent;
    opening[fmt::format("gas_{}_{}_he", gas.message_index, is_diluent ? "cc" : "oc")] = gas.he_percent;
    // A diluent appears under the "oc" keys as well as the "cc" keys, with the same percentages.
    if (is_diluent) {
      opening[fmt::format("gas_{}_oc_o2", gas.message_index)] = gas.o2_percent;
      opening[fmt::format("gas_{}_oc_he", gas.message_index)] = gas.he_percent;
    }
  }
  return opening;
}

json samples_of(const FitDive& dive) {
  // Built once for the dive, so the switches are sorted once and not for each sample.
  const GasInUse gas_in_use(dive);
  json samples = json::array();
  for (const auto& sample : dive.samples) {
    json row = json::object();
    // A depth of 18.34 becomes 183.
    row["depth"] = rounded(sample.depth * 10.0);
    row["deco_ceiling"] = sample.next_stop_depth ? rounded(*sample.next_stop_depth) : 0.0;
    const bool has_stop = sample.next_stop_depth && *sample.next_stop_depth > 0.0;
    // One key carries either of two times. A next stop of 6.0 selects next_stop_time_min; a stop
    // of 0.0 or none selects ndl_min. If the selected time is missing the row gets null, without
    // falling back to the other.
    const auto& minutes = has_stop ? sample.next_stop_time_min : sample.ndl_min;
    row["next_stop_or_ndl_time"] = minutes ? json(rounded(*minutes)) : json(nullptr);
    row["water_temp"] = or_null(sample.temperature);
    // Written in hundredths: 1.296 becomes 130.
    row["avg_ppo2"] = sample.po2 ? json(rounded(*sample.po2 * 100.0)) : json(nullptr);
    const auto [o2, he] = gas_in_use.at(sample.time_min);
    row["o2_percent"] = o2;
    row["he_percent"] = he;
    row["cns"] = or_null(sample.cns_load);
    samples.push_back(std::move(row));
  }
  return samples;
}

json closing_of(const FitDive& dive, const FitDeviceIdentity& device) {
  json closing = json::object();
  // An unknown depth stays null here, whereas the manifest entry gets 0.
  closing["max_depth_x10"] = dive.max_depth ? json(rounded(*dive.max_depth * 10.0)) : json(nullptr);
  closing["avg_depth_x10"] = dive.avg_depth ? json(rounded(*dive.avg_depth * 10.0)) : json(nullptr);
  closing["dive_length"] = rounded(dive.duration_min * 60.0);
  // Rounded after adding: a start of 1000 and a length of 2730.6 seconds give 3731.
  closing["dive_end"] = rounded(dive.duration_min * 60.0 + static_cast<double>(dive.start_time));
  closing["cns"] = or_null(dive.end_cns);
  closing["serial_number"] = or_null(device.serial_number);
  closing["product"] = or_null(device.product);
  closing["firmware_version"] = or_null(device.firmware_version);
  closing["surface_interval_min"] = or_null(dive.surface_interval_min);
  closing["otu"] = or_null(dive.o2_toxicity);
  const auto& entry = dive.entry_position;
  const auto& exit = dive.exit_position;
  // Both coordinates come from one optional position, so they are present together or null
  // together.
  closing["entry_lat"] = entry ? json(entry->latitude) : json(nullptr);
  closing["entry_lon"] = entry ? json(entry->longitude) : json(nullptr);
  closing["exit_lat"] = exit ? json(exit->latitude) : json(nullptr);
  closing["exit_lon"] = exit ? json(exit->longitude) : json(nullptr);
  return closing;
}

json events_of(const FitDive& dive) {
  json events = json::array();
  for (const auto& event : dive.events) {
    json row = json::object();
    // 1.5 minutes become 90 seconds.
    row["timestamp"] = rounded(event.time_min * 60.0);
    row["event_type"] = event.kind;
    row["detail"] = or_null(event.detail);
    events.push_back(std::move(row));
  }
  return events;
}

// Padded with zeros to 16 digits, so two keys written one after the other cannot run together
// ambiguously: 255 gives 00000000000000ff.
std::string hex16(std::uint64_t value) { return fmt::format("{:016x}", value); }

void append_le(std::vector<std::uint8_t>& out, std::uint64_t value) {
  // Lowest byte first: 0x0102 gives 02 01 and six zero bytes.
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

// The match is exact, including case; a kind not named here, the empty one included, gives "OC".
std::string computer_mode_for(std::string_view dive_kind) {
  if (dive_kind == "apneaHunting" || dive_kind == "apnea") return "Freedive";
  if (dive_kind == "gauge") return "Gauge";
  if (dive_kind == "ccr") return "CC";
  return "OC";
}

json dive_pair_json(const DivePair& pair) {
  json object = json::object();
  object["manifest"] = records::manifest_entry_sorted_json(pair.manifest);
  object["log"] = pair.log;
  return object;
}

json garmin_dive_log(const FitDive& dive, const FitDeviceIdentity& device) {
  json log = json::object();
  log["opening"] = opening_of(dive);
  log["samples"] = samples_of(dive);
  log["closing"] = closing_of(dive, device);
  log["events"] = events_of(dive);
  return log;
}

// Gives one pair per dive in the file's order, counted from 0: the second dive of file 7 is
// "garmin-7-1". A file without dives gives an empty array.
json fit_dive_to_pair(const ParsedFitFile& file, std::uint16_t file_index) {
  json pairs = json::array();
  for (std::size_t n = 0; n < file.dives.size(); ++n) {
    const FitDive& dive = file.dives[n];
    records::ManifestEntry manifest;
    manifest.id = fmt::format("garmin-{}-{}", file_index, n);
    manifest.dive_number = dive.dive_number.value_or(0);
    manifest.start_time = dive.start_time;
    manifest.duration = duration_seconds(dive);
    // Uses the two fields set just above, so it has to come after them.
    manifest.end_time = manifest.start_time + manifest.duration;
    manifest.max_depth = dive.max_depth.value_or(0.0);
    manifest.avg_depth = dive.avg_depth.value_or(0.0);
    // The address names the file, not the dive, so dives from one file share it and start equals
    // end.
    manifest.record_address_start = file_address(file_index);
    manifest.record_address_end = manifest.record_address_start;
    manifest.depth_units = "meters";
    manifest.computer_mode = computer_mode_for(dive.dive_kind);
    pairs.push_back(dive_pair_json({std::move(manifest), garmin_dive_log(dive, file.device)}));
  }
  return pairs;
}

// Fills in only the id, the number, the address and the mode; the other fields keep their
// defaults.
records::ManifestEntry manifest_entry_from_listing(const FileSyncEntry& entry, std::uint32_t dive_number) {
  records::ManifestEntry manifest;
  manifest.id = "garmin2-" + hex16(entry.key_a) + hex16(entry.key_b);
  manifest.dive_number = dive_number;
  // The address is 16 bytes, key_a and then key_b, in the same order as in the id but with each
  // key's low byte first.
  append_le(manifest.record_address_start, entry.key_a);
  append_le(manifest.record_address_start, entry.key_b);
  manifest.record_address_end = manifest.record_address_start;
  manifest.computer_mode = "OC";
  return manifest;
}

// The id is the one fit_dive_to_pair gives the first dive of the same file index, so a listed file
// and its first dive match by id.
records::ManifestEntry manifest_entry_from_record(const LegacyDirectoryEntry& entry) {
  records::ManifestEntry manifest;
  manifest.id = fmt::format("garmin-{}-0", entry.file_index);
  // A zero timestamp leaves start_time at its default instead of turning into the FIT epoch. The
  // sum below is made in 64 bits, so it cannot wrap before it is limited.
  if (entry.timestamp != 0) {
    // Unsigned 32-bit, held at its largest value rather than wrapped round to an early date.
    manifest.start_time = static_cast<std::int64_t>(
        std::min<std::uint64_t>(entry.timestamp + kFitEpochUnixSeconds, std::numeric_limits<std::uint32_t>::max()));
  }
  manifest.record_address_start = file_address(entry.file_index);
  manifest.record_address_end = manifest.record_address_start;
  manifest.computer_mode = "OC";
  return manifest;
}

}  // namespace benthorix::computers::garmin
