#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/water.hpp"
#include "engine/input/plan_enumerations.hpp"
#include "engine/plan/ccr_gas_budget.hpp"

namespace benthorix::engine::core {

// The rebreather's oxygen cylinder as the budget sees it.
struct OxygenCylinder {
  double size_l = 0.0;
  double fill_bar = 0.0;
  bool operator==(const OxygenCylinder&) const = default;
};

// One diluent, offboard or bailout-diluent cylinder to be budgeted.
struct DiluentGasRow {
  std::optional<double> available_l{};       // what the cylinder holds, when the caller knows it
  std::optional<double> effective_size_l{};  // tank size × volume multiplier (at least 1)
  std::optional<std::size_t> gas_index{};    // position in the plan's gas list
  std::string gas_name{};                    // gas label
  std::optional<std::string> gas_id{};
  double depth_m = 0.0;               // depth at which the gas is needed
  double refill_pressure_bar = 0.0;   // ambient-pressure rises while the gas was in use
  bool offboard = false;
  bool on_loop = false;  // the gas feeds the loop
  bool operator==(const DiluentGasRow&) const = default;
};

// Everything the cylinder requirements need, plan settings already resolved with their defaults.
struct CcrRequirementInput {
  std::optional<double> metabolic_o2_l_per_min{};
  input::Workload working_workload = input::Workload::Effort;
  input::Workload deco_workload = input::Workload::Rest;
  double working_min = 0.0;  // time of the segments that do not end on a stop
  double deco_min = 0.0;     // time of the segments that end on a stop
  std::optional<OxygenCylinder> oxygen_cylinder{};
  std::vector<DiluentGasRow> diluents{};
  plan::LoopVolumes loop{};
  double highest_setpoint_bar = 0.0;
  double surface_bar = kSeaLevelPressureBar;
  WaterType water_type = WaterType::Salt;
  double reserve_multiple = 2.0;
  input::CcrLoopKind loop_kind = input::CcrLoopKind::Closed;
  bool operator==(const CcrRequirementInput&) const = default;
};

// Metabolic oxygen rate of a workload, L/min: Rest 1, Moderate 2, Effort 3, Extreme 5.
double workload_oxygen_rate(input::Workload workload);

// The oxygen and diluent requirement of each cylinder, rounded up to practical fill quantities
// (5 L of oxygen, 10 L of diluent), with its verdict against the reserve multiple. Never fails:
// out-of-range settings are sanitised, unknown cylinders give no bar figures and Unknown.
plan::CcrGasBudget ccr_cylinder_requirements(const CcrRequirementInput& input);

// The terms of a requirement: the pairs whose litres are positive and finite, in order, each with
// litres / size as bar when the size is known and positive.
std::vector<plan::BudgetTerm> ccr_budget_terms(std::span<const std::pair<plan::BudgetTermKind, double>> parts,
                                               double size_l, bool is_size_known);

}  // namespace benthorix::engine::core
