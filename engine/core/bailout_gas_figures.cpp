/*
 * Builds the gas ledger of a bailout by reusing the plan's accounting with other settings. The
 * common context is set up first, then its rates, start time and start of decompression are
 * replaced by those of the bailout. Labels and paired gases then go to the shared schedule
 * builder, whose entries are sorted by first breath.
 */
#include "engine/core/bailout_gas_figures.hpp"

#include <algorithm>
#include <string>

#include "engine/core/gas_consumption.hpp"
#include "engine/plan/gas_accounting.hpp"
#include "engine/plan/schedule_text.hpp"

namespace benthorix::engine::core {

std::vector<plan::GasLedgerEntry> assemble_gas_figures(const input::PlanConfig& config,
                                                       std::span<const input::DiveLevel> levels,
                                                       std::span<const RuntimeRow> rows, double bailout_time_min,
                                                       std::span<const gas::ResolvedGas> gases,
                                                       std::span<const std::size_t> plan_indices) {
  // Also keeps `rows.size() - 1` below from wrapping round on an empty span.
  if (rows.size() < 2) return {};
  plan::GasAccountingContext context = plan::gas_accounting_setup(config, {}, rows);
  const ConsumptionRates rates = bailout_rates(config);
  context.working_sac_l_per_min = rates.first_l_per_min;
  context.deco_sac_l_per_min = rates.second_l_per_min;
  // Clears what the setup found, so that no decompression start remains if none follows the
  // bailout.
  context.deco_start_min.reset();
  // With a stop that starts at 25 min and a delay of 2 min, the deco rate applies from 27 min.
  if (const auto start = decompression_start(rows, bailout_time_min + 1e-9, bailout_time_min)) {
    context.deco_start_min = *start + plan::bailout_deco_delay_min(config);
  }
  context.start_time_min = bailout_time_min;
  // Each bailout cylinder answers only for its own rows, unlike the loop plan's ledger.
  context.counts_all_gases = false;

  const auto ranges = plan::level_row_ranges(levels, rows);
  std::vector<plan::IndexedGas> indexed;
  std::vector<std::string> labels;
  const std::size_t count = std::min(gases.size(), plan_indices.size());
  for (std::size_t i = 0; i < count; ++i) {
    indexed.push_back(plan::IndexedGas{plan_indices[i], gases[i]});
    std::string label = gas::gas_label(gases[i].fo2, gases[i].fhe);
    // Cylinders with the same label share one entry, while `indexed` keeps each of them with its
    // plan position.
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(std::move(label));
  }
  context.gases.assign(gases.begin(), gases.begin() + static_cast<std::ptrdiff_t>(count));
  std::vector<plan::GasLedgerEntry> entries =
      plan::build_schedule_text(labels, indexed, context, rows, ranges, rows.size() - 1);
  plan::sort_ledger_by_first_use(entries);
  return entries;
}

}  // namespace benthorix::engine::core
