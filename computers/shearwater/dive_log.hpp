#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

// The common dive-log record, `DiveLog`: {"closing", "events", "opening", "samples"}, every map
// written in byte order of its keys. Pure.
namespace benthorix::computers::shearwater {

// Merges decoded record maps, in arrival order, into a DiveLog: samples and sub-samples in order
// (extra sensors merged into the last), opening and closing maps with later records winning,
// events in order, then avg_depth_x10 and, when the log has no rates, the computed ones. Entries
// it cannot use are dropped.
nlohmann::json assemble_dive_log(const std::vector<nlohmann::json>& records);

struct Rates {
  std::uint32_t max_descent = 0;
  std::uint32_t avg_descent = 0;
  std::uint32_t max_ascent = 0;
  std::uint32_t avg_ascent = 0;
  bool operator==(const Rates&) const = default;
};

// Descent and ascent rates over consecutive samples that hold a numeric `depth` (others, the
// sub-samples, are skipped), at `interval_ms` per sample: |diff| x 600000 / interval for each
// pair differing by 0.5 or more. Zeros for fewer than two such samples or a zero interval.
Rates ascent_descent_rates(const nlohmann::json& samples, std::uint32_t interval_ms);

}  // namespace benthorix::computers::shearwater
