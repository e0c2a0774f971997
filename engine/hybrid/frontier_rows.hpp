#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engine/gas/resolved_gas.hpp"
#include "engine/hybrid/label_search.hpp"
#include "engine/plan/hybrid_output.hpp"

// From λ runs to the frontier: one row per run that surfaced, duplicates in total time dropped,
// the rows ordered by total time and labelled.
namespace benthorix::engine::hybrid {

// Two rows whose total times lie within this (s) are one schedule: the earlier λ keeps it.
inline constexpr double kSameScheduleS = 0.5;

// What a row's figures are measured with.
struct RowSettings {
  std::span<const gas::ResolvedGas> gases{};
  double gf_low = 0.0;
  double surface_bar = 0.0;
  double bar_per_metre = 0.0;
  double buhlmann_weight = 0.0;  // of the frontier settings
  double thalmann_weight = 0.0;
};

// The row of one run: the path to its cheapest surfaced label (the earlier on a tie), its stops
// (the dwells of at least 0.1 s), the surfacing risks of its final state and the ceiling figures.
// None for a run that timed out, did not surface, or whose path is the root alone.
std::optional<plan::FrontierCandidate> assemble_row(const LambdaRun& run, const RowSettings& settings);

// Appends `row` unless a collected row's total time lies within 0.5 s of its own.
void collect_row(std::vector<plan::FrontierCandidate>& rows, plan::FrontierCandidate row);

// Sorts the rows stably by total time (a time that is not a number last) and labels them: one row
// Balanced; of more, the first Fast, the last Conservative, the middle row of the smallest model
// disagreement (the earlier on a tie) Robust and the others Balanced.
void order_and_label(std::vector<plan::FrontierCandidate>& rows);

}  // namespace benthorix::engine::hybrid
