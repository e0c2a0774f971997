/*
 * Runs one label search per λ in parallel and merges the outcomes into a single frontier with its
 * statistics. The searches share one read-only setup and store their results by λ position. The
 * merge is serial: it adds up the statistics, takes a row from each run that yields one, and sorts
 * and labels the rows at the end.
 */
#include "engine/hybrid/frontier_search.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <utility>

#include "engine/hybrid/frontier_rows.hpp"
#include "engine/hybrid/label_search.hpp"

namespace benthorix::engine::hybrid {

FrontierResult run_frontier_search(const HybridState& start, double start_runtime_s, double start_depth_m,
                                   std::span<const gas::ResolvedGas> gases, std::size_t start_gas_index,
                                   const input::PlanConfig& config, const input::HybridPlanConfig& hybrid,
                                   double surface_bar, double bar_per_metre, const SearchClock& clock) {
  const SearchSetup setup = make_search_setup(start, start_runtime_s, start_depth_m, gases, start_gas_index, config,
                                              hybrid, surface_bar, bar_per_metre);
  const std::vector<double>& lambdas = setup.frontier.lambda_values;
  // Sized before the tasks start, so no slot moves while they write.
  std::vector<LambdaRun> runs(lambdas.size());
  // One task per λ, each writing only its own slot: the runs come back in λ order.
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, lambdas.size(), 1),
                    [&](const tbb::blocked_range<std::size_t>& range) {
                      for (std::size_t i = range.begin(); i != range.end(); ++i) {
                        runs[i] = label_search(setup, lambdas[i], clock);
                      }
                    });

  const RowSettings row_settings{.gases = gases,
                                 .gf_low = setup.gf_low,
                                 .surface_bar = surface_bar,
                                 .bar_per_metre = bar_per_metre,
                                 .buhlmann_weight = setup.frontier.buhlmann_weight,
                                 .thalmann_weight = setup.frontier.thalmann_weight};
  FrontierResult result;
  result.stats.frontier_runs = runs.size();
  // λ order matters here, because collect_row keeps the first of two rows with nearly the same
  // total time.
  for (LambdaRun& run : runs) {
    // This is the sum over the runs, which can exceed the time that passed, since runs may
    // overlap.
    result.stats.runtime_ms += run.elapsed_ms;
    result.stats.labels_created += run.labels_created;
    result.stats.labels_pruned += run.labels_pruned;
    result.stats.max_labels_at_depth = std::max(result.stats.max_labels_at_depth, run.max_labels_at_depth);
    // One timed-out run sets the flag for the whole result, but rows of the other runs are still
    // collected.
    result.stats.timeout_hit = result.stats.timeout_hit || run.timeout_hit;
    // Added even for a run without a row, so the entries line up with the λ values.
    result.run_elapsed_ms.push_back(run.elapsed_ms);
    if (auto row = assemble_row(run, row_settings)) collect_row(result.rows, std::move(*row));
    run = LambdaRun{};  // the arena goes once its row is taken
  }
  order_and_label(result.rows);
  return result;
}

}  // namespace benthorix::engine::hybrid
