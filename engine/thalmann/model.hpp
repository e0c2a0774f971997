#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engine/input/plan_enumerations.hpp"
#include "engine/planner/ascent_hooks.hpp"
#include "engine/planner/compartment_report.hpp"
#include "engine/planner/deco_model.hpp"
#include "engine/planner/segment_pressures.hpp"
#include "engine/thalmann/parameter_set.hpp"
#include "engine/thalmann/rates.hpp"
#include "engine/thalmann/tissues.hpp"

namespace benthorix::engine::thalmann {

// One Thalmann parameter set as a decompression model of the generic planner. Surface pressures
// come in unclamped: the model works against P_ref (the surface pressure clamped to [0.3, 1.1] bar,
// 1.01325 when not finite) and converts ceilings to depths with the pressure as given. Gradient
// factors are accepted and never read. The crossover pressure is the ambient pressure.
class ThalmannModel {
 public:
  using Tissues = ThalmannTissues;

  // Open-circuit air breaks without a break gas still cut the stops into rows, and a break row's
  // gas detail keeps the fractions of the stop's own gas.
  static constexpr planner::AscentHooks kAscentHooks{.oc_air_breaks_need_break_gas = false,
                                                     .break_rows_detail_break_gas = false};

  constexpr explicit ThalmannModel(input::ThalmannVariant variant)
      : variant_(variant), rows_(parameter_set(variant).compartments), rates_(rates_for(variant)) {}

  constexpr input::ThalmannVariant variant() const { return variant_; }
  constexpr std::span<const ThalmannCompartment> compartments() const { return rows_; }

  // Air-saturated tissues at P_ref.
  ThalmannTissues initial_state(double surface_bar) const;
  // time_min on air at P_ref; nothing for time_min ≤ 0.
  void surface_interval(ThalmannTissues& tissues, double time_min, double surface_bar) const;
  void step(ThalmannTissues& tissues, double time_min, double pp_n2_bar, double pp_he_bar,
            double ambient_bar) const;
  // Mid-point sub-steps of `step` along a linear change from `start` to `end`.
  void integrate_segment(ThalmannTissues& tissues, double time_min, const planner::SegmentPressures& start,
                         const planner::SegmentPressures& end) const;
  // Tolerated ambient pressure (bar), never below P_ref. A tension that is not finite has no
  // finite ceiling and throws InvariantViolation rather than reading as no ceiling.
  double ceiling_pressure(const ThalmannTissues& tissues, double gf, double surface_bar) const;
  // Ceiling depth below surface_bar, none within 1e-6 bar of P_ref. Throws InvariantViolation for
  // a tension that is not finite, as ceiling_pressure does.
  std::optional<double> ceiling_depth(const ThalmannTissues& tissues, double gf, double surface_bar,
                                      double bar_per_metre) const;
  std::vector<planner::CompartmentReport> tissue_report(const ThalmannTissues& tissues, double ambient_bar,
                                                        double surface_bar) const;

 private:
  input::ThalmannVariant variant_;
  std::span<const ThalmannCompartment> rows_;
  std::span<const CompartmentRates> rates_;
};

static_assert(planner::DecoModel<ThalmannModel>);

// The planner state of a Thalmann dive.
using ThalmannModelState = planner::ModelState<ThalmannTissues>;

}  // namespace benthorix::engine::thalmann
