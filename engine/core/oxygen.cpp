#include "engine/core/oxygen.hpp"

#include <cmath>

namespace benthorix::engine::core {

namespace {
constexpr double kNoToxicityBar = 0.5;
constexpr double kOtuExponent = 0.833;
}  // namespace

double cns_rate_percent_per_min(double ppo2_bar) {
  // `!(p > 0.5)` also sends NaN to the no-exposure branch.
  if (!(ppo2_bar > kNoToxicityBar)) return 0.0;
  if (ppo2_bar >= kCnsRateTable.back().ppo2_bar) return kCnsRateTable.back().percent_per_min;
  for (std::size_t i = 0; i + 1 < kCnsRateTable.size(); ++i) {
    const CnsRate lo = kCnsRateTable[i];
    const CnsRate hi = kCnsRateTable[i + 1];
    if (lo.ppo2_bar <= ppo2_bar && ppo2_bar <= hi.ppo2_bar) {
      return lo.percent_per_min +
             (ppo2_bar - lo.ppo2_bar) / (hi.ppo2_bar - lo.ppo2_bar) * (hi.percent_per_min - lo.percent_per_min);
    }
  }
  return kCnsRateTable.back().percent_per_min;  // unreachable: 0.5 < p < 1.6 lies in some pair
}

double otu_rate_per_min(double ppo2_bar) {
  if (!(ppo2_bar > kNoToxicityBar)) return 0.0;
  // The minutes of a stop breathe one ppO2: the rate of the last ppO2 on this thread is kept, as
  // the same power gives the same rate.
  thread_local struct {
    double ppo2_bar = 0.0;  // no rate is asked below 0.5 bar
    double rate = 0.0;
  } last;
  if (ppo2_bar != last.ppo2_bar) {
    last.rate = std::pow((ppo2_bar - kNoToxicityBar) / kNoToxicityBar, kOtuExponent);
    last.ppo2_bar = ppo2_bar;
  }
  return last.rate;
}

double accumulate_oxygen_load(OxygenLoad& load, double ppo2_bar, double duration_min) {
  if (!(ppo2_bar > kNoToxicityBar)) return load.otu;
  load.cns_percent += cns_rate_percent_per_min(ppo2_bar) * duration_min;
  load.otu += duration_min * otu_rate_per_min(ppo2_bar);
  return load.otu;
}

}  // namespace benthorix::engine::core
