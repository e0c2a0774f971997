/*
 * Answers the two scenario commands by finding the plan in the call body, parsing it, and running
 * the planning as a job on the blocking pool. The job takes the parsed input by move and returns
 * its own expected inside that of run_blocking, so a result is unwrapped twice before it is
 * written.
 */
#include "shell/core/dispatch/scenario_commands.hpp"

#include "engine/core/json_writer.hpp"
#include "engine/gas/scenario_tissues.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/input/value_readers.hpp"
#include "engine/plan/ccr_bailout.hpp"
#include "engine/plan/plan_dive.hpp"
#include "engine/plan/scenario_json.hpp"
#include "shell/core/dispatch/command_args.hpp"
#include "shell/core/runtime/runtime.hpp"

namespace benthorix::shell {

namespace input = engine::input;

asio::awaitable<CommandAnswer> plan_ccr_bailout(const Invocation& call) {
  auto value = input::find_plan_input_arg(call.command, call.body);
  if (!value) co_return CommandAnswer::failure(value.error());
  auto plan = engine::plan::read_plan_dive_input(**value);
  // Parsing ends before the job is built, so a malformed plan is refused without using a pool
  // thread.
  if (!plan) co_return CommandAnswer::failure(plan.error());
  // A named job, as plan_dive's: g++ 12 mishandles a temporary lambda that owns the input inside co_await.
  auto job = [plan = std::move(*plan)]() mutable { return engine::plan::ccr_bailout_blocking_task(std::move(plan)); };
  auto result = co_await AsyncRuntime::shared().run_blocking(std::move(job));
  // The outer error is a job that stopped abnormally, the inner one a message from the planning
  // itself.
  if (!result) co_return CommandAnswer::failure(result.error());
  if (!result->has_value()) co_return CommandAnswer::failure(result->error());
  co_return CommandAnswer::ok(engine::plan::ccr_bailout_answer_text(std::move(**result)));
}

asio::awaitable<CommandAnswer> plan_scenario_tissues(const Invocation& call) {
  auto value = input::find_plan_input_arg(call.command, call.body);
  if (!value) co_return CommandAnswer::failure(value.error());
  // Read before the plan is parsed: a call with both a bad scenarioId and a malformed plan reports
  // the scenarioId.
  auto scenario_id = read_arg(call, "scenarioId", input::read_string);
  if (!scenario_id) co_return CommandAnswer::failure(scenario_id.error());
  auto plan = engine::plan::read_plan_dive_input(**value);
  if (!plan) co_return CommandAnswer::failure(plan.error());
  // A named job, as plan_dive's: g++ 12 mishandles a temporary lambda that owns the input inside co_await.
  auto job = [plan = std::move(*plan), id = std::move(*scenario_id)]() {
    // Plan and id are the job's own copies, so they stay valid on the pool thread whatever happens
    // to the call.
    return engine::gas::scenario_tissues(plan, id);
  };
  auto tissues = co_await AsyncRuntime::shared().run_blocking(std::move(job));
  if (!tissues) co_return CommandAnswer::failure(tissues.error());
  if (!tissues->has_value()) co_return CommandAnswer::failure(tissues->error());
  co_return CommandAnswer::ok(engine::core::write_json(engine::plan::scenario_tissues_json(**tissues)));
}

}  // namespace benthorix::shell
