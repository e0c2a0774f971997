/*
 * Runs the diving tools synchronously: each function reads its arguments from the call, computes
 * on the calling thread and returns the answer directly. Tools with a single `input` and a
 * computation that can refuse it mostly share run_checked_tool; the others spell out the same
 * steps because they take two arguments, word their errors differently or add checks. Steps run in
 * a fixed order and the first failure becomes the answer, so that order decides which message a
 * user sees.
 */
#include "shell/core/dispatch/tool_commands.hpp"

#include "engine/core/counter_diffusion.hpp"
#include "engine/core/json_writer.hpp"
#include "engine/input/icd_check_config.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_validation.hpp"
#include "engine/plan/plan_warning.hpp"
#include "engine/tools/adherence.hpp"
#include "engine/tools/gas_blend.hpp"
#include "engine/tools/gas_set_check.hpp"
#include "engine/tools/icd_switch.hpp"
#include "engine/tools/mix_evaluation.hpp"
#include "engine/tools/mix_limits.hpp"
#include "engine/tools/optimal_mix.hpp"
#include "engine/tools/oxygen_exposure_tool.hpp"
#include "engine/tools/rmv_minimum_gas.hpp"
#include "shell/core/dispatch/command_args.hpp"

namespace benthorix::shell {
namespace {

namespace input = engine::input;
namespace tools = engine::tools;

// The frame of a checked tool: `input` read by `reader`, then `compute` (the result or the first
// failed check's sentence), then the result written by `write`.
template <class Reader, class Compute, class Write>
CommandAnswer run_checked_tool(const Invocation& call, Reader&& reader, Compute&& compute, Write&& write) {
  // `reader` fixes the type of `in`, and so what `compute` must accept. `compute` has to return an
  // expected-like value with a string error, and `write` sees only a successful result.
  auto in = read_arg(call, "input", reader);
  if (!in) return CommandAnswer::failure(in.error());
  auto result = compute(*in);
  if (!result) return CommandAnswer::failure(result.error());
  return CommandAnswer::ok(engine::core::write_json(write(*result)));
}

}  // namespace

CommandAnswer tools_rmv_from_dive(const Invocation& call) {
  return run_checked_tool(call, tools::deserialize_rmv_from_dive_input, tools::rmv_from_dive,
                          tools::rmv_from_dive_json);
}

CommandAnswer tools_minimum_gas(const Invocation& call) {
  return run_checked_tool(call, tools::deserialize_minimum_gas_input, tools::minimum_gas, tools::minimum_gas_json);
}

CommandAnswer tools_oxygen_exposure(const Invocation& call) {
  return run_checked_tool(call, tools::deserialize_oxygen_exposure_input, tools::oxygen_exposure,
                          tools::oxygen_exposure_json);
}

CommandAnswer analyze_gas(const Invocation& call) {
  auto in = read_arg(call, "input", tools::deserialize_analysis_input);
  if (!in) return CommandAnswer::failure(in.error());
  // The values can still be refused after they were read; that message is then the answer, without
  // the argument prefix.
  const auto result = tools::checked_mix_at_depth(*in);
  if (!result) return CommandAnswer::failure(result.error());
  return CommandAnswer::ok(engine::core::write_json(tools::analysis_result_json(*result)));
}

CommandAnswer tools_mix_limits(const Invocation& call) {
  return run_checked_tool(call, tools::deserialize_mix_limits_input, tools::mix_limits, tools::mix_limits_json);
}

CommandAnswer tools_diluent_check(const Invocation& call) {
  return run_checked_tool(call, tools::deserialize_diluent_check_input, tools::diluent_check,
                          tools::diluent_check_json);
}

CommandAnswer analyze_adherence(const Invocation& call) {
  // With both arguments unreadable, the message about `planned` is the one returned, since
  // `actual` is not read until `planned` has succeeded.
  auto planned = read_arg(call, "planned", tools::deserialize_planned_steps);
  if (!planned) return CommandAnswer::failure(planned.error());
  auto actual = read_arg(call, "actual", tools::deserialize_actual_samples);
  if (!actual) return CommandAnswer::failure(actual.error());
  const auto report = tools::checked_adherence(*planned, *actual);
  if (!report) return CommandAnswer::failure(report.error());
  return CommandAnswer::ok(engine::core::write_json(tools::adherence_report_json(*report)));
}

// Fetches the raw value and parses it separately instead of using read_arg, because the two
// failures are worded differently: a missing argument gets the usual prefix, a refused plan does
// not.
CommandAnswer check_gas_set(const Invocation& call) {
  auto raw = raw_arg(call, "input", true);
  if (!raw) return CommandAnswer::failure(wrap_arg_error("input", call.command, raw.error()));
  // The plan reader's own message, with no argument prefix: the page shows it beside the plan.
  auto plan = input::deserialize_plan_input(**raw);
  if (!plan) return CommandAnswer::failure(plan.error().message);
  // Warnings are a result, not a failure: a gas set with a warning still gives an ok answer.
  return CommandAnswer::ok(engine::core::write_json(engine::plan::write_plan_warnings(tools::check_gas_set(*plan))));
}

// Reads both arguments, then checks the gas and depth being left, then the gas being switched to,
// and only then applies the diffusion rules. An unsafe switch is still an ok answer that carries
// its violations; failures are kept for unreadable arguments and refused values.
CommandAnswer icd_check_switch(const Invocation& call) {
  auto switch_input = read_arg(call, "input", tools::deserialize_icd_switch_input);
  if (!switch_input) return CommandAnswer::failure(switch_input.error());
  // Two layers again: the expected fails when a given config cannot be read, while the optional
  // inside it is empty when no config was given. A bad config is therefore refused, not replaced
  // by the default.
  auto config = read_optional_arg(call, "config", input::read_icd_check_config);
  if (!config) return CommandAnswer::failure(config.error());
  // The gases and the depth as the switch-gas search takes them.
  const auto& from = switch_input->from_gas;
  // The problem is an optional message, so a value here means refusal and an empty one means the
  // check passed.
  if (auto problem = engine::plan::switch_gas_request_problem(from.o2_percent, from.he_percent, switch_input->depth_m))
    return CommandAnswer::failure(std::move(*problem));
  if (auto problem = engine::plan::gas_mix_problem("Switch-to gas", switch_input->to_gas.o2_percent,
                                                   switch_input->to_gas.he_percent))
    return CommandAnswer::failure(std::move(*problem));
  // A given config is used whole; the default set stands in only when the argument is absent.
  const auto rules = config->value_or(input::default_icd_check_config());
  return CommandAnswer::ok(
      engine::core::write_json(tools::icd_switch_result_json(engine::core::check_icd_switch(*switch_input, rules))));
}

CommandAnswer compute_optimal_mix(const Invocation& call) {
  return run_checked_tool(call, tools::deserialize_optimal_mix_input, tools::checked_optimal_mix,
                          tools::optimal_mix_json);
}

// The blend's checks live in checked_gas_blend, so a refused request arrives here as an error and
// nothing is written.
CommandAnswer calculate_gas_blend(const Invocation& call) {
  return run_checked_tool(call, tools::deserialize_blending_input, tools::checked_gas_blend,
                          tools::blending_result_json);
}

}  // namespace benthorix::shell
