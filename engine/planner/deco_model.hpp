#pragma once

#include <concepts>
#include <optional>
#include <vector>

#include "engine/core/oxygen.hpp"
#include "engine/planner/compartment_report.hpp"
#include "engine/planner/segment_pressures.hpp"

namespace benthorix::engine::planner {

// The operations through which the generic planner and ascent scheduler use a decompression
// model. A model is a small object (ZHL-16C is empty; a Thalmann set names its parameters) whose
// operations work in place on its `Tissues`. Arguments a model does not need are still passed:
// surface pressures are the plan's own, unclamped (each model clamps where it needs to), and a
// model without gradient factors ignores gf.
//   initial_state(P_surf)                        tissues saturated on air at the surface
//   surface_interval(tissues, t, P_surf)         t minutes on air at the surface
//   step(tissues, t, ppN2, ppHe, P_amb)          t minutes at constant inspired pressures
//   integrate_segment(tissues, t, start, end)    t minutes of linearly changing pressures
//   ceiling_pressure(tissues, gf, P_surf)        tolerated ambient pressure, bar
//   ceiling_depth(tissues, gf, P_surf, bpm)      first-stop ceiling in metres, or none
//   tissue_report(tissues, P_amb, P_surf)        one row per compartment
// The scheduler hands the tissues by reference and never copies them, so a model may hold a
// state of variable length.
template <class M>
concept DecoModel = requires(const M& model, typename M::Tissues& tissues, const typename M::Tissues& read,
                             double x, const SegmentPressures& end) {
  { model.initial_state(x) } -> std::same_as<typename M::Tissues>;
  { model.surface_interval(tissues, x, x) } -> std::same_as<void>;
  { model.step(tissues, x, x, x, x) } -> std::same_as<void>;
  { model.integrate_segment(tissues, x, end, end) } -> std::same_as<void>;
  { model.ceiling_pressure(read, x, x) } -> std::same_as<double>;
  { model.ceiling_depth(read, x, x, x) } -> std::same_as<std::optional<double>>;
  { model.tissue_report(read, x, x) } -> std::same_as<std::vector<CompartmentReport>>;
};

// What the planner carries through a dive and from dive to dive: the model's tissues and the
// oxygen load beside them. A value: a copy is an independent state.
template <class Tissues>
struct ModelState {
  Tissues tissues{};
  core::OxygenLoad oxygen{};
  bool operator==(const ModelState&) const = default;
};

// The start state of a dive series: air-saturated tissues and no oxygen load.
template <DecoModel M>
ModelState<typename M::Tissues> initial_model_state(const M& model, double surface_bar) {
  return {model.initial_state(surface_bar), core::OxygenLoad{}};
}

}  // namespace benthorix::engine::planner
