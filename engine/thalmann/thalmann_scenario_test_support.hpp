#pragma once

// Test support: a Thalmann parameter set that records every call the planner makes of it.
#include <cstddef>
#include <optional>
#include <vector>

#include "engine/planner/ascent_hooks.hpp"
#include "engine/planner/compartment_report.hpp"
#include "engine/planner/deco_model.hpp"
#include "engine/planner/segment_pressures.hpp"
#include "engine/thalmann/model.hpp"

namespace benthorix::engine::thalmann::test_support {

using planner::CompartmentReport;
using planner::SegmentPressures;

// What the planner and the scheduler asked of the model, in order.
struct Calls {
  std::vector<double> steps;         // durations of constant-depth steps
  std::vector<double> travels;       // durations handed to integrate_segment
  std::size_t ceiling_pressures = 0;
  std::size_t ceiling_depths = 0;
  std::size_t tissue_reports = 0;
  std::vector<double> gradient_factors;
};

// A Thalmann set with every call recorded; it forwards to the set and keeps its hooks.
struct RecordingModel {
  using Tissues = ThalmannTissues;
  static constexpr planner::AscentHooks kAscentHooks = ThalmannModel::kAscentHooks;

  ThalmannModel model;
  Calls* calls;

  ThalmannTissues initial_state(double p) const { return model.initial_state(p); }
  void surface_interval(ThalmannTissues& t, double minutes, double p) const { model.surface_interval(t, minutes, p); }
  void step(ThalmannTissues& t, double minutes, double n2, double he, double ambient) const {
    calls->steps.push_back(minutes);
    model.step(t, minutes, n2, he, ambient);
  }
  void integrate_segment(ThalmannTissues& t, double minutes, const SegmentPressures& s,
                         const SegmentPressures& e) const {
    calls->travels.push_back(minutes);
    model.integrate_segment(t, minutes, s, e);
  }
  double ceiling_pressure(const ThalmannTissues& t, double gf, double p) const {
    ++calls->ceiling_pressures;
    calls->gradient_factors.push_back(gf);
    return model.ceiling_pressure(t, gf, p);
  }
  std::optional<double> ceiling_depth(const ThalmannTissues& t, double gf, double p, double bpm) const {
    ++calls->ceiling_depths;
    return model.ceiling_depth(t, gf, p, bpm);
  }
  std::vector<CompartmentReport> tissue_report(const ThalmannTissues& t, double ambient, double p) const {
    ++calls->tissue_reports;
    return model.tissue_report(t, ambient, p);
  }
};
static_assert(planner::DecoModel<RecordingModel>);

}  // namespace benthorix::engine::thalmann::test_support
