#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/gas/gas_figure.hpp"
#include "engine/gas/loop_contingency_scenario.hpp"
#include "engine/input/contingency_config.hpp"
#include "engine/input/plan_input.hpp"

// How much gas a degraded loop takes: a nominal figure with bounds, its confidence, what it
// assumes and a verdict against the cylinder.
namespace benthorix::engine::gas {

// The degraded loop of one contingency, as its figures need it.
struct DegradedLoop {
  ContingencyKind kind = ContingencyKind::ManualLoop;
  std::optional<input::ScrConfig> semi_closed{};  // the semi-closed settings; read for SemiClosed only
  double target_ppo2_bar = 0.7;                    // the hand-flown target
  double metabolic_o2_l_per_min = 1.0;             // M, positive
  double loop_volume_l = 6.0;                      // V, positive
  double manual_add_waste_factor = 1.25;
  double surface_bar = 1.01325;                    // unclamped, for depth to pressure
  double bar_per_metre = 0.1005181625;
};

// One stretch breathed on the degraded loop: from a row to the next row that carries a loop mode.
struct LoopSegment {
  double duration_min = 0.0;
  double min_pressure_bar = 0.0;
  double max_pressure_bar = 0.0;
  double rise_bar = 0.0;  // pressure gained, 0 on an ascent
  double end_depth_m = 0.0;
  bool is_stop = false;
};

// The degraded-loop stretches of a scenario's rows, in order.
std::vector<LoopSegment> loop_segments(std::span<const core::RuntimeRow> rows, double surface_bar,
                                       double bar_per_metre);

// The reserve multiple of the verdicts: ccrGasReserveMultiple when positive and finite, else 2.
double figure_reserve_multiple(const input::PlanConfig& config);

// The figure of gas `gas_index` (fo2, fhe) from three volumes in surface litres: bounds rounded
// outward, the nominal rounded up and kept within them, and the verdict against what the
// cylinder carries at the reserve multiple. A volume that is negative or not finite counts as 0,
// and a figure with a non-finite volume has no verdict (Unknown).
GasFigure make_gas_figure(const input::PlanInput& input, std::size_t gas_index, double fo2, double fhe,
                          double nominal_l, double low_l, double high_l, GasFigureConfidence confidence,
                          std::string caption);

// The plug gas's figure along the scenario's rows, by the kind of degraded loop.
GasFigure plug_gas_figure(const input::PlanInput& input, std::span<const core::RuntimeRow> rows,
                          std::size_t gas_index, double fo2, double fhe, const DegradedLoop& loop);

// The failed oxygen cylinder's figure: what it gave up to the failure at at_min, no verdict.
GasFigure oxygen_cylinder_figure(std::size_t gas_index, double fo2, double fhe, double at_min,
                                 double metabolic_o2_l_per_min);

// The largest volumeHighL of the figures (a derived one only when above 0; NaN skipped); 0 when none.
double gas_figure_upper_bound(std::span<const GasFigure> figures);

}  // namespace benthorix::engine::gas
