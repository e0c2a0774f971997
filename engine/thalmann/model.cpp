/*
 * Adapts the free functions of this namespace to the member interface the planner expects, adding
 * no decompression arithmetic of its own. Each call passes on the rows or the rates the
 * constructor bound to the variant. Calls that need a reference surface pressure first run the
 * caller's value through model_surface_pressure, and the two ceiling calls first refuse tensions
 * that are not finite. Tissues belong to the caller and are changed in place.
 */
#include "engine/thalmann/model.hpp"

#include <cmath>
#include <limits>

#include "engine/core/invariant_reasons.hpp"
#include "engine/core/quantity.hpp"
#include "engine/planner/surface_pressure.hpp"
#include "engine/thalmann/ceiling.hpp"
#include "engine/thalmann/kernel.hpp"
#include "engine/thalmann/tissue_report.hpp"
#include "engine/thalmann/tissue_state.hpp"

namespace benthorix::engine::thalmann {

using planner::model_surface_pressure;

namespace {

// The raw ceiling passes over a NaN tension and falls back to P_ref for an infinite one, so such a
// state would plan as if it had no ceiling. The kernel keeps finite tensions finite: refuse it here.
void require_finite_tensions(const ThalmannTissues& tissues) {
  for (const std::vector<double>* list : {&tissues.n2, &tissues.he}) {
    for (const double tension : *list) {
      // Infinity is passed in place of the tension itself, so NaN and infinite tensions fail in
      // the same way. The result is dropped because the call is made for its throw.
      if (!std::isfinite(tension)) {
        (void)core::DepthMeters::invariant(std::numeric_limits<double>::infinity(), core::reason::kDepthKernel);
      }
    }
  }
}

}  // namespace

ThalmannTissues ThalmannModel::initial_state(double surface_bar) const {
  // Sizing by rows_ gives one tension per compartment, the length that step and integrate_segment
  // insist on.
  return thalmann::initial_state(rows_.size(), model_surface_pressure(surface_bar));
}

void ThalmannModel::surface_interval(ThalmannTissues& tissues, double time_min, double surface_bar) const {
  thalmann::surface_interval(rates_, tissues, time_min, model_surface_pressure(surface_bar));
}

void ThalmannModel::step(ThalmannTissues& tissues, double time_min, double pp_n2_bar, double pp_he_bar,
                         double ambient_bar) const {
  // The thalmann:: qualifier is required: inside the class, a plain `step` would find this member
  // and hide the free function.
  thalmann::step(rates_, tissues, time_min, pp_n2_bar, pp_he_bar, ambient_bar);
}

void ThalmannModel::integrate_segment(ThalmannTissues& tissues, double time_min,
                                      const planner::SegmentPressures& start,
                                      const planner::SegmentPressures& end) const {
  // The kernel wants both start pressures, both end pressures, both crossovers and then the time.
  // All are doubles, so a swapped pair would still compile.
  thalmann::integrate_segment(rates_, tissues, start.pp_n2_bar, start.pp_he_bar, end.pp_n2_bar, end.pp_he_bar,
                              start.ambient_bar, end.ambient_bar, time_min);
}

double ThalmannModel::ceiling_pressure(const ThalmannTissues& tissues, double /*gf*/, double surface_bar) const {
  // This must come before the ceiling is computed, because the ceiling itself would hide a bad
  // tension.
  require_finite_tensions(tissues);
  return thalmann::ceiling_pressure(rows_, tissues, model_surface_pressure(surface_bar));
}

std::optional<double> ThalmannModel::ceiling_depth(const ThalmannTissues& tissues, double /*gf*/,
                                                   double surface_bar, double bar_per_metre) const {
  require_finite_tensions(tissues);
  // Both pressures are needed: the clamped one fixes the ceiling, the raw one turns it into depth.
  // At a surface of 1.3 bar the ceiling is worked out against 1.1 but measured from 1.3.
  return thalmann::ceiling_depth(rows_, tissues, model_surface_pressure(surface_bar), surface_bar, bar_per_metre);
}

std::vector<planner::CompartmentReport> ThalmannModel::tissue_report(const ThalmannTissues& tissues,
                                                                     double ambient_bar,
                                                                     double surface_bar) const {
  // Only the surface pressure is clamped; the ambient pressure goes through as given.
  return thalmann::tissue_report(rows_, tissues, ambient_bar, model_surface_pressure(surface_bar));
}

}  // namespace benthorix::engine::thalmann
