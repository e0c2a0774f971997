#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>

#include "engine/core/runtime_row.hpp"

namespace benthorix::engine::gas {

// What a runtime says about the loop gas, keyed by gas label.
struct LoopGasTally {
  std::map<std::string, double, std::less<>> descent_rise_bar;    // sum of positive ambient rises
  std::map<std::string, double, std::less<>> max_depth_by_label;  // deepest row depth on the label, m
  double working_min = 0.0;  // segments not ending on a Stop row
  double deco_min = 0.0;     // segments ending on a Stop row
  double max_depth_m = 0.0;  // deepest row depth, at least 0
  bool operator==(const LoopGasTally&) const = default;
};

// Tallies each pair of consecutive rows onto the label of its second row; the first row's label
// enters only through a later row. bar_per_metre converts depth rises into pressure rises (the
// surface pressure cancels out). Never fails; NaN depths and times are ignored.
LoopGasTally loop_gas_by_label(std::span<const core::RuntimeRow> rows, double bar_per_metre);

}  // namespace benthorix::engine::gas
