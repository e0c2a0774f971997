#pragma once

#include <optional>
#include <vector>

#include "engine/planner/buhlmann/buhlmann_tissues.hpp"
#include "engine/planner/compartment_report.hpp"
#include "engine/planner/deco_model.hpp"
#include "engine/planner/segment_pressures.hpp"

namespace benthorix::engine::planner::buhlmann {

// Bühlmann ZHL-16C with gradient factors, as a decompression model of the generic planner.
// Pressures are absolute bar, times minutes, depths metres; gradient factors are fractions.
// Stateless: every operation works on the tissues it is given, in place.
struct Zhl16c {
  using Tissues = BuhlmannTissues;

  // A body that has lived on air at the surface: N2 = max(P − 0.0627, 0) × 0.7902 with P the
  // model surface pressure, no He.
  BuhlmannTissues initial_state(double surface_bar) const;

  // time_min at the surface on air at surface_bar (taken as given). Nothing happens unless
  // time_min > 0; a surface pressure that is not finite and positive breaks an invariant.
  void surface_interval(BuhlmannTissues& tissues, double time_min, double surface_bar) const;

  // Haldane update over time_min at constant inspired pressures; ambient_bar is not used.
  void step(BuhlmannTissues& tissues, double time_min, double pp_n2_bar, double pp_he_bar,
            double ambient_bar) const;

  // Exact (Schreiner) update over a segment whose inspired pressures change linearly from
  // `start` to `end`. A duration that is not finite and > 0 leaves the tissues unchanged.
  void integrate_segment(BuhlmannTissues& tissues, double time_min, const SegmentPressures& start,
                         const SegmentPressures& end) const;

  // Lowest ambient pressure (bar) tolerated at gradient factor gf (sanitised here); never below
  // the model surface pressure of surface_bar.
  double ceiling_pressure(const BuhlmannTissues& tissues, double gf, double surface_bar) const;

  // The ceiling as a depth below surface_bar, or none when it is 0.1 m or shallower or not finite.
  std::optional<double> ceiling_depth(const BuhlmannTissues& tissues, double gf, double surface_bar,
                                      double bar_per_metre) const;

  // One row per compartment at ambient_bar, leading and controlling compartments marked;
  // surface_bar is not used.
  std::vector<CompartmentReport> tissue_report(const BuhlmannTissues& tissues, double ambient_bar,
                                               double surface_bar) const;
};

static_assert(DecoModel<Zhl16c>);

// The planner state of a ZHL-16C dive.
using BuhlmannState = ModelState<BuhlmannTissues>;

}  // namespace benthorix::engine::planner::buhlmann
