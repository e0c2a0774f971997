/*
 * Runs the gas checks of a finished schedule over one shared list of segments and one of labelled
 * gases, and leaves the results in the caller's warnings. Four checks return their findings to be
 * appended in call order, which fixes the order of the new warnings; the last step works on the
 * caller's list itself.
 */
#include "engine/gas/schedule_gas_checks.hpp"

#include "engine/gas/gas_density_check.hpp"
#include "engine/gas/hpns_check.hpp"
#include "engine/gas/hypoxic_gas_check.hpp"
#include "engine/gas/narcotic_depth_check.hpp"
#include "engine/gas/ppo2_warning_placement.hpp"

namespace benthorix::engine::gas {

void check_schedule_gases(const input::PlanInput& plan, std::span<const core::RuntimeRow> rows, bool is_loop_failure,
                          double failure_time_min, std::vector<plan::PlanWarning>& warnings) {
  // Every check walks the same segments and names the same gases: both are built once.
  const std::vector<SegmentSpan> spans = segment_spans(rows);
  const std::vector<LabelledGas> gases = label_plan_gases(plan.gases);
  plan::append_plan_warnings(warnings, check_hypoxic_gases(plan, rows, spans, gases));
  plan::append_plan_warnings(warnings, check_narcotic_depth(gases, spans, is_loop_failure, failure_time_min));
  plan::append_plan_warnings(warnings, check_gas_density(plan, spans, gases, is_loop_failure, failure_time_min));
  plan::append_plan_warnings(warnings, check_hpns(gases, spans, is_loop_failure, failure_time_min));
  // Edits entries in place instead of adding a batch, so the ppO2 warnings must be in the list
  // before this call.
  place_ppo2_warnings(plan, spans, gases, warnings);
}

}  // namespace benthorix::engine::gas
