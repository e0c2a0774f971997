/*
 * Binds command names to their handlers and defines three of those handlers here. A handler reads
 * its arguments one by one, answers with the first error, then calls the engine and writes the
 * result as JSON text. Synchronous handlers return the answer directly, while plan_dive is a
 * coroutine that hands the long work to the blocking pool.
 */
#include "shell/core/dispatch/command_table.hpp"

#include "engine/core/counter_diffusion.hpp"
#include "engine/core/json_writer.hpp"
#include "engine/input/icd_check_config.hpp"
#include "engine/input/value_readers.hpp"
#include "engine/plan/plan_dive.hpp"
#include "engine/plan/plan_validation.hpp"
#include "engine/tools/gas_mix.hpp"
#include "shell/core/dispatch/command_args.hpp"
#include "shell/core/dispatch/consumption_commands.hpp"
#include "shell/core/dispatch/dive_tool_commands.hpp"
#include "shell/core/dispatch/scenario_commands.hpp"
#include "shell/core/dispatch/tool_commands.hpp"
#include "shell/core/runtime/runtime.hpp"

namespace benthorix::shell {
namespace {

namespace input = engine::input;

// The desktop build has no status bar: the value is read and checked, then ignored.
CommandAnswer set_status_bar_hidden(const Invocation& call) {
  auto hidden = read_arg(call, "hidden", input::read_bool);
  if (!hidden) return CommandAnswer::failure(hidden.error());
  return CommandAnswer::ok("null");
}

// The whole-percent mix to switch to that breaks no counter-diffusion rule, or null.
CommandAnswer icd_find_safe_switch_gas(const Invocation& call) {
  // The reading order decides which error is answered when several arguments are wrong: fromGas,
  // depthM, ceilingM, then config.
  auto from_gas = read_arg(call, "fromGas", engine::tools::deserialize_gas_mix);
  if (!from_gas) return CommandAnswer::failure(from_gas.error());
  auto depth_m = read_arg(call, "depthM", input::read_f64);
  if (!depth_m) return CommandAnswer::failure(depth_m.error());
  auto ceiling_m = read_optional_arg(call, "ceilingM", input::read_f64);
  if (!ceiling_m) return CommandAnswer::failure(ceiling_m.error());
  auto config = read_optional_arg(call, "config", input::read_icd_check_config);
  if (!config) return CommandAnswer::failure(config.error());

  // Runs once the arguments have been read, so its sentence is about their values and is answered
  // without the "invalid args" wrapping.
  if (auto problem = engine::plan::switch_gas_request_problem(from_gas->o2_percent, from_gas->he_percent, *depth_m))
    return CommandAnswer::failure(std::move(*problem));
  // config is an optional inside an expected: absent and null both end up as the default rules.
  const auto rules = config->value_or(input::default_icd_check_config());
  const auto gas = engine::core::find_safe_switch_gas(from_gas->o2_percent, from_gas->he_percent, *depth_m,
                                                      *ceiling_m, rules);
  // Finding no gas is a valid answer, not a failure.
  if (!gas) return CommandAnswer::ok("null");
  // ordered_json keeps insertion order, so o2Percent is written first; plain nlohmann::json would
  // sort hePercent ahead of it.
  nlohmann::ordered_json answer;
  answer["o2Percent"] = gas->o2_percent;
  answer["hePercent"] = gas->he_percent;
  return CommandAnswer::ok(engine::core::write_json(answer));
}

// Plans on the blocking pool, so no worker thread is held for the length of a plan.
asio::awaitable<CommandAnswer> plan_dive(const Invocation& call) {
  // Unlike read_arg, this path adds no wrapping here: errors of the lookup and of the plan reader
  // are answered as they come.
  auto value = input::find_plan_input_arg(call.command, call.body);
  if (!value) co_return CommandAnswer::failure(value.error());
  auto plan = engine::plan::read_plan_dive_input(**value);
  if (!plan) co_return CommandAnswer::failure(plan.error());
  // A named job: g++ 12 mishandles a temporary lambda that owns the input when it is handed straight
  // to a coroutine inside co_await, and both copies then free the same lists (a series input crashed).
  auto job = [plan = std::move(*plan)]() mutable { return engine::plan::plan_dive_blocking_task(std::move(plan)); };
  // The job owns the plan and moves it out when it runs, so it can run only once. call is a
  // reference and is not touched after this suspension; code added below that needs it must copy
  // what it uses beforehand.
  auto outcome = co_await AsyncRuntime::shared().run_blocking(std::move(job));
  if (!outcome) co_return CommandAnswer::failure(outcome.error());
  co_return CommandAnswer::ok(engine::plan::plan_answer_text(std::move(*outcome)));
}

}  // namespace

// The strings are the names that invocations carry, so renaming one breaks its callers. A handler
// that returns an awaitable goes through add_async, one that returns a CommandAnswer through
// add_sync.
void register_headless_commands(Dispatcher& dispatcher) {
  dispatcher.add_sync("set_status_bar_hidden", set_status_bar_hidden);
  dispatcher.add_sync("analyze_gas", analyze_gas);
  dispatcher.add_sync("analyze_adherence", analyze_adherence);
  dispatcher.add_sync("check_gas_set", check_gas_set);
  dispatcher.add_sync("compute_optimal_mix", compute_optimal_mix);
  dispatcher.add_sync("calculate_gas_blend", calculate_gas_blend);
  dispatcher.add_sync("icd_check_switch", icd_check_switch);
  dispatcher.add_sync("icd_find_safe_switch_gas", icd_find_safe_switch_gas);
  dispatcher.add_sync("tools_mix_limits", tools_mix_limits);
  dispatcher.add_sync("tools_diluent_check", tools_diluent_check);
  dispatcher.add_sync("tools_minimum_gas", tools_minimum_gas);
  dispatcher.add_sync("tools_rmv_from_dive", tools_rmv_from_dive);
  dispatcher.add_sync("tools_oxygen_exposure", tools_oxygen_exposure);
  dispatcher.add_async("plan_dive", plan_dive);
  dispatcher.add_async("plan_ccr_bailout", plan_ccr_bailout);
  dispatcher.add_async("plan_scenario_tissues", plan_scenario_tissues);
  dispatcher.add_async("tools_no_deco_limit", tools_no_deco_limit);
  dispatcher.add_async("tools_repetitive_dive", tools_repetitive_dive);
  dispatcher.add_async("consumption_calculate", consumption_calculate);
  dispatcher.add_async("consumption_max_time", consumption_max_time);
  dispatcher.add_async("consumption_turn_pressure", consumption_turn_pressure);
  dispatcher.add_async("consumption_waypoint_gas", consumption_waypoint_gas);
}

}  // namespace benthorix::shell
