#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gas/scenario_records.hpp"
#include "engine/input/overrun_config.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_warning.hpp"

// The configured overruns: the deepest level flown longer or deeper, each planned as a dive of
// its own with its own bailouts (closed circuit) or lost-gas cases (open circuit).
namespace benthorix::engine::gas {

inline constexpr std::size_t kMaxOverrunRows = 6;

// The id and caption of an overrun row, the context of its nested scenarios' scopes.
struct OverrunContext {
  std::string id{};
  std::string caption{};
};

// A number of an id or caption: the shortest fixed-point text that reads back, without ".0"
// (10, 2.5); −0 is 0.
std::string overrun_number_text(double value);

// The rows with each value that is not finite taken as 0 and the others as max(value, 0), and
// only those with a value above 0, in their order.
std::vector<input::OverrunRow> usable_overrun_rows(std::span<const input::OverrunRow> rows);

// "ovr:{t}x{d}".
std::string overrun_scenario_id(double extra_time_min, double extra_depth_m);

// "+{t} min / +{d} m", "+{t} min", "+{d} m" or "+0 min".
std::string overrun_caption(double extra_time_min, double extra_depth_m);

// The input with the last of its deepest levels longer by extra_time_min and deeper by
// extra_depth_m, and without overruns of its own; nullopt without a level of finite depth.
std::optional<input::PlanInput> overrun_input(const input::PlanInput& input, double extra_time_min,
                                              double extra_depth_m);

// The overrun scope of a bailout nested in an overrun row: "{row}/{id}", "Overrun {caption} -
// bailout on {label}".
plan::WarningScope make_overrun_bailout_header(const OverrunContext& row, std::string_view id, std::string_view label);

// The overrun scope of a lost-gas case nested in an overrun row: "{row}/{id}", "Overrun {caption} - {label}".
plan::WarningScope make_overrun_lost_gas_scope(const OverrunContext& row, std::string_view id, std::string_view label);

// One overrun (a usable row) planned through the plan entry with its nested scenarios; nullopt
// when the row cannot be applied. base_runtime_min is the runtime its note compares with.
std::optional<OverrunScenario> next_overrun_scenario(const input::OverrunRow& row, const input::PlanInput& input,
                                                     double base_runtime_min);

// The overrun table of an input: at most six rows (more are reported into `warnings`). Empty when
// the levels cannot be resolved or no overrun is configured. Never fails.
std::vector<OverrunScenario> overrun_table(const input::PlanInput& input, double base_runtime_min,
                                           std::vector<plan::PlanWarning>& warnings);

}  // namespace benthorix::engine::gas
