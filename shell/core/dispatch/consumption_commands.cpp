/*
 * Turns the arguments of a call into gas calculations and their outcome into a JSON answer. Each
 * command first reads its arguments through one shared reader, then hands them to an engine
 * function, and a shared helper writes the result or passes on the error text. A failed read ends
 * the command before the engine is called. The coroutines contain no co_await, so once started
 * they run to their end without suspending.
 */
#include "shell/core/dispatch/consumption_commands.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json_writer.hpp"
#include "engine/gas/consumption_commands.hpp"
#include "engine/input/value_readers.hpp"
#include "shell/core/dispatch/command_args.hpp"

namespace benthorix::shell {
namespace {

namespace gas = engine::gas;

// The arguments in reading order; the first that fails is the answer.
struct ConsumptionArguments {
  std::vector<gas::DiveSegment> segments;
  gas::Tank tank;
  gas::BreathingConfig config;
  // Stays 0.0 when the caller asks for no reserve; consumption_calculate neither reads nor passes
  // it on.
  double reserve_fraction = 0.0;
};

// Reading stops at the first failure, so the order here decides which error is reported: with both
// tank and config malformed, only the tank error comes back. The segments key is a parameter
// because the commands name that list differently.
std::expected<ConsumptionArguments, std::string> read_consumption_arguments(const Invocation& call,
                                                                            std::string_view segments_key,
                                                                            bool with_reserve) {
  auto segments = read_arg(call, segments_key, gas::read_dive_segments);
  if (!segments) return std::unexpected(std::move(segments.error()));
  auto tank = read_arg(call, "tank", gas::read_tank);
  if (!tank) return std::unexpected(std::move(tank.error()));
  auto config = read_arg(call, "config", gas::read_breathing_config);
  if (!config) return std::unexpected(std::move(config.error()));
  ConsumptionArguments arguments{.segments = std::move(*segments), .tank = *tank, .config = *config};
  // Without the flag the key is never looked up, so a missing or malformed reserveFraction cannot
  // fail such a call.
  if (with_reserve) {
    auto reserve = read_arg(call, "reserveFraction", engine::input::read_f64);
    if (!reserve) return std::unexpected(std::move(reserve.error()));
    arguments.reserve_fraction = *reserve;
  }
  return arguments;
}

// The writer runs only on a present result; an engine error becomes a failure answer with its text
// unchanged.
template <class Result, class Write>
CommandAnswer answer(const std::expected<Result, std::string>& result, Write write) {
  if (!result) return CommandAnswer::failure(result.error());
  return CommandAnswer::ok(engine::core::write_json(write(*result)));
}

}  // namespace

asio::awaitable<CommandAnswer> consumption_calculate(const Invocation& call) {
  auto args = read_consumption_arguments(call, "segments", false);
  if (!args) co_return CommandAnswer::failure(args.error());
  co_return answer(gas::consumption_calculate(args->segments, args->tank, args->config),
                   gas::consumption_result_json);
}

asio::awaitable<CommandAnswer> consumption_max_time(const Invocation& call) {
  auto args = read_consumption_arguments(call, "segments", true);
  if (!args) co_return CommandAnswer::failure(args.error());
  co_return answer(gas::consumption_max_time(args->segments, args->tank, args->config, args->reserve_fraction),
                   gas::max_time_result_json);
}

// Reads its segments from "outboundSegments"; an error from that read is returned before tank,
// config or reserve are looked at.
asio::awaitable<CommandAnswer> consumption_turn_pressure(const Invocation& call) {
  auto args = read_consumption_arguments(call, "outboundSegments", true);
  if (!args) co_return CommandAnswer::failure(args.error());
  co_return answer(
      gas::consumption_turn_pressure(args->segments, args->tank, args->config, args->reserve_fraction),
      gas::turn_pressure_result_json);
}

asio::awaitable<CommandAnswer> consumption_waypoint_gas(const Invocation& call) {
  auto args = read_consumption_arguments(call, "remainingSegments", true);
  if (!args) co_return CommandAnswer::failure(args.error());
  co_return answer(
      gas::consumption_waypoint_gas(args->segments, args->tank, args->config, args->reserve_fraction),
      gas::waypoint_gas_result_json);
}

}  // namespace benthorix::shell
