/*
 * Answers the two one-level dive tools with the same sequence: read `input`, move it into a job,
 * await the job on the blocking pool, and write the result as JSON. Each stage that fails ends the
 * coroutine with its own message, so an unreadable argument never reaches the pool.
 */
#include "shell/core/dispatch/dive_tool_commands.hpp"

#include "engine/core/json_writer.hpp"
#include "engine/tools/no_deco_limit_tool.hpp"
#include "engine/tools/repetitive_dive_tool.hpp"
#include "shell/core/dispatch/command_args.hpp"
#include "shell/core/runtime/runtime.hpp"

namespace benthorix::shell {

namespace tools = engine::tools;

asio::awaitable<CommandAnswer> tools_no_deco_limit(const Invocation& call) {
  auto in = read_arg(call, "input", tools::deserialize_no_deco_limit_input);
  if (!in) co_return CommandAnswer::failure(in.error());
  // A named job, as plan_dive's: g++ 12 mishandles a temporary lambda that owns the input inside co_await.
  auto job = [in = std::move(*in)]() { return tools::no_deco_limit_task(in); };
  auto result = co_await AsyncRuntime::shared().run_blocking(std::move(job));
  // Two layers of failure come back: the outer one means the job itself ended abnormally, the
  // inner one is the tool's refusal of the input. The outer must be tested first, because the
  // inner exists only when the job returned.
  if (!result) co_return CommandAnswer::failure(result.error());
  if (!result->has_value()) co_return CommandAnswer::failure(result->error());
  co_return CommandAnswer::ok(engine::core::write_json(tools::no_deco_limit_result_json(**result)));
}

asio::awaitable<CommandAnswer> tools_repetitive_dive(const Invocation& call) {
  auto in = read_arg(call, "input", tools::deserialize_repetitive_dive_input);
  if (!in) co_return CommandAnswer::failure(in.error());
  // The job owns the input, so it needs nothing from `call` while it runs on another thread.
  auto job = [in = std::move(*in)]() { return tools::repetitive_dive_task(in); };
  auto result = co_await AsyncRuntime::shared().run_blocking(std::move(job));
  if (!result) co_return CommandAnswer::failure(result.error());
  if (!result->has_value()) co_return CommandAnswer::failure(result->error());
  co_return CommandAnswer::ok(engine::core::write_json(tools::repetitive_dive_result_json(**result)));
}

}  // namespace benthorix::shell
