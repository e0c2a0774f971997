#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/planner/buhlmann/buhlmann_tissues.hpp"
#include "engine/planner/segment_pressures.hpp"

namespace benthorix::engine::plan {

// The pressures (bar) that place a depth between the surface (0) and the reference's first stop
// (1): ambient pressures use surface_bar, the scale runs from model_surface_bar to first_stop_bar.
struct GfFitScale {
  double surface_bar = 0.0;
  double model_surface_bar = 0.0;
  double bar_per_metre = 0.0;
  double first_stop_bar = 0.0;
};

// One reference row as the fit sees it: where it lies (0 surface, 1 first stop), the gradient
// factor that puts the Bühlmann ceiling on the reference ceiling there, and its weight.
struct GfFitSample {
  double x = 0.0;
  double gf = 0.0;
  double weight = 0.0;
  bool operator==(const GfFitSample&) const = default;
};

struct GfSampleSet {
  std::vector<GfFitSample> samples{};
  std::uint64_t discarded = 0;  // rows with a ceiling that no factor in [-0.5, 2] reproduces
  bool operator==(const GfSampleSet&) const = default;
};

// The straight line gf = gf_low·x + gf_high·(1 − x) through the samples, unclamped.
struct GfFit {
  double gf_low = 0.0;
  double gf_high = 0.0;
  double rmse = 0.0;  // weighted root-mean-square residual
  std::uint64_t samples_used = 0;
  std::uint64_t samples_discarded = 0;
  bool operator==(const GfFit&) const = default;
};

// Inspired inert pressures of a reference row at its depth: open circuit without the water-vapour
// term; on the loop, the ambient pressure less water vapour and the row's ppO2 (its gas's at depth
// when absent), split by the gas's N2 : He.
planner::SegmentPressures reference_row_pressures(const core::RuntimeRow& row, double surface_bar,
                                                  double bar_per_metre);

// The samples of the reference rows, with the ZHL-16C tissues carried along them from `start`.
// Switch rows and rows with a ceiling below 0.1 m give no sample and are not counted as discarded.
// first_stop_bar must differ from model_surface_bar.
GfSampleSet gf_fit_samples(std::span<const core::RuntimeRow> reference_rows,
                           const planner::buhlmann::BuhlmannTissues& start, const GfFitScale& scale);

// Weighted least squares with at most two Huber reweighting passes. All samples at one x give the
// weighted mean for both factors. Never fails; no samples give 0, 0.
GfFit fit_gradient_factors(const GfSampleSet& set);

}  // namespace benthorix::engine::plan
