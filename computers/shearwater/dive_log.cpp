/*
 * Sorts decoded records by type into the opening, samples, closing and events of one JSON dive
 * log, then completes the closing from the samples. The order of the records matters, since later
 * values replace earlier ones and an 0xE1 record extends the sample before it. The average depth
 * and the rates come last because they need the full sample list. Records that are no objects,
 * have no usable log_type or have a type not handled here are dropped without an error.
 */
#include "computers/shearwater/dive_log.hpp"

#include <cmath>
#include <optional>

namespace benthorix::computers::shearwater {
namespace {

// A JSON integer that is not negative.
std::optional<std::uint64_t> non_negative_integer(const nlohmann::json& value) {
  // Tested first because an unsigned value may be too large for the signed read on the next line.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

std::optional<std::uint64_t> integer_at(const nlohmann::json& map, const char* key) {
  const auto found = map.find(key);
  return found == map.end() ? std::nullopt : non_negative_integer(*found);
}

// Copies every key but log_type into `into`, replacing what is there.
void merge_without_type(const nlohmann::json& from, nlohmann::json& into) {
  for (const auto& [key, value] : from.items()) {
    if (key != "log_type") into[key] = value;
  }
}

std::optional<double> numeric_depth(const nlohmann::json& sample) {
  if (!sample.is_object()) return std::nullopt;
  const auto found = sample.find("depth");
  if (found == sample.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

std::uint32_t clamp_to_u32(double value) {
  // Written as a negation so that NaN also gives 0. Converting NaN or an out-of-range double to an
  // integer is undefined, so both ends are cut off first; fractions are dropped.
  if (!(value > 0)) return 0;
  if (value >= 4294967295.0) return 4294967295U;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

Rates ascent_descent_rates(const nlohmann::json& samples, std::uint32_t interval_ms) {
  // Only samples with a depth pair up: a sub-sample between two samples is no depth of 0.
  std::vector<double> depths;
  if (samples.is_array()) {
    for (const auto& sample : samples) {
      if (const auto depth = numeric_depth(sample)) depths.push_back(*depth);
    }
  }
  // Without a pair there is no step to measure, and an interval of 0 would divide by zero; both
  // give all rates as 0.
  if (depths.size() < 2 || interval_ms == 0) return {};
  double descent_sum = 0, ascent_sum = 0, max_descent = 0, max_ascent = 0;
  std::uint64_t descents = 0, ascents = 0;
  for (std::size_t i = 1; i < depths.size(); ++i) {
    const double diff = depths[i] - depths[i - 1];
    // Smaller changes count as level and enter neither the sums nor the counts, so they do not
    // pull the averages down.
    if (std::fabs(diff) < 0.5) continue;
    // Depths 0, 100, 110, 110, 40, 0 at 10000 ms give descents of 6000 and 600 and ascents of 4200
    // and 2400, so both averages are 3300.
    const double rate = std::fabs(diff) * 600000.0 / static_cast<double>(interval_ms);
    if (diff > 0) {
      descent_sum += rate;
      ++descents;
      max_descent = std::fmax(max_descent, rate);
    } else {
      ascent_sum += rate;
      ++ascents;
      max_ascent = std::fmax(max_ascent, rate);
    }
  }
  const double avg_descent = descents == 0 ? 0 : descent_sum / static_cast<double>(descents);
  const double avg_ascent = ascents == 0 ? 0 : ascent_sum / static_cast<double>(ascents);
  return {clamp_to_u32(max_descent), clamp_to_u32(avg_descent), clamp_to_u32(max_ascent), clamp_to_u32(avg_ascent)};
}

nlohmann::json assemble_dive_log(const std::vector<nlohmann::json>& records) {
  nlohmann::json opening = nlohmann::json::object();
  nlohmann::json closing = nlohmann::json::object();
  nlohmann::json samples = nlohmann::json::array();
  nlohmann::json events = nlohmann::json::array();
  for (const auto& record : records) {
    if (!record.is_object()) continue;
    const auto type_value = integer_at(record, "log_type");
    if (!type_value) continue;
    // Only the low byte decides, so a log_type of 0x101 is handled as 0x01.
    const auto type = static_cast<std::uint8_t>(*type_value & 0xFF);
    if (type == 0x01) {
      samples.push_back(record);
    } else if (type == 0x02) {
      const auto found = record.find("sub_samples");
      if (found != record.end() && found->is_array()) {
        // Sub-samples join the same list as plain samples, in recorded order, whatever JSON type
        // they have; later steps therefore check for an object.
        for (const auto& sub_sample : *found) samples.push_back(sub_sample);
      }
    } else if (type >= 0x10 && type <= 0x17) {
      merge_without_type(record, opening);
    } else if ((type >= 0x20 && type <= 0x27) || type == 0xFF) {
      merge_without_type(record, closing);
    } else if (type == 0x30) {
      events.push_back(record);
    } else if (type == 0xE1) {
      // Without an earlier sample there is nothing to extend and the record is lost. After an 0x02
      // record it extends the last sub-sample.
      if (!samples.empty() && samples.back().is_object()) merge_without_type(record, samples.back());
    }
  }

  double depth_sum = 0;
  std::uint64_t depth_count = 0;
  for (const auto& sample : samples) {
    const auto depth = numeric_depth(sample);
    // Depths of 0 are left out, so time at the surface does not lower the mean: 0, 100, 110, 110,
    // 40, 0 gives 360 / 4 = 90.
    if (!depth || !(*depth > 0)) continue;
    depth_sum += *depth;
    ++depth_count;
  }
  if (depth_count > 0) {
    const double mean = std::round(depth_sum / static_cast<double>(depth_count));  // half away from zero
    closing["avg_depth_x10"] = clamp_to_u32(mean);
  }

  const std::uint64_t own_max_ascent = integer_at(closing, "max_ascent_rate").value_or(0);
  const std::uint64_t own_max_descent = integer_at(closing, "max_descent_rate").value_or(0);
  // One rate above 0 from the records is enough to keep all their rates. A missing or negative
  // value counts as 0.
  if (own_max_ascent == 0 && own_max_descent == 0) {
    const auto rate = integer_at(opening, "log_sample_rate_ms");
    // A missing sample rate falls back to 10000 ms, but a recorded 0 is passed on and yields no
    // rates.
    const auto interval = rate ? static_cast<std::uint32_t>(*rate & 0xFFFFFFFFU) : 10000U;
    const Rates rates = ascent_descent_rates(samples, interval);
    // When nothing was measured, the closing keeps what the records gave and gains no zero
    // entries.
    if (rates.max_descent != 0 || rates.max_ascent != 0) {
      closing["max_ascent_rate"] = rates.max_ascent;
      closing["avg_ascent_rate"] = rates.avg_ascent;
      closing["max_descent_rate"] = rates.max_descent;
      closing["avg_descent_rate"] = rates.avg_descent;
    }
  }
  return {{"opening", std::move(opening)},
          {"samples", std::move(samples)},
          {"closing", std::move(closing)},
          {"events", std::move(events)}};
}

}  // namespace benthorix::computers::shearwater
