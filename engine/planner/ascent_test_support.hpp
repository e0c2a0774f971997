#pragma once

// What the ascent-scheduler tests of every model share: gas records, one scheduler call with all
// it reads and writes, and a compact outline of the rows it wrote.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/water.hpp"
#include "engine/planner/ascent_scheduler.hpp"

namespace benthorix::engine::planner::test_support {

inline gas::ResolvedGas make_gas(double fo2, double fhe, input::GasUseType use, double max_ppo2,
                                 std::optional<double> switch_depth_m = std::nullopt) {
  gas::ResolvedGas gas;
  gas.fo2 = fo2;
  gas.fhe = fhe;
  gas.use_type = use;
  gas.max_ppo2 = max_ppo2;
  gas.switch_depth_m = switch_depth_m;
  return gas;
}

// One call of the scheduler with everything it reads and writes; tests set what they need.
struct AscentCall {
  input::PlanConfig config{};
  std::vector<gas::ResolvedGas> gases{};
  double surface_bar = 1.01325;
  double bar_per_metre = core::bar_per_metre(core::WaterType::Salt);
  double runtime_min = 0.0;
  double depth_m = 0.0;
  double target_m = 0.0;
  bool is_final = true;
  double deepest_m = 0.0;
  double setpoint_bar = 1.0;
  std::optional<gas::ResolvedGas> current{};
  std::optional<gas::ResolvedGas> fixed_diluent{};
  bool check_switches = false;
  std::optional<plan::UnresolvableReason> unresolvable{};
  core::OxygenLoad oxygen{};
  std::vector<core::RuntimeRow> rows{};
  std::vector<plan::PlanWarning> warnings{};

  template <DecoModel Model>
  bool run(const Model& model, typename Model::Tissues& tissues) {
    return schedule_ascent(model, tissues, oxygen, rows, warnings, config, surface_bar, bar_per_metre, gases,
                           runtime_min, depth_m, target_m, is_final, deepest_m, setpoint_bar, current, fixed_diluent,
                           check_switches, unresolvable);
  }
};

// "A15 A12 S12x2 G9": step kind and depth, with a count for a run of rows alike in kind, depth
// and gas.
inline std::string outline(const std::vector<core::RuntimeRow>& rows) {
  using core::StepType;
  std::string text;
  auto kind = [](StepType type) {
    switch (type) {
      case StepType::Ascent: return "A";
      case StepType::Stop: return "S";
      case StepType::GasSwitch: return "G";
      case StepType::SafetyStop: return "SS";
      case StepType::SetpointSwitch: return "SP";
      default: return "?";
    }
  };
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t j = i;
    while (j < rows.size() && rows[j].step_type == rows[i].step_type && rows[j].depth_m == rows[i].depth_m &&
           rows[j].gas == rows[i].gas) {
      ++j;
    }
    if (!text.empty()) text += ' ';
    std::string depth = std::to_string(rows[i].depth_m);
    depth.erase(depth.find_last_not_of('0') + 1);
    if (depth.back() == '.') depth.pop_back();
    // Appended piece by piece: g++ 12 at -O3 reports a false -Wrestrict on `"literal" + string`.
    text += kind(rows[i].step_type);
    text += depth;
    if (j - i > 1) {
      text += 'x';
      text += std::to_string(j - i);
    }
    i = j;
  }
  return text;
}

}  // namespace benthorix::engine::planner::test_support
