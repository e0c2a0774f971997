#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/gas_circuit_limits.hpp"
#include "engine/input/gas_use_type.hpp"
#include "engine/input/planned_gas.hpp"

namespace benthorix::engine::gas {

// The engine's form of a planned gas: fractions of one and a ppO2 ceiling that is always usable.
// Nitrogen is never stored; consumers take 1 − fo2 − fhe clamped to [0, 1].
struct ResolvedGas {
  std::optional<std::string> id;
  std::optional<std::string> color;
  double fo2 = 0.0;  // [0, 1]
  double fhe = 0.0;  // [0, 1]
  std::optional<double> switch_depth_m;
  std::optional<double> tank_size_l;
  std::optional<double> working_pressure_bar;
  double volume_multiplier = 1.0;
  double max_ppo2 = 1.4;  // bar, in (0, 3]
  input::GasCircuitLimits limits_oc;   // both fields absent when the planned gas had none
  input::GasCircuitLimits limits_ccr;  // likewise
  input::GasUseType use_type = input::GasUseType::BottomGas;
  bool operator==(const ResolvedGas&) const = default;
};

// Oxygen ceiling (bar) of a gas that names none, indexed by GasUseType.
inline constexpr std::array<double, 7> kDefaultMaxPpo2ByUse{1.4, 1.6, 1.5, 1.6, 1.1, 1.6, 1.6};

// kDefaultMaxPpo2ByUse of the use type.
constexpr double default_max_ppo2(input::GasUseType use) {
  return kDefaultMaxPpo2ByUse[static_cast<std::size_t>(use)];
}

// A planned ppO2 ceiling brought into (0, 3] bar: non-finite or above 3 gives 3.0, zero or
// below gives the smallest positive normal double.
double clamp_max_ppo2(double max_ppo2_bar);

// The engine record of one planned gas; never fails.
ResolvedGas gas_from_planned(const input::PlannedGas& planned);

// gas_from_planned of each gas, order kept.
std::vector<ResolvedGas> gases_from_planned(std::span<const input::PlannedGas> planned);

// A copy of the list in which each diluent with oxygen has its switch depth limited to its whole-metre
// operating depth (an offboard diluent without one gets it). surface_bar and bar_per_metre are the
// plan's; the input is not changed.
std::vector<input::PlannedGas> clamp_gas_switch_depths(std::span<const input::PlannedGas> planned,
                                                       double surface_bar, double bar_per_metre);

// The label that names a mix in every result: "air", "100%", "32%" or "18/45", from the
// fractions rounded to whole percentages. Equal rounded mixes share a label.
std::string gas_label(double fo2, double fhe);

// Whether two mixes share a label, without laying either out: the label names the rounded
// percentages and no two of them alike.
bool has_same_label(double fo2_a, double fhe_a, double fo2_b, double fhe_b);

// gas_label of the few mixes one planner run breathes, each laid out once: a schedule labels row
// after row with the same gases. A reference it gives stays valid until the next call.
class GasLabelCache {
 public:
  const std::string& operator()(double fo2, double fhe);

 private:
  static constexpr std::size_t kEntries = 8;
  struct Entry {
    double fo2 = 0.0;
    double fhe = 0.0;
    std::string label{};
  };
  std::array<Entry, kEntries> entries_{};
  std::size_t count_ = 0;
  std::size_t next_ = 0;  // the entry a new mix replaces once all are taken
};

struct GasFractions {
  double fo2 = 0.0;
  double fhe = 0.0;
  bool operator==(const GasFractions&) const = default;
};

// The fractions a label stands for; an unreadable label is taken for air (0.21, 0).
GasFractions parse_gas_label(std::string_view label);

}  // namespace benthorix::engine::gas
