#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "engine/core/runtime_row.hpp"
#include "engine/input/plan_config.hpp"

namespace benthorix::engine::core {

// Litres per gas label; additions accumulate.
using GasUseMap = std::map<std::string, double, std::less<>>;

// Surface consumption rates along a schedule: the first rate up to the split time, the second
// after it; without a split the first rate throughout.
struct ConsumptionRates {
  double first_l_per_min = 0.0;
  double second_l_per_min = 0.0;
  std::optional<double> split_min{};
};

// The start of decompression: the row before the first row (from index 1) that is a Stop ending
// later than threshold_min, its time raised to floor_min; none without such a row.
std::optional<double> decompression_start(std::span<const RuntimeRow> rows, double threshold_min, double floor_min);

// The open-circuit rates of a bailout: ccrBailoutWorkingSacLPerMin and ccrBailoutDecoSacLPerMin,
// each falling back to the plan's own rate; the split is left unset.
ConsumptionRates bailout_rates(const input::PlanConfig& config);

// Litres breathed over the segment from `from` to `to`, at the mean depth's ambient pressure.
double segment_litres(const RuntimeRow& from, const RuntimeRow& to, double surface_bar, double bar_per_metre,
                      const ConsumptionRates& rates);

// Adds each segment's litres to the label of the row it ends on; only segments ending later than
// after_min + 1e-9 when given (a segment that straddles it counts whole).
void add_gas_use(GasUseMap& use, std::span<const RuntimeRow> rows, double surface_bar, double bar_per_metre,
                 const ConsumptionRates& rates, std::optional<double> after_min = std::nullopt);

// The litres of all segments together, whatever their gas.
double total_gas_use(std::span<const RuntimeRow> rows, double surface_bar, double bar_per_metre,
                     const ConsumptionRates& rates);

}  // namespace benthorix::engine::core
