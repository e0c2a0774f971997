#pragma once

#include <array>

namespace benthorix::engine::core {

// Oxygen dose carried beside the tissue state of every decompression model and copied into each
// schedule row.
struct OxygenLoad {
  double cns_percent = 0.0;  // 100 = the single-exposure CNS limit
  double otu = 0.0;          // whole-body oxygen tolerance units
  bool operator==(const OxygenLoad&) const = default;
};

struct CnsRate {
  double ppo2_bar;
  double percent_per_min;
};

// Percent of the single-exposure limit per minute (100 / limit in minutes), ascending by ppO2.
inline constexpr std::array<CnsRate, 12> kCnsRateTable{{
    {0.5, 0.0},
    {0.6, 0.1389},
    {0.7, 0.1754},
    {0.8, 0.2222},
    {0.9, 0.2778},
    {1.0, 0.3333},
    {1.1, 0.4167},
    {1.2, 0.4762},
    {1.3, 0.5556},
    {1.4, 0.6667},
    {1.5, 0.8333},
    {1.6, 2.2222},
}};

inline constexpr double kCnsAdvisoryPercent = 80.0;
inline constexpr double kCnsLimitPercent = 100.0;
inline constexpr double kOtuAdvisory = 200.0;
inline constexpr double kOtuLimit = 300.0;

// CNS rate in %/min at an inspired ppO2 (bar): 0 at or below 0.5 bar (and for NaN), linear between
// table rows, held at the 1.6-bar rate above it.
double cns_rate_percent_per_min(double ppo2_bar);

// OTU per minute at an inspired ppO2 (bar): ((p − 0.5) / 0.5)^0.833, 0 at or below 0.5 bar.
double otu_rate_per_min(double ppo2_bar);

// Adds `duration_min` minutes at a constant `ppo2_bar` to the load; returns the new OTU figure.
// A segment whose ppO2 changes must be split by the caller.
double accumulate_oxygen_load(OxygenLoad& load, double ppo2_bar, double duration_min);

}  // namespace benthorix::engine::core
