#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/plan_enumerations.hpp"

namespace benthorix::engine::plan {

// One item of a cylinder requirement.
enum class BudgetTermKind : std::uint8_t {
  MetabolicOxygen,
  OxygenLoopFill,
  LoopFill,
  MaskClear,
  DiluentFlush,
  Wing,
  Suit,
  Buffer,
};

// A cylinder's supply against its requirement.
enum class GasSufficiency : std::uint8_t { Ample, Thin, Short, Unknown };

// The enumerator's name, as written in JSON.
std::string_view budget_term_kind_name(BudgetTermKind kind);
std::string_view gas_sufficiency_name(GasSufficiency sufficiency);

struct BudgetTerm {
  BudgetTermKind kind = BudgetTermKind::MetabolicOxygen;
  double litres_l = 0.0;
  std::optional<double> bar{};  // the item as cylinder pressure, when the cylinder size is known
  bool operator==(const BudgetTerm&) const = default;
};

struct OxygenBreakdown {
  double metabolic_l = 0.0;
  double loop_fill_l = 0.0;
  bool operator==(const OxygenBreakdown&) const = default;
};

// The oxygen cylinder's requirement.
struct OxygenBudget {
  double required_l = 0.0;
  std::optional<double> required_bar{};
  OxygenBreakdown breakdown{};
  std::vector<BudgetTerm> terms{};
  double working_l_per_min = 0.0;
  double deco_l_per_min = 0.0;
  double metabolic_l_per_min = 0.0;  // repeats the working rate
  std::optional<double> available_l{};
  GasSufficiency sufficiency = GasSufficiency::Unknown;
  bool operator==(const OxygenBudget&) const = default;
};

struct DiluentBreakdown {
  double descent_fill_l = 0.0;
  double mask_clear_l = 0.0;
  double flush_l = 0.0;
  double wing_l = 0.0;
  double suit_l = 0.0;
  double buffer_l = 0.0;
  bool operator==(const DiluentBreakdown&) const = default;
};

// The requirement of one diluent, offboard or bailout-diluent cylinder.
struct DiluentBudget {
  std::string gas_name{};
  bool offboard = false;
  double depth_m = 0.0;
  double ambient_bar = 0.0;
  double required_l = 0.0;
  std::optional<double> required_bar{};
  DiluentBreakdown breakdown{};
  std::vector<BudgetTerm> terms{};
  std::optional<double> available_l{};
  GasSufficiency sufficiency = GasSufficiency::Unknown;
  std::optional<std::size_t> gas_index{};
  std::optional<std::string> gas_id{};
  bool operator==(const DiluentBudget&) const = default;
};

// The loop-gas settings a budget used, defaults applied.
struct LoopVolumes {
  double loop_volume_l = 0.0;
  std::uint32_t mask_clear_count = 0;
  double mask_clear_volume_l = 0.0;
  std::uint32_t diluent_flush_count = 0;
  double flush_loop_volumes = 0.0;  // loop volumes per flush
  double wing_lift_l = 0.0;
  bool wing_from_diluent = false;
  double suit_lift_l = 0.0;
  bool suit_from_diluent = false;
  double diluent_buffer_l = 0.0;
  bool operator==(const LoopVolumes&) const = default;
};

// The closed-circuit oxygen and diluent budget of a plan (key "ccrGasPlan").
struct CcrGasBudget {
  OxygenBudget oxygen{};
  std::vector<DiluentBudget> diluents{};
  double reserve_multiple = 0.0;
  input::CcrLoopKind loop_mode = input::CcrLoopKind::Closed;
  LoopVolumes loop_config{};
  bool operator==(const CcrGasBudget&) const = default;
};

// The names the cylinder-requirement computation gives these records.
using OxygenRequirement = OxygenBudget;
using DiluentRequirement = DiluentBudget;

// Field writers: "terms", "sufficiency" and "loopConfig".
void write_budget_terms(nlohmann::json& object, std::span<const BudgetTerm> terms);
void write_sufficiency_field(nlohmann::json& object, GasSufficiency sufficiency);
void write_loop_config(nlohmann::json& object, const LoopVolumes& volumes);

nlohmann::json oxygen_budget_json(const OxygenBudget& budget);
nlohmann::json diluent_budget_json(const DiluentBudget& budget);
nlohmann::json ccr_gas_budget_json(const CcrGasBudget& budget);

// Adds "ccrGasPlan" with the budget's object.
void write_ccr_gas_plan(nlohmann::json& object, const CcrGasBudget& budget);

}  // namespace benthorix::engine::plan
