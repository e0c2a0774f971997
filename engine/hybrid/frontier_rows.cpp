/*
 * Turns the label arena of a search run into a frontier row, then filters, sorts and labels the
 * collected rows. assemble_row picks the cheapest surfaced label, follows parent positions back to
 * the root and measures each stop along the path. Rows are meant to pass through collect_row one
 * at a time and then through order_and_label once together, since the labels depend on the final
 * set and its order.
 */
#include "engine/hybrid/frontier_rows.hpp"

#include <algorithm>
#include <cmath>

#include "engine/hybrid/hybrid_ceilings.hpp"
#include "engine/hybrid/model_limits.hpp"

namespace benthorix::engine::hybrid {
namespace {

constexpr double kShortestStopS = 0.1;

// Ascending, a value that is not a number after every number.
bool before(double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); }

std::string gas_label_at(std::span<const gas::ResolvedGas> gases, std::size_t index) {
  if (index >= gases.size()) return "unknown";
  return gas::gas_label(gases[index].fo2, gases[index].fhe);
}

}  // namespace

std::optional<plan::FrontierCandidate> assemble_row(const LambdaRun& run, const RowSettings& settings) {
  if (run.timeout_hit || run.surfaced.empty()) return std::nullopt;
  std::size_t final_position = run.surfaced.front();
  for (const std::size_t position : run.surfaced) {
    // The strict comparison keeps the earlier position on equal costs, and a cost that is not a
    // number loses to any number.
    if (before(run.arena[position].cost, run.arena[final_position].cost)) final_position = position;
  }
  std::vector<std::size_t> path;
  // Labels know just their parent, so the path is gathered from the surface back and reversed
  // below.
  for (std::size_t p = final_position; p != kNoParent; p = run.arena[p].parent) path.push_back(p);
  if (path.size() < 2) return std::nullopt;
  std::reverse(path.begin(), path.end());

  const SearchLabel& root = run.arena[path.front()];
  const SearchLabel& last = run.arena[path.back()];
  plan::FrontierCandidate row;
  row.label = plan::FrontierLabel::Balanced;
  row.lambda = run.lambda;
  row.buhlmann_risk = buhlmann_surfacing_risk(last.state, settings.surface_bar);
  row.thalmann_risk = thalmann_surfacing_risk(last.state, settings.surface_bar);
  // The weights are applied as given and not divided by their sum.
  row.hybrid_risk = settings.buhlmann_weight * row.buhlmann_risk + settings.thalmann_weight * row.thalmann_risk;
  row.total_pl_risk = last.cost;
  // The root carries the runtime already spent before the search, so it is taken off.
  row.total_runtime_s = last.runtime_s - root.runtime_s;
  const auto buhlmann_at = [&](const SearchLabel& label) {
    return buhlmann_ceiling_depth(label.state, settings.gf_low, settings.surface_bar, settings.bar_per_metre);
  };
  const auto thalmann_at = [&](const SearchLabel& label) {
    return thalmann_ceiling_depth(label.state, settings.surface_bar, settings.bar_per_metre);
  };
  // A dwell is stored on the label it leads to, while the depth and gas it was spent on belong to
  // the label before. Each stop therefore needs the pair: duration from b, place and gas from a.
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const SearchLabel& a = run.arena[path[i]];
    const SearchLabel& b = run.arena[path[i + 1]];
    // Written as a negation so that a dwell that is not a number is skipped too.
    if (!(b.dwell_s >= kShortestStopS)) continue;
    plan::FrontierStop stop;
    stop.depth_m = a.depth_m;
    stop.duration_s = b.dwell_s;
    stop.gas_label = gas_label_at(settings.gases, a.gas_index);
    stop.buhlmann_ceiling_before_m = buhlmann_at(a);
    stop.thalmann_ceiling_before_m = thalmann_at(a);
    stop.buhlmann_ceiling_after_m = buhlmann_at(b);
    stop.thalmann_ceiling_after_m = thalmann_at(b);
    stop.controlling_model = stop_controlling_model(stop.buhlmann_ceiling_before_m, stop.thalmann_ceiling_before_m);
    row.total_deco_s += stop.duration_s;
    // fmax ignores an operand that is not a number, so one unusable ceiling does not spoil the
    // maximum.
    row.buhlmann_ceiling_max_m = std::fmax(row.buhlmann_ceiling_max_m, stop.buhlmann_ceiling_before_m);
    row.thalmann_ceiling_max_m = std::fmax(row.thalmann_ceiling_max_m, stop.thalmann_ceiling_before_m);
    row.max_model_disagreement_m = std::fmax(
        row.max_model_disagreement_m, std::fabs(stop.buhlmann_ceiling_before_m - stop.thalmann_ceiling_before_m));
    row.stops.push_back(std::move(stop));
  }
  return row;
}

void collect_row(std::vector<plan::FrontierCandidate>& rows, plan::FrontierCandidate row) {
  for (const plan::FrontierCandidate& kept : rows) {
    // The comparison is with kept rows alone, so the order of calls decides which schedule
    // survives. A total time that is not a number matches nothing and is appended.
    if (std::fabs(kept.total_runtime_s - row.total_runtime_s) <= kSameScheduleS) return;
  }
  rows.push_back(std::move(row));
}

void order_and_label(std::vector<plan::FrontierCandidate>& rows) {
  // Putting such times last keeps the comparison a valid ordering, which the sort requires.
  std::stable_sort(rows.begin(), rows.end(), [](const plan::FrontierCandidate& a, const plan::FrontierCandidate& b) {
    return before(a.total_runtime_s, b.total_runtime_s);
  });
  for (plan::FrontierCandidate& row : rows) row.label = plan::FrontierLabel::Balanced;
  if (rows.size() < 2) return;
  rows.front().label = plan::FrontierLabel::Fast;
  rows.back().label = plan::FrontierLabel::Conservative;
  if (rows.size() < 3) return;
  // The first and last rows already have their labels, so the search covers positions 1 to size -
  // 2. With three rows the loop does not run and the middle row is Robust whatever its
  // disagreement.
  std::size_t robust = 1;
  for (std::size_t i = 2; i + 1 < rows.size(); ++i) {
    if (before(rows[i].max_model_disagreement_m, rows[robust].max_model_disagreement_m)) robust = i;
  }
  rows[robust].label = plan::FrontierLabel::Robust;
}

}  // namespace benthorix::engine::hybrid
